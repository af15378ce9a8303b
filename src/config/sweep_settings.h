// The frequency sweep's settings: given their start values the first time
// the data capture menu opens, then kept (not saved) until the program ends.
#pragma once

#include <cstdint>

#include "config/common_config.h"

namespace qrx {

struct SweepSettings {
    std::uint16_t upInputWord = 0x4000;  // also the word of capture item 1
    double sampleRate = 0;               // Hz
    double startFrequency = 0;           // Hz
    double stopFrequency = 0;            // Hz
    double stepSize = 10000;             // Hz
    double dwellTimeMs = 2;
};

inline SweepSettings initialSweepSettings(const CommonConfig& common) {
    SweepSettings settings;
    settings.sampleRate = common.inputClockRate;
    settings.stopFrequency = common.inputClockRate * 0.25;
    return settings;
}

}  // namespace qrx
