/*
 * Compiles a channel's basic filter chain into the chip's instruction program and engine
 * registers, or loads a ready-made program from a file. buildFilterProgram works in order.
 * chainShape picks the stages that run, describeStages sets each stage's routing, successor slot
 * and outputs per run, and the FIR coefficients are loaded while the fixed stages get their
 * settings. compileFilterStage then packs each stage into four words with its own data buffer,
 * layInstruction places them between the start and end instructions, and computeEngineRegisters
 * fills registers 7..13. The data cursor and the slot counter carry state from one call to the
 * next.
 */
#include "regcalc/engine_program.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "regcalc/fixed_width.h"
#include "regcalc/signal_path.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

constexpr std::array<std::uint32_t, 4> kStartInstruction = {1, 0, 0, 0};
constexpr std::array<std::uint32_t, 4> kResamplerLinkInstruction = {0x104, 0, 0, 0};
constexpr std::array<std::uint32_t, 4> kEndInstruction = {0x107, 0xD80, 0, 0};

constexpr std::int16_t kResamplerTaps = 6;
constexpr std::int16_t kResamplerCoefAddress = 288;

// Keeps the low width bits and shifts them up, so a negative value wraps into the field: field(-1,
// 3, 15) is 7 << 15.
std::uint32_t field(std::int64_t value, int width, int shift) {
    return (static_cast<std::uint32_t>(value) & ((1u << width) - 1u)) << shift;
}

// The checks run in this order, so the resampler flag wins and a non-decimating stage counts as an
// interpolating halfband whatever its symmetry.
FilterKind classifyStage(const FilterStage& stage) {
    if (stage.resampler == 1) return FilterKind::Resampler;
    if (stage.decimating == 0) return FilterKind::InterpolatingHalfband;
    if (stage.complex) return FilterKind::Complex;
    if (!stage.symmetric) return FilterKind::Asymmetric;
    if (stage.evenSymmetric) {
        if (stage.evenLength) return FilterKind::SymmetricEven;
        return stage.halfband ? FilterKind::SymmetricHalfband : FilterKind::SymmetricOdd;
    }
    if (stage.evenLength) return FilterKind::AntisymmetricEven;
    return stage.halfband ? FilterKind::AntisymmetricHalfband : FilterKind::AntisymmetricOdd;
}

// The buffer is the smallest power of two above t words, at least 8.
std::int16_t sizeCodeFor(std::int64_t t) {
    const std::int64_t eighths = t / 8;
    if (eighths <= 0) return 0;
    return static_cast<std::int16_t>(std::bit_width(static_cast<std::uint64_t>(eighths)));
}

// Counts are stored minus one, so a count of 1 is written as 0; the low three bits of word 2 and
// bit 20 of word 3 are always set.
void packWords(const FilterStage& stage, StageInstruction& in) {
    in.words[0] = field(stage.fir1Active, 3, 29) | field(in.controlField, 11, 18) |
                  field(in.coefWords - 1, 3, 15) | field(in.opcode, 6, 9) |
                  field(in.entryField, 9, 0);
    in.words[1] = field(in.coefAddress, 10, 21) | field(in.decimationCode, 8, 13) |
                  field(in.dataSizeCode, 3, 10) | field(in.dataAddress, 10, 0);
    in.words[2] = field(in.tapOffset, 9, 21) | field(in.inputsPerRun, 9, 12) |
                  field(in.outputsPerRun - 1, 9, 3) | 7u;
    in.words[3] = field(in.stageClass, 3, 24) | field(in.foldStep, 2, 22) | (1u << 20) |
                  field(in.backStep, 9, 11) | field(in.cyclesPerMac - 1, 2, 9) |
                  field(in.macsPerOutput - 1, 9, 0);
}

void layInstruction(InstructionImage& image, int& next, const std::array<std::uint32_t, 4>& words) {
    // Only kInstructionWords/4 instructions fit; any beyond that are dropped, and next stops
    // advancing.
    if (next < 0 || next >= kInstructionWords / 4) return;
    for (int w = 0; w < 4; ++w) image[4 * next + w] = words[w];
    ++next;
}

struct ChainShape {
    std::array<bool, kStageCount> active{};
    std::array<std::int16_t, 3> dk{};  // decimation of an active FIR stage, else 1
};

