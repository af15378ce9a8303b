// A set computed in memory and the model of one of its channels.
#pragma once

#include <array>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/register_files.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "ui/memory_console.h"

namespace qrx::test {

struct DefaultSet {
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    DefaultSet() {
        setCommonDefaults(common);
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
    }
};

inline ChannelModel modelOf(const DefaultSet& set, int channel) {
    MemoryConsole console;
    const SetComputation computed = computeSetImages(console, set.common, set.channels);
    return modelChannel(responseInputs(computed), channel);
}

// The last filtering stage (the output gain of the FIFO path follows it).
inline const ResponseStage& lastFilter(const ChannelModel& model) {
    for (auto it = model.stages.rbegin(); it != model.stages.rend(); ++it)
        if (it->kind != ResponseStageKind::Gain) return *it;
    return model.stages.front();
}

// Level of the cascade, or of one stage, at a single frequency.
inline double cascadeAt(const ChannelModel& model, double f) {
    return evaluateResponse(model, {f}).cascade[0];
}
inline double readingAt(const ChannelModel& model, double f) {
    return evaluateResponse(model, {f}).sweepReading[0];
}

}  // namespace qrx::test
