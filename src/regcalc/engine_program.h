// The filter engine program of a channel: its stages compiled into
// instructions, laid into the instruction memory, and the control registers
// 7 to 13 that go with them; or an imported program loaded from a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/channel_image.h"
#include "regcalc/filter_stage.h"
#include "ui/console.h"

namespace qrx {

enum class FilterKind {
    Resampler,
    Complex,
    Asymmetric,
    SymmetricEven,
    SymmetricHalfband,
    SymmetricOdd,
    AntisymmetricEven,
    AntisymmetricHalfband,
    AntisymmetricOdd,
    InterpolatingHalfband,
};

struct StageInstruction {
    FilterKind filterKind = FilterKind::Asymmetric;
    std::int16_t opcode = 0;
    std::int16_t macsPerOutput = 0;
    std::int16_t cyclesPerMac = 1;
    std::int16_t inputsPerRun = 0;
    std::int16_t outputsPerRun = 0;
    std::int16_t decimationCode = 0;
    std::int16_t coefAddress = 0;
    std::int16_t dataSizeCode = 0;  // buffer of 2^(k+3) words
    std::int16_t dataAddress = 0;
    std::int16_t tapOffset = 0;
    std::int16_t stageClass = 1;
    std::int16_t foldStep = 1;
    std::int16_t backStep = -1;
    std::int16_t controlField = 0;
    std::int16_t entryField = 0;
    std::int16_t coefWords = 1;
    std::array<std::uint32_t, 4> words{};
};

// Allocates the stage's data buffer at dataCursor (which advances past it)
// and builds its instruction.
StageInstruction compileFilterStage(const FilterStage& stage, std::int16_t& dataCursor);

// Words of the data buffer a compiled stage occupies.
std::int64_t dataBufferWords(const StageInstruction& instruction);

// Chain order of the six stages.
enum StageIndex { StageFir1, StageFir2, StageFir3, StageResampler, StageIhb1, StageIhb2 };
inline constexpr int kStageCount = 6;

struct FilterChain {
    std::array<FilterStage, kStageCount> stages{};
    std::array<StageInstruction, kStageCount> instructions{};
    // Stages that were compiled into the program.
    std::array<bool, kStageCount> compiled{};
};

// Basic chain of `channel`: stage records, instructions, instruction memory,
// coefficient image and registers 7 to 13 of the image. cascadeMode is 2 when
// the channel's output goes on to the next channel, else 1. Returns 0, or 1
// when a coefficient file could not be opened (the chain is built anyway).
int buildFilterProgram(Console& console, const std::array<ChannelConfig, kChannelCount>& channels,
                       const CommonConfig& common, int channel, int cascadeMode,
                       double inputClockRate, ChannelRegisterImage& image, FilterChain& chain);

// Loads registers 0 to 27, instruction and coefficient words from an
// imported program file. Returns 0, or 1 when the file cannot be opened
// (the console is cleared, the error shown and a key awaited).
int loadImportedProgram(Console& console, const std::string& path, ChannelRegisterImage& image);

}  // namespace qrx
