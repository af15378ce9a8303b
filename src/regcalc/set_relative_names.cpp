/*
 * Resolves the program and coefficient file names held in channel records against the set's
 * folder. resolveSetRelativeNames rewrites a name to its set-relative path when a file exists
 * there, and restoreFileNames copies the original names back afterwards. Both walk the same four
 * fields through forEachFileName, which keeps them in step.
 */
#include "regcalc/set_relative_names.h"

#include <filesystem>
#include <system_error>

#include "config/config_set_paths.h"

namespace qrx {

namespace {

namespace fs = std::filesystem;

// The record's file-name fields, listed once for resolving and restoring.
template <typename Record, typename Visit>
void forEachFileName(Record& c, Visit visit) {
    // Field count and order must match the four-slot array in restoreFileNames. The program file
    // is looked for as named; coefficient files are looked for with .imp appended.
    visit(c.filterProgramFile, "");
    visit(c.fir1CoefFile, ".imp");
    visit(c.fir2CoefFile, ".imp");
    visit(c.fir3CoefFile, ".imp");
}

}  // namespace

std::string setRelativeFileName(const std::string& base, const std::string& name,
                                const std::string& extension) {
    const std::string stored = withSlashes(name);
    const fs::path folder = fs::path(withSlashes(base)).parent_path();
    // Empty names, absolute names and bases with no folder part come back unchanged.
    if (stored.empty() || folder.empty() || fs::path(stored).is_absolute()) return name;
    const std::string beside = (folder / stored).string();
    std::error_code ec;
    // For example, base "sets/a" and name "lp" check "sets/lp.imp" and return "sets/lp" without
    // the extension. A filesystem error counts as no file.
    if (fs::is_regular_file(findFileIgnoringCase(beside + extension), ec)) return beside;
    return name;
}

void resolveSetRelativeNames(const std::string& base,
                             std::array<ChannelConfig, kChannelCount>& channels) {
    for (ChannelConfig& c : channels)
        forEachFileName(c, [&](std::string& name, const char* extension) {
            name = setRelativeFileName(base, name, extension);
        });
}

void restoreFileNames(const std::array<ChannelConfig, kChannelCount>& original,
                      std::array<ChannelConfig, kChannelCount>& channels) {
    for (int n = 0; n < kChannelCount; ++n) {
        std::array<const std::string*, 4> names{};
        int i = 0;
        // Pointers to the original's names are gathered in field order, then assigned to the same
        // fields of the working record.
        forEachFileName(original[n], [&](const std::string& name, const char*) { names[i++] = &name; });
        i = 0;
        forEachFileName(channels[n], [&](std::string& name, const char*) { name = *names[i++]; });
    }
}

}  // namespace qrx