ChainShape chainShape(const ChannelConfig& c) {
    ChainShape shape;
    shape.active[StageFir1] = c.fir1Source != kSourceBypass;
    shape.active[StageFir2] = c.fir2Source != kSourceBypass;
    shape.active[StageFir3] = c.fir3Source != kSourceBypass;
    shape.active[StageResampler] = c.resamplerEnable == 1;
    shape.active[StageIhb1] = c.interpHalfbands != 0;
    shape.active[StageIhb2] = c.interpHalfbands == 2;
    const std::int16_t decimations[3] = {c.fir1Decimation, c.fir2Decimation, c.fir3Decimation};
    for (int k = 0; k < 3; ++k) shape.dk[k] = shape.active[k] ? decimations[k] : 1;
    return shape;
}

void describeStages(const ChannelConfig& c, const ChainShape& shape, int cascadeMode,
                    FilterChain& chain) {
    const auto& active = shape.active;
    int first = -1;
    for (int i = 0; i < kStageCount && first < 0; ++i) {
        if (active[i]) first = i;
    }
    const int f1 = active[StageFir1];
    const int f2 = active[StageFir2];
    const int f3 = active[StageFir3];
    const int fsum = f1 + f2 + f3;
    const int r = active[StageResampler];
    const std::int16_t d2 = active[StageFir2] ? c.fir2Decimation : 1;
    const std::int16_t d3 = active[StageFir3] ? c.fir3Decimation : 1;

    for (int i = 0; i < kStageCount; ++i) {
        FilterStage& st = chain.stages[i];
        bool laterActive = false;
        for (int j = i + 1; j < kStageCount; ++j) laterActive = laterActive || active[j];
        st.firstStage = i == first ? 1 : 0;
        st.fir1Active = static_cast<std::int16_t>(f1);
        // Destination 0 feeds a later stage. Destination 2 is used when the channel cascades or
        // outputPath is 0 or 1, and destination 1 otherwise.
        if (laterActive) {
            st.outputDestination = 0;
        } else if (cascadeMode == 2 || c.outputPath == 0 || c.outputPath == 1) {
            st.outputDestination = 2;
        } else {
            st.outputDestination = 1;
        }
        st.serialFlag = c.outputPath > 0 || st.outputDestination == 1 ? 1 : 0;

        // Slot numbers follow buildFilterProgram's layout: start in slot 0, then the FIRs that
        // run, the resampler, the link and the halfbands. So FIR2's successor is 2 + f1, and the
        // resampler's successor moves past the link when the first halfband follows it.
        int next = 0;
        switch (i) {
            case StageFir1:
                next = 2;
                break;
            case StageFir2:
                next = 2 + f1;
                break;
            case StageFir3:
                next = 2 + f1 + f2;
                break;
            case StageResampler:
                next = (active[StageIhb1] ? 3 : 2) + fsum;
                break;
            case StageIhb1:
                next = 2 + fsum + 2 * r;
                break;
            default:
                next = 3 + fsum + 2 * r;
                break;
        }
        // The last stage sends straight to the output (instruction 1); the
        // second interpolating halfband always names its successor.
        if (i != StageIhb2 && !laterActive && st.outputDestination == 2) next = 1;
        st.nextInstruction = static_cast<std::int16_t>(next);

        // These counts keep the decimations in step: with d2 = 2 and d3 = 4, FIR1 makes 8 outputs
        // a run, FIR2 makes 4 and FIR3 makes 1.
        switch (i) {
            case StageFir1:
                st.outputsPerRun = f1 ? wrapToI16(std::int64_t{d2} * d3) : 0;
                break;
            case StageFir2:
                st.outputsPerRun = f2 ? d3 : 0;
                break;
            case StageFir3:
                st.outputsPerRun = f3 ? 1 : 0;
                break;
            case StageResampler:
                st.outputsPerRun = 1;
                break;
            case StageIhb1:
                st.outputsPerRun = 2;
                break;
            default:
                st.outputsPerRun = 4;
                break;
        }
    }
}

void setInterpolatingHalfband(FilterStage& st, std::int16_t taps, std::int16_t coefAddress,
                              std::int16_t outputsPerRun) {
    st.symmetric = 1;
    st.evenSymmetric = 1;
    st.evenLength = 0;
    st.complex = 0;
    st.halfband = 1;
    st.taps = taps;
    st.coefAddress = coefAddress;
    st.decimating = 0;
    st.decimation = 2.0;
    st.outputsPerRun = outputsPerRun;
}

