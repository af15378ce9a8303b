/*
 * Loads, renders and probes a whole configuration set through the per-file helpers. Loading calls
 * the channel loader once per channel and then the .top loader, each into a fresh record. The text
 * of a set is the formatted .top file followed by the channel files in array order. The existence
 * test checks each name through the case-insensitive lookup.
 */
#include "config/config_set.h"

#include <filesystem>
#include <system_error>

#include "base/input_file.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"

namespace qrx {

void loadConfigurationFiles(Console& console, const std::string& base,
                            std::array<ChannelConfig, kChannelCount>& channels,
                            CommonConfig& common) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // A fresh ChannelConfig starts from its defaults, so a file lacking some lines does not
        // keep values left in `channels` by an earlier set.
        ChannelConfig scratch;
        loadChannelFile(console, scratch, base, channel);
        channels[static_cast<std::size_t>(channel)] = scratch;
    }
    CommonConfig scratch;
    loadCommonFile(console, scratch, base);
    common = scratch;
}

std::string configurationSetText(const std::array<ChannelConfig, kChannelCount>& channels,
                                 const CommonConfig& common) {
    // commonFileLines and channelFileLines take non-const records because their entries point at
    // writable fields, so formatting works on copies.
    CommonConfig commonCopy = common;
    std::string text = formatValueFile(commonFileLines(commonCopy));
    for (const ChannelConfig& channel : channels) {
        ChannelConfig copy = channel;
        text += formatValueFile(channelFileLines(copy));
    }
    return text;
}

bool anyConfigurationFileExists(const std::string& base) {
    auto exists = [](const std::string& path) {
        // With the error_code overload, a permission or I/O error does not throw; such a path
        // counts as absent.
        std::error_code ec;
        return std::filesystem::exists(findFileIgnoringCase(path), ec);
    };
    if (exists(commonFileName(base))) return true;
    for (int channel = 0; channel < kChannelCount; ++channel)
        if (exists(channelFileName(base, channel))) return true;
    return false;
}

}  // namespace qrx
