// A configuration set as a whole: <base>.0 to <base>.3 and <base>.top.
#pragma once

#include <array>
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

}  // namespace qrx
