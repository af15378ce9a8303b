/*
 * Runs the compute command from start to finish. It turns the command-line name into a base path,
 * refuses to go on unless every file of the set opens, computes the register files and the report,
 * and then reads the report back to choose between exit statuses 0, 1 and kExitConfigurationError.
 */
#include "regcalc/compute_command.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "base/input_file.h"
#include "config/channel_config.h"
#include "config/channel_file.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"
#include "regcalc/register_files.h"
#include "ui/stream_console.h"

namespace qrx {

namespace {

// The report is what the operator reads; its ERROR lines decide.
bool reportListsErrors(const std::string& reportPath) {
    // A report that cannot be opened yields no lines, and so no errors.
    std::ifstream in(reportPath);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ERROR", 0) == 0) return true;
    return false;
}

bool readable(const std::string& path) {
    // The name is looked up ignoring case and opened under the same size bound used for text
    // input.
    return static_cast<bool>(InputFile::open(findFileIgnoringCase(path), kTextInputBound));
}

}  // namespace

std::string setBaseName(const std::string& set) {
    std::string base = withSlashes(set);
    // "dir\set.top" becomes "dir/set"; the name ".top" on its own is kept, because at least one
    // character must come before the suffix.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".top") == 0) {
        base.resize(base.size() - 4);
    }
    return base;
}

bool loadCompleteSet(Console& console, const std::string& base, CommonConfig& common,
                     std::array<ChannelConfig, kChannelCount>& channels) {
    // A set that cannot be read whole is not computed: defaults standing in
    // for a missing file would give results nobody asked for.
    bool complete = readable(commonFileName(base));
    if (!complete) console.print("COULD NOT OPEN FILE %s \n", commonFileName(base).c_str());
    for (int n = 0; n < kChannelCount; ++n) {
        if (readable(channelFileName(base, n))) continue;
        console.print("COULD NOT OPEN FILE %s \n", channelFileName(base, n).c_str());
        complete = false;
    }
    if (!complete) return false;
    loadCommonFile(console, common, base);
    for (int n = 0; n < kChannelCount; ++n) loadChannelFile(console, channels[n], base, n);
    return true;
}

int runComputeCommand(const std::string& set, std::ostream& messages) {
    const std::string base = setBaseName(set);
    StreamConsole console(messages);
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    if (!loadCompleteSet(console, base, common, channels)) {
        messages << "qrx-eval compute: configuration set " << base << " could not be read\n";
        return 1;
    }
    if (computeRegisterFileSet(console, base, common, channels) != 0) {
        messages << "qrx-eval compute: a file of " << base << " could not be read or written\n";
        return 1;
    }
    // The report is read back only after computeRegisterFileSet has written it; a "WARNING:" line
    // does not count.
    if (reportListsErrors(base + ".sta")) {
        messages << "qrx-eval compute: " << base
                 << ".sta lists configuration errors (the files were written)\n";
        return kExitConfigurationError;
    }
    return 0;
}

int runComputeCommand(const std::string& set) {
    return runComputeCommand(set, std::cerr);
}

}  // namespace qrx
