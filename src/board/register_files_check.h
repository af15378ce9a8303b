// Whether a set's register value files (<base>.r0 to .r3, <base>.rtp) hold
// exactly what the configuration computes to. Compared by content: file
// times say nothing when another copy of the program computed them from
// its own configuration, or a coefficient file changed since.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"

namespace qrx {

enum class RegisterFilesState {
    Missing,  // one of the five files is not there
    Current,  // all five hold what the configuration computes to
    Stale,    // computed from something else, or a file the set names is unreadable
};

// The files of `base` against the configuration given (the one set up in the
// menus). Relative file names of the set are found as Compute finds them.
RegisterFilesState registerFilesState(const std::string& base, const CommonConfig& common,
                                      const std::array<ChannelConfig, kChannelCount>& channels);

// The files of `base` against the set as stored; a set that cannot be read
// whole counts as Stale.
RegisterFilesState storedSetRegisterFilesState(const std::string& base);

// For every command that programs the board from a stored set: true when the
// register value files are there and were computed from the set as stored
// (or `staleOk` and they are there). Otherwise a line to `messages` says
// why, beginning "qrx-eval <command>: ".
bool registerFilesReadyToProgram(const std::string& base, const std::string& command,
                                 bool staleOk, std::ostream& messages);

}  // namespace qrx
