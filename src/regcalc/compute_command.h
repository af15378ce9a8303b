// `qrx-eval compute SET`: computes the register value files of a saved
// configuration set without the menus.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

// The base path of a set named on the command line: backslashes become '/'
// and a trailing ".top" is dropped.
std::string setBaseName(const std::string& set);

// Reads all five files of the set `base`. False, after a "COULD NOT OPEN
// FILE" line for each missing file, when any is missing.
bool loadCompleteSet(Console& console, const std::string& base, CommonConfig& common,
                     std::array<ChannelConfig, kChannelCount>& channels);

// Exit status of `compute` when the files were written but the report lists
// a configuration error (an "ERROR" line): the set will not run as asked.
inline constexpr int kExitConfigurationError = 3;

// Loads SET (a path without extension; a trailing ".top" is accepted),
// computes its register value files and report beside it, and returns the
// exit status: 0; 1 when any file could not be read or written;
// kExitConfigurationError when the report holds an ERROR line. Messages go
// to `messages` (stderr by default); nothing waits for a key.
int runComputeCommand(const std::string& set, std::ostream& messages);
int runComputeCommand(const std::string& set);

}  // namespace qrx
