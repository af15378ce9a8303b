// Processing state of the four channels and the chip-wide blocks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip/agc.h"
#include "sim/chip/engine_program.h"
#include "sim/chip/filter_engine.h"
#include "sim/chip/formatter.h"
#include "sim/chip/front_end.h"
#include "sim/chip/level_detector.h"
#include "sim/chip/serial_pins.h"

namespace qrx::sim {

struct OutputFifo {
    std::uint64_t pushes = 0, pops = 0;  // since emptied
    std::array<bool, 64> serial{};
    std::int64_t nextTick = 1;

    void empty() { pushes = pops = 0; }
    bool isEmpty() const { return pushes == pops; }
    // Moves the tick grid (ticks every `period` clocks) to its first tick at
    // or after clock n.
    void catchUp(std::int64_t n, std::uint32_t period) {
        if (nextTick >= n) return;
        std::int64_t behind = n - nextTick;
        nextTick += (behind + period - 1) / period * period;
    }
};

// Channels run on different cores: each starts on a cache line of its own.
struct alignas(64) ChannelRuntime {
    FrontEnd frontEnd;
    FilterEngine engine;
    OutputFifo fifo;
    Agc agc;
    Formatter formatter;
    EngineProgram program;
    bool programDirty = true;
    std::uint32_t agcSnapshot = 0;
};

struct SignalPathState {
    std::array<ChannelRuntime, 4> ch;
    std::uint32_t pn = 0x7FFFFF;
    bool pnBit = true;
    bool upPulsePending = false;
    LevelDetector detector;
    SerialPins pins;
};

}  // namespace qrx::sim
