// One channel's automatic gain control: threshold, gain limits, two sets of
// slew rates and the settling mode.
#pragma once

#include "config/channel_config.h"
#include "ui/console.h"

namespace qrx {

void agcMenu(Console& console, ChannelConfig& channel, const ChannelLimits& lower,
             const ChannelLimits& upper, int channelNumber);

}  // namespace qrx
