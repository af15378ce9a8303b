// One channel's output side: serial sync pulse, output formatter, the seven
// slots of each serial output and the serial data pins each output drives.
#pragma once

#include <string>

#include "config/channel_config.h"
#include "ui/console.h"

namespace qrx {

void outputMenu(Console& console, ChannelConfig& channel, const ChannelLimits& lower,
                const ChannelLimits& upper, int channelNumber);

// Slot table cells of slot `slot` (0 to 6): type, format and, for output 1,
// the sync cell, joined as the menu shows them.
std::string output1SlotText(const ChannelConfig& channel, int slot);
std::string output2SlotText(const ChannelConfig& channel, int slot);

}  // namespace qrx