void computeEngineRegisters(Console& console,
                            const std::array<ChannelConfig, kChannelCount>& channels,
                            const CommonConfig& common, int channel, double inputClockRate,
                            const ChainShape& shape, ChannelRegisterImage& image) {
    const ChannelConfig& c = channels[channel];
    const CompositeDecimation cd =
        compositeDecimation(console, channel, common, channels, false, true);
    const double d = cd.decimation;
    const double fs = channels[cd.sourceChannel].sampleRate;

    constexpr double kTwo32 = 4294967296.0;
    // The step is a 32.32 fixed-point ratio held between 1000 and 2^32 - 1. With d = 4 and
    // resamplerRate = fs/8, v is 2^31, so register 7 is 0x80000000 and register 8 is 0.
    double v = kTwo32 * d * c.resamplerRate / fs;
    if (v >= kTwo32) {
        v = 4294967295.0;
    } else if (v < 1000.0) {
        v = 1000.0;
    }
    image.registers[7] = wrapToU32(floorToInt64(v));
    image.registers[8] = wrapToU32(floorToInt64((v - std::floor(v)) * kTwo32));
    image.registers[9] = 0;

    std::int64_t fifo = c.fifoDelay;
    // A negative fifoDelay asks for the default: d = 8 with one halfband and an input clock equal
    // to fs gives 4, so 3 goes in the low 12 bits.
    if (c.fifoDelay < 0) {
        // Input clocks per output sample of the chain.
        double x = d / std::ldexp(1.0, c.interpHalfbands) * inputClockRate / fs;
        if (x > 4096.0) x = 4096.0;
        fifo = floorToInt64(x);
    }
    std::uint32_t base = 0x3F5D3000;
    if (c.timingOffsetInput >= 1 && c.timingOffsetInput <= 4) {
        base = 0x3F5D3000 + 0x1000u * static_cast<std::uint32_t>(c.timingOffsetInput);
    }
    image.registers[10] = base | (wrapToU32(fifo - 1) & 0xFFF);
    image.registers[11] =
        c.fir1StartOffset != 0 ? (wrapToU32(c.fir1StartOffset) & 0x1FF) | 0x200 : 0;
    // The three factors are repeated in three 10-bit fields: 2·4·1 = 8 gives 0x00802008.
    const std::uint32_t m =
        wrapToU32(std::int64_t{shape.dk[0]} * shape.dk[1] * shape.dk[2]) & 0x3FF;
    image.registers[12] = m + (m << 10) + (m << 20);
    image.registers[13] = 2;
}

}  // namespace

InstructionImage idleInstructionImage() {
    InstructionImage image{};
    for (int j = 0; j < kInstructionWords; j += 4) image[j] = 0x80;
    return image;
}

std::int64_t dataBufferWords(const StageInstruction& instruction) {
    const int k = instruction.dataSizeCode;
    // Codes outside 0..59 give 0 instead of shifting too far; code 1 gives 16 words.
    if (k < 0 || k > 59) return 0;
    return std::int64_t{1} << (k + 3);
}

