// What one channel does when SyncIn arrives: eight on/off switches.
#pragma once

#include "config/channel_config.h"
#include "ui/console.h"

namespace qrx {

void syncMenu(Console& console, ChannelConfig& channel, const ChannelLimits& lower,
              const ChannelLimits& upper, int channelNumber);

}  // namespace qrx
