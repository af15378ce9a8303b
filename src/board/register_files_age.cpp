/*
 * Locates each file in any letter case and reads its last-write time, where a time that cannot be
 * read counts as an absent file. registerFilesExist needs a time for every register value file.
 * registerFilesOlderThanSet takes the oldest of those times and reports whether any of the set's
 * files is newer.
 */
#include "board/register_files_age.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "config/channel_config.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

namespace fs = std::filesystem;

std::optional<fs::file_time_type> writeTime(const std::string& path) {
    std::error_code ec;
    auto time = fs::last_write_time(findFileIgnoringCase(path), ec);
    if (ec) return std::nullopt;
    return time;
}

std::vector<std::string> registerFileNames(const std::string& base) {
    std::vector<std::string> names;
    for (int channel = 0; channel < kChannelCount; ++channel)
        names.push_back(base + ".r" + std::to_string(channel));
    names.push_back(base + ".rtp");
    return names;
}

}  // namespace

bool registerFilesExist(const std::string& base) {
    for (const std::string& name : registerFileNames(base))
        if (!writeTime(name)) return false;
    return true;
}

bool registerFilesOlderThanSet(const std::string& base) {
    std::optional<fs::file_time_type> oldest;
    for (const std::string& name : registerFileNames(base)) {
        auto time = writeTime(name);
        if (!time) return false;
        if (!oldest || *time < *oldest) oldest = time;
    }
    std::vector<std::string> setFiles{commonFileName(base)};
    for (int channel = 0; channel < kChannelCount; ++channel)
        setFiles.push_back(channelFileName(base, channel));
    // A set file whose time cannot be read is skipped, not counted as newer. oldest always holds a
    // value here, because the loop above returns on the first missing register file.
    for (const std::string& name : setFiles)
        if (auto time = writeTime(name); time && *time > *oldest) return true;
    return false;
}

}  // namespace qrx
