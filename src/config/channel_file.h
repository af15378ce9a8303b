// The channel files <base>.0 to <base>.3 of a configuration set.
#pragma once

#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/value_lines.h"
#include "ui/console.h"

namespace qrx {

// The 104 value lines of a channel file, in file order, pointing into `config`.
std::vector<ValueLine> channelFileLines(ChannelConfig& config);

// Writes <base>.<channel>. Returns 0 when written; 1 when the file could not
// be written, after "COULD NOT OPEN FILE" and a key wait (the old file stays).
int saveChannelFile(Console& console, const ChannelConfig& config, const std::string& base,
                    int channel);

// Defaults of the channel overlaid with what <base>.<channel> supplies. An
// empty base gives the defaults silently; a missing file gives them after a
// message and a key wait.
void loadChannelFile(Console& console, ChannelConfig& config, const std::string& base, int channel);

}  // namespace qrx