StageInstruction compileFilterStage(const FilterStage& stage, std::int16_t& dataCursor) {
    StageInstruction in;
    in.filterKind = classifyStage(stage);

    const std::int64_t wholeDecimation = floorToInt64(stage.decimation);
    in.opcode = 0;
    in.macsPerOutput = static_cast<std::int16_t>(stage.taps / 2);
    in.cyclesPerMac = 1;
    in.outputsPerRun = stage.outputsPerRun;
    in.inputsPerRun = wrapToI16(wholeDecimation * stage.outputsPerRun);
    in.decimationCode = wrapToI16(wholeDecimation);
    in.coefAddress = stage.coefAddress;
    in.tapOffset = wrapToI16(1 - std::int64_t{stage.taps});
    in.stageClass = 1;
    in.foldStep = 1;
    in.backStep = -1;
    // destination 2, serial flag 1 and successor 1 give 0x200 + 256 + 64 + 1 = 0x341.
    in.controlField =
        wrapToI16(0x200 + std::int64_t{stage.outputDestination} * 128 +
                  std::int64_t{stage.serialFlag} * 64 + (stage.nextInstruction & 0x1F));
    in.entryField = wrapToI16(192 + 8 * std::int64_t{stage.firstStage});
    in.coefWords = 1;

    // An interpolating stage divides by its whole decimation; 0 would trap.
    const std::int64_t interpDivisor = wholeDecimation == 0 ? 1 : wholeDecimation;
    if (in.filterKind == FilterKind::InterpolatingHalfband) {
        // The first halfband (23 taps, 2 outputs, decimation 2) gives t = 1 + 14 - 2 = 13, so code
        // 1 and 16 words.
        const std::int64_t t = stage.outputsPerRun / interpDivisor + (stage.taps + 5) / 2 - 2;
        in.dataSizeCode = t >= 8 ? 1 : 0;
    } else {
        // The buffer holds one run's inputs plus the taps: 1 output at decimation 4 with 32 taps
        // needs 36 words, which is code 3 (64 words).
        const std::int64_t t = truncToInt64(stage.outputsPerRun * stage.decimation + stage.taps);
        in.dataSizeCode = sizeCodeFor(t);
    }
    // Each buffer starts where the one before it ended, because dataCursor is shared by every
    // stage of the chain.
    in.dataAddress = dataCursor;
    dataCursor = wrapToI16(dataCursor + dataBufferWords(in));

    const std::int16_t taps = stage.taps;
    switch (in.filterKind) {
        case FilterKind::Resampler:
            in.opcode = 8;
            in.macsPerOutput = taps;
            in.stageClass = 6;
            in.foldStep = 0;
            in.inputsPerRun = 1;
            in.entryField = wrapToI16(224 + 8 * std::int64_t{stage.firstStage});
            break;
        case FilterKind::Complex:
            in.opcode = 32;
            in.macsPerOutput = taps;
            in.cyclesPerMac = 2;
            in.foldStep = 0;
            in.coefWords = 2;
            break;
        case FilterKind::Asymmetric:
            in.opcode = 5;
            in.macsPerOutput = taps;
            in.foldStep = 0;
            break;
        case FilterKind::SymmetricEven:
            in.opcode = 1;
            break;
        case FilterKind::SymmetricHalfband:
            in.opcode = 2;
            // 23 taps give (23 + 5)/4 = 7 MACs, and the fold and back steps move by 2.
            in.macsPerOutput = static_cast<std::int16_t>((taps + 5) / 4);
            in.foldStep = 2;
            in.backStep = -2;
            break;
        case FilterKind::SymmetricOdd:
            in.opcode = 2;
            in.macsPerOutput = static_cast<std::int16_t>((taps + 1) / 2);
            break;
        case FilterKind::AntisymmetricEven:
            in.opcode = 3;
            break;
        case FilterKind::AntisymmetricHalfband:
            in.opcode = 4;
            in.macsPerOutput = static_cast<std::int16_t>((taps + 5) / 4);
            in.foldStep = 2;
            in.backStep = -2;
            break;
        case FilterKind::AntisymmetricOdd:
            in.opcode = 4;
            in.macsPerOutput = static_cast<std::int16_t>((taps + 1) / 2);
            break;
        case FilterKind::InterpolatingHalfband:
            in.opcode = 9;
            // 23 taps give 6 MACs and a tap offset of 3 - 14 = -11; the first halfband makes 2/2 =
            // 1 input and output per run.
            in.macsPerOutput = static_cast<std::int16_t>((taps + 5) / 4 - 1);
            in.tapOffset = static_cast<std::int16_t>(3 - (taps + 5) / 2);
            in.inputsPerRun = wrapToI16(stage.outputsPerRun / interpDivisor);
            in.outputsPerRun = in.inputsPerRun;
            in.decimationCode = 1;
            break;
    }
    packWords(stage, in);
    return in;
}

