// A configuration set as a whole: <base>.0 to <base>.3 and <base>.top.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

// Reads the five files of the set `base` (a path without extension). Each
// record is read into a scratch copy that starts from its defaults and then
// replaces the record whole; a missing file gives its record the defaults
// (after the loader's message and key wait) and the others still load.
void loadConfigurationFiles(Console& console, const std::string& base,
                            std::array<ChannelConfig, kChannelCount>& channels,
                            CommonConfig& common);

// The five files' text of a set held in memory, in one string: two sets are
// the same configuration exactly when their texts are equal.
std::string configurationSetText(const std::array<ChannelConfig, kChannelCount>& channels,
                                 const CommonConfig& common);

// True when at least one of the five files of the set `base` exists (in any
// letter case).
bool anyConfigurationFileExists(const std::string& base);

}  // namespace qrx
