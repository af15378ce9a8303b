// Processing state of the four channels and the chip-wide blocks.
#pragma once

#include <array>
#include <cstdint>

#include "sim/serial_pins.h"

namespace qrx::sim {

struct ChannelRuntime {
    std::uint32_t ncoActive = 0;
    std::uint32_t ncoPhase = 0;
    std::uint64_t timingStep = 0;
    std::uint64_t timingAccumulator = 0;
    std::uint64_t agcGain = 0;  // units of 2^-24 dB
    std::uint32_t agcSnapshot = 0;
    std::array<std::uint16_t, 8> monitor{};
};

struct SignalPathState {
    std::array<ChannelRuntime, 4> ch;
    std::uint32_t pn = 0x7FFFFF;
    bool pnBit = true;
    bool upPulsePending = false;
    std::uint32_t detectorResult = 0;
    SerialPins pins;
};

}  // namespace qrx::sim
