/*
 * Decides whether a set's register value files match what its configuration computes to now. It
 * recomputes the images with every message sent to a stream that is thrown away, formats them as
 * file text and compares that text with the stored files, after CR LF in the stored files is read
 * as LF. registerFilesState compares against a given configuration. storedSetRegisterFilesState
 * first loads the stored set over defaults. registerFilesReadyToProgram turns the resulting state
 * into a yes, or into a message line.
 */
#include "board/register_files_check.h"

#include <optional>
#include <sstream>
#include <utility>

#include "base/input_file.h"
#include "config/config_set_paths.h"
#include "regcalc/compute_command.h"
#include "regcalc/register_files.h"
#include "ui/stream_console.h"

namespace qrx {

namespace {

// A file's text with CR LF line ends read as LF (files kept on the desktop
// platform); nothing when it cannot be read.
std::optional<std::string> fileText(const std::string& path) {
    InputFileProblem problem;
    int error = 0;
    auto text = readInputFile(findFileIgnoringCase(path), kTextInputBound, problem, error);
    if (!text) return std::nullopt;
    std::string lf;
    lf.reserve(text->size());
    // A CR is dropped only when an LF follows it, so "a\r\nb" becomes "a\nb", while a lone CR
    // stays and makes the comparison fail.
    for (std::size_t i = 0; i < text->size(); ++i)
        if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n'))
            lf.push_back((*text)[i]);
    return lf;
}

// The texts of <base>.r0 to .r3 and .rtp, in that order; nothing when any is
// missing or unreadable.
std::optional<std::array<std::string, kChannelCount + 1>> registerFileTexts(
    const std::string& base) {
    std::array<std::string, kChannelCount + 1> texts;
    for (int n = 0; n <= kChannelCount; ++n) {
        // Index 0 to kChannelCount - 1 gives .r0 to .r3, and the last index gives .rtp. This is
        // the order checked below: the channel texts first, then the common text.
        auto text = fileText(base + (n < kChannelCount ? ".r" + std::to_string(n) : ".rtp"));
        if (!text) return std::nullopt;
        texts[n] = std::move(*text);
    }
    return texts;
}

}  // namespace

RegisterFilesState registerFilesState(const std::string& base, const CommonConfig& common,
                                      const std::array<ChannelConfig, kChannelCount>& channels) {
    const auto stored = registerFileTexts(base);
    if (!stored) return RegisterFilesState::Missing;

    // Messages about the set's files belong to Compute, which says them again.
    std::ostringstream ignored;
    StreamConsole quiet(ignored);
    const SetComputation set = computeSetImages(quiet, base, common, channels);
    // The files were found above, so a set that fails to compute makes them Stale rather than
    // Missing.
    if (set.status != 0) return RegisterFilesState::Stale;
    const RegisterFileSetTexts texts = formatRegisterFileSet(quiet, set);
    for (int n = 0; n < kChannelCount; ++n)
        if ((*stored)[n] != texts.channels[n]) return RegisterFilesState::Stale;
    return (*stored)[kChannelCount] == texts.common ? RegisterFilesState::Current
                                                    : RegisterFilesState::Stale;
}

RegisterFilesState storedSetRegisterFilesState(const std::string& base) {
    std::ostringstream ignored;
    StreamConsole quiet(ignored);
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    setCommonDefaults(common);
    for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
    // The defaults come first, so a field the stored set leaves out still has a value. When the
    // set cannot be loaded whole, the result is Stale if all five register files can be read, and
    // Missing if any cannot.
    if (!loadCompleteSet(quiet, base, common, channels))
        return registerFileTexts(base) ? RegisterFilesState::Stale : RegisterFilesState::Missing;
    return registerFilesState(base, common, channels);
}

bool registerFilesReadyToProgram(const std::string& base, const std::string& command,
                                 bool staleOk, std::ostream& messages) {
    switch (storedSetRegisterFilesState(base)) {
        case RegisterFilesState::Current:
            return true;
        case RegisterFilesState::Missing:
            messages << "qrx-eval " << command << ": " << base
                     << " has no register value files; run \"qrx-eval compute " << base
                     << "\" first\n";
            return false;
        case RegisterFilesState::Stale:
            if (staleOk) return true;
            messages << "qrx-eval " << command << ": the register value files of " << base
                     << " were not computed from the set as it is stored; run \"qrx-eval compute "
                     << base << "\" first (or give --stale-ok to use them as they are)\n";
            return false;
    }
    // Reached only when the state is none of the three enumerators.
    return false;
}

}  // namespace qrx
