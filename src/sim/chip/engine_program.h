// Decoding of a channel's instruction memory into the program the filter
// engine walks: instruction types, destinations, buffers, costs and taps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qrx::sim {

class Chip;

enum class InstructionType { NoOp, Start, Link, End, Stage };

enum class StageKind {
    SymmetricEven = 1,
    SymmetricOdd = 2,
    AntisymmetricEven = 3,
    AntisymmetricOdd = 4,
    Asymmetric = 5,
    Resampler = 8,
    InterpolatingHalfband = 9,
    Complex = 32,
};

struct Tap {
    unsigned index;
    std::int64_t re;
    std::int64_t im;
};

struct Instruction {
    InstructionType type = InstructionType::NoOp;
    StageKind kind = StageKind::Asymmetric;
    bool halfband = false;
    unsigned dest = 0;
    unsigned next = 0;
    bool serial = false;
    bool upperInput = false;  // entry bit 3
    bool fir1Active = false;
    unsigned dataAddress = 0;
    unsigned size = 8;
    unsigned decimation = 1;
    int taps = 0;  // N
    unsigned cost = 0;
    std::vector<Tap> nonZero;             // taps that are not zero, index = i of x[n-i]
    std::vector<std::int64_t> prototype;  // resampler: 32 * N words
    unsigned copyDelay = 0;               // interpolating halfband: (N - 3) / 4
};

struct EngineProgram {
    std::array<Instruction, 32> instructions;
    unsigned last = 31;  // index of the first end instruction (or 31)
    bool hasEnd = false;
    unsigned fifoAddress = 384;
    unsigned fifoSize = 64;
    // The stages that take the upper input, in instruction order.
    std::array<std::uint8_t, 32> upperStages{};
    unsigned upperStageCount = 0;

    static EngineProgram decode(const Chip& chip, unsigned channel);
};

}  // namespace qrx::sim