int buildFilterProgram(Console& console, const std::array<ChannelConfig, kChannelCount>& channels,
                       const CommonConfig& common, int channel, int cascadeMode,
                       double inputClockRate, ChannelRegisterImage& image, FilterChain& chain) {
    const ChannelConfig& c = channels[channel];
    // The chain is reset so that stages from an earlier call do not carry over.
    chain = FilterChain{};
    ChainShape shape = chainShape(c);
    describeStages(c, shape, cascadeMode, chain);

    int status = 0;
    std::int16_t coefCursor = 0;
    const std::int16_t sources[3] = {c.fir1Source, c.fir2Source, c.fir3Source};
    const std::string* files[3] = {&c.fir1CoefFile, &c.fir2CoefFile, &c.fir3CoefFile};
    for (int k = 0; k < 3; ++k) {
        if (!shape.active[k]) continue;
        FilterStage& st = chain.stages[k];
        status |=
            loadFilterStage(console, st, sources[k], *files[k], image.coefficients, coefCursor);
        st.decimation = shape.dk[k];
        st.decimating = 1;
    }
    if (shape.active[StageResampler]) {
        FilterStage& st = chain.stages[StageResampler];
        st.symmetric = 0;
        st.evenSymmetric = 0;
        st.evenLength = 1;
        st.complex = 0;
        st.halfband = 0;
        st.resampler = 1;
        st.taps = kResamplerTaps;
        st.coefAddress = kResamplerCoefAddress;
        st.decimating = 1;
        st.outputsPerRun = 1;
        // 100e6 in, a CIC decimation of 10, FIR decimations of 2, 1, 1 and a rate of 4e6 give a
        // ratio of 1.25.
        const double rin = c.inputMode != 0 ? c.sampleRate : inputClockRate;
        st.decimation =
            rin / c.cicDecimation / shape.dk[0] / shape.dk[1] / shape.dk[2] / c.resamplerRate;
    }
    if (shape.active[StageIhb1]) setInterpolatingHalfband(chain.stages[StageIhb1], 23, 31, 2);
    if (shape.active[StageIhb2]) setInterpolatingHalfband(chain.stages[StageIhb2], 15, 37, 4);

    bool any = false;
    for (bool a : shape.active) any = any || a;
    if (!any) {
        // Everything bypassed: one unit-impulse stage passes the signal on.
        FilterStage& st = chain.stages[StageFir1];
        loadFilterStage(console, st, kSourceBypass, std::string(), image.coefficients, coefCursor);
        st.firstStage = 1;
        st.outputDestination = static_cast<std::int16_t>(cascadeMode);
        st.serialFlag = c.outputPath > 0 || st.outputDestination == 1 ? 1 : 0;
        st.nextInstruction = 1;
        st.fir1Active = 1;
        st.decimating = 1;
        st.decimation = 1.0;
        st.outputsPerRun = 1;
    }

    // When nothing else runs, the bypass stage is compiled in FIR1's place.
    std::array<bool, kStageCount> compile = shape.active;
    if (!any) compile[StageFir1] = true;

    std::int16_t dataCursor = 0;
    int next = 0;
    // The image starts idle, so the slots after the end instruction stay idle.
    image.instructions = idleInstructionImage();
    layInstruction(image.instructions, next, kStartInstruction);
    for (int i = 0; i < kStageCount; ++i) {
        // The link is placed only when the resampler is enabled and the first halfband runs,
        // matching the slots describeStages counted.
        if (i == StageIhb1 && c.resamplerEnable != 0 && compile[StageIhb1]) {
            layInstruction(image.instructions, next, kResamplerLinkInstruction);
        }
        if (!compile[i]) continue;
        chain.instructions[i] = compileFilterStage(chain.stages[i], dataCursor);
        chain.compiled[i] = true;
        layInstruction(image.instructions, next, chain.instructions[i].words);
    }
    layInstruction(image.instructions, next, kEndInstruction);

    computeEngineRegisters(console, channels, common, channel, inputClockRate, shape, image);
    return status;
}

int loadImportedProgram(Console& console, const std::string& path, ChannelRegisterImage& image) {
    // A program file is a few hundred lines: a larger file is refused before it is read.
    LinePieceReader reader(path, kTextInputBound);
    if (!reader.isOpen()) {
        console.clearScreen();
        console.print("error opening file %s \n", path.c_str());
        if (const std::string why = reader.openProblem(); !why.empty())
            console.print("    %s \n", why.c_str());
        console.print("    PRESS A KEY \n");
        console.readKey();
        return 1;
    }
    std::string line;
    // A file that ends within its three header lines loads nothing and still returns 0.
    for (int i = 0; i < 3; ++i) {
        if (!reader.next(line)) return 0;
    }
    while (reader.next(line)) {
        unsigned long address = 0;
        unsigned long value = 0;
        if (std::sscanf(line.c_str(), "%lx %lx", &address, &value) != 2) continue;
        // The channel digit is ignored: a program may carry any channel's addresses.
        const unsigned long local = address & 0xFFF;
        const auto word = static_cast<std::uint32_t>(value);
        // Local addresses 0..0x1B hold registers 0..27, 0x100..0x17F the instructions and
        // 0x440..0x4FF the coefficients; any other address is ignored. "2105 00000080" sets
        // instruction word 5.
        if (local <= 0x01B) {
            image.registers[local] = word;
        } else if (local >= 0x100 && local <= 0x17F) {
            image.instructions[local - 0x100] = word;
        } else if (local >= 0x440 && local <= 0x4FF) {
            image.coefficients[local - 0x440] = word;
        }
    }
    return 0;
}

}  // namespace qrx
