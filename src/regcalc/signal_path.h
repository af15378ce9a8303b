// Which front end feeds a channel's filter engine through the routing muxes,
// and how far the signal has been decimated on the way.
#pragma once

#include <array>
#include <cstdint>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

struct SignalPath {
    // Channel whose front end (CIC and input sample clock) feeds the path.
    std::int16_t sourceChannel = 0;
    // Channels whose filter engine the signal passes through, own included.
    std::array<bool, kChannelCount> inPath{};
};

struct CompositeDecimation {
    double decimation = 1.0;
    std::int16_t sourceChannel = 0;
};

// Walks backwards from the filter engine of `channel`. Fir0 on its test input
// shows a message and waits for a key. Routing codes the walk does not know
// end it at the front end of the engine it is at, so it always ends.
SignalPath resolveSignalPath(Console& console, int channel, const CommonConfig& common);

// Decimation from the source front end to the output of `channel`'s filters.
// excludeOwn stops at the input of the channel's own engine; ownResamplerOff
// counts the channel's own resampler and interpolating halfbands as off (the
// other channels on the path keep theirs).
CompositeDecimation compositeDecimation(Console& console, int channel, const CommonConfig& common,
                                        const std::array<ChannelConfig, kChannelCount>& channels,
                                        bool excludeOwn, bool ownResamplerOff = false);

// True when a cascade bus takes this channel's filter engine output.
bool outputCascaded(int channel, const CommonConfig& common);

}  // namespace qrx
