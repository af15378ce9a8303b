/*
 * Tests how a channel's settings become an engine program. buildFilterProgram loads each enabled
 * stage, compiles it into a four-word StageInstruction with compileFilterStage, and links the
 * stages through nextInstruction and outputDestination. It then writes a ChannelRegisterImage of
 * 32 instructions plus the engine registers. In the programs built here, instruction 0 is kStart,
 * the last used slot is kEnd and the rest are kIdle. loadImportedProgram instead fills the image
 * from a text file of address and value pairs.
 */
#include "regcalc/engine_program.h"

#include <gtest/gtest.h>

#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;
using testing::TempDir;
using Words = std::array<std::uint32_t, 4>;

// These are the fixed instruction words the tests expect. kLink appears between the resampler and
// the interpolating halfbands.
constexpr Words kStart = {1, 0, 0, 0};
constexpr Words kLink = {0x104, 0, 0, 0};
constexpr Words kEnd = {0x107, 0xD80, 0, 0};
constexpr Words kIdle = {0x80, 0, 0, 0};

// Instruction j occupies words 4j to 4j+3 of the image.
Words instructionAt(const InstructionImage& image, int j) {
    return {image[4 * j], image[4 * j + 1], image[4 * j + 2], image[4 * j + 3]};
}

// Builds the program of channel 0 of the set.
struct Built {
    ChannelRegisterImage image;
    FilterChain chain;
    int status = 0;
};

// Builds channel 0, with cascade mode 1 unless another is given, at the set's own input clock
// rate.
Built build(ConfigSet& set, int cascadeMode = 1) {
    Built b;
    MemoryConsole console;
    b.status = buildFilterProgram(console, set.channels, set.common, 0, cascadeMode,
                                  set.common.inputClockRate, b.image, b.chain);
    return b;
}

TEST(FilterProgram, DefaultChannelIsOneHalfbandStage) {
    ConfigSet set;
    const Built b = build(set);
    EXPECT_EQ(b.status, 0);
    const FilterStage& fir1 = b.chain.stages[StageFir1];
    EXPECT_EQ(fir1.nextInstruction, 2);
    EXPECT_EQ(fir1.outputDestination, 1);
    EXPECT_EQ(fir1.serialFlag, 1);
    const StageInstruction& in = b.chain.instructions[StageFir1];
    EXPECT_EQ(in.filterKind, FilterKind::SymmetricHalfband);
    EXPECT_EQ(in.macsPerOutput, 7);
    EXPECT_EQ(in.inputsPerRun, 2);
    EXPECT_EQ(in.outputsPerRun, 1);
    EXPECT_EQ(dataBufferWords(in), 32);
    EXPECT_EQ(in.dataAddress, 0);
    EXPECT_EQ(in.words, (Words{0x2B0804C8, 0x03004800, 0x3D402007, 0x019FF006}));

    EXPECT_EQ(instructionAt(b.image.instructions, 0), kStart);
    EXPECT_EQ(instructionAt(b.image.instructions, 1), in.words);
    EXPECT_EQ(instructionAt(b.image.instructions, 2), kEnd);
    // Slots 3 to 31 stay idle, so the image holds 32 instructions.
    for (int j = 3; j < 32; ++j) EXPECT_EQ(instructionAt(b.image.instructions, j), kIdle) << j;

    // Register 10 holds a base of 0x3F5D3000 with the number of clocks per output minus one below
    // it, so 60 clocks give 0x3B.
    const auto& r = b.image.registers;
    EXPECT_EQ(r[7], 0x3FFFFFFFu);
    EXPECT_EQ(r[8], 0xFFF75800u);
    EXPECT_EQ(r[9], 0u);
    EXPECT_EQ(r[10], 0x3F5D303Bu);  // 60 input clocks per output
    EXPECT_EQ(r[11], 0u);
    // Register 12 repeats the total decimation in three 10-bit fields: 2 gives 2 | 2<<10 | 2<<20 =
    // 0x00200802.
    EXPECT_EQ(r[12], 0x00200802u);
    EXPECT_EQ(r[13], 2u);
}

// Decimating by 2 twice makes a run of 4 inputs: FIR1 takes 4 and yields 2, and FIR2 takes those 2
// and yields 1. Register 12 then holds 4 in each field, 0x00401004.
TEST(FilterProgram, TwoDecimatingStagesShareTheRun) {
    ConfigSet set;
    set.channels[0].fir2Source = 4;
    const Built b = build(set);
    EXPECT_EQ(b.chain.instructions[StageFir1].outputsPerRun, 2);
    EXPECT_EQ(b.chain.instructions[StageFir1].inputsPerRun, 4);
    EXPECT_EQ(b.chain.instructions[StageFir2].outputsPerRun, 1);
    EXPECT_EQ(b.chain.instructions[StageFir2].inputsPerRun, 2);
    EXPECT_EQ(b.chain.stages[StageFir1].outputDestination, 0);
    EXPECT_EQ(b.chain.stages[StageFir2].nextInstruction, 3);
    // FIR1 needs 2 x 2 + 23 = 27 words: 32 at 0; FIR2 2 + 19 = 21: 32 at 32.
    EXPECT_EQ(b.chain.instructions[StageFir2].dataAddress, 32);
    EXPECT_EQ(b.image.registers[12], 0x00401004u);
    EXPECT_EQ(instructionAt(b.image.instructions, 3), kEnd);
}

TEST(FilterProgram, ResamplerAndBothInterpolatingHalfbands) {
    ConfigSet set;
    ChannelConfig& c = set.channels[0];
    c.resamplerEnable = 1;
    // After FIR1 decimates by 2, the rate reaching the resampler is 65e6/30/2, so this requested
    // rate makes the resampler's decimation 2.5.
    c.resamplerRate = 65e6 / 30 / 2 / 2.5;
    c.interpHalfbands = 2;
    const Built b = build(set);

    EXPECT_EQ(b.chain.stages[StageResampler].nextInstruction, 4);  // skips the link
    EXPECT_DOUBLE_EQ(b.chain.stages[StageResampler].decimation, 2.5);
    const auto& img = b.image.instructions;
    EXPECT_EQ(instructionAt(img, 0), kStart);
    EXPECT_EQ(instructionAt(img, 1), (Words{0x290804C8, 0x03004800, 0x3D402007, 0x019FF006}));
    EXPECT_EQ(instructionAt(img, 2), (Words{0x291010E0, 0x24004420, 0x3F601007, 0x061FF805}));
    EXPECT_EQ(instructionAt(img, 3), kLink);
    EXPECT_EQ(instructionAt(img, 4), (Words{0x291412C0, 0x03E02430, 0x3EA01007, 0x015FF805}));
    EXPECT_EQ(instructionAt(img, 5), (Words{0x2B1812C0, 0x04A02440, 0x3F20200F, 0x015FF803}));
    EXPECT_EQ(instructionAt(img, 6), kEnd);
    EXPECT_EQ(instructionAt(img, 7), kIdle);
    // Four output samples per input of the halfbands: 60 / 4 clocks each.
    EXPECT_EQ(b.image.registers[10], 0x3F5D300Eu);
}

// Only output path 2 with cascade mode 1 sends FIR1 to destination 1 and instruction 2, where kEnd
// sits. Every other case gives destination 2 and nextInstruction 1. The serial flag is 0 only for
// output path 0.
TEST(FilterProgram, LastStageDestinationByOutputPathAndCascade) {
    const struct {
        std::int16_t outputPath;
        int cascadeMode;
        std::int16_t destination, next, serial;
    } cases[] = {
        {0, 1, 2, 1, 0}, {1, 1, 2, 1, 1}, {2, 1, 1, 2, 1}, {2, 2, 2, 1, 1}, {0, 2, 2, 1, 0},
    };
    for (const auto& c : cases) {
        ConfigSet set;
        set.channels[0].outputPath = c.outputPath;
        const Built b = build(set, c.cascadeMode);
        const FilterStage& st = b.chain.stages[StageFir1];
        EXPECT_EQ(st.outputDestination, c.destination) << c.outputPath << "/" << c.cascadeMode;
        EXPECT_EQ(st.nextInstruction, c.next) << c.outputPath << "/" << c.cascadeMode;
        EXPECT_EQ(st.serialFlag, c.serial) << c.outputPath << "/" << c.cascadeMode;
    }
}

// With direct output, the last interpolating halfband still points to the instruction after it, 4,
// and sends to destination 2.
TEST(FilterProgram, LastInterpolatingHalfbandKeepsItsSuccessorWhenDirect) {
    ConfigSet set;
    set.channels[0].outputPath = 0;
    set.channels[0].interpHalfbands = 2;
    const Built b = build(set);
    EXPECT_EQ(b.chain.stages[StageIhb2].outputDestination, 2);
    EXPECT_EQ(b.chain.stages[StageIhb2].nextInstruction, 4);
    EXPECT_EQ(b.chain.stages[StageIhb1].nextInstruction, 3);
}

// Source 6 on FIR1, with everything else at its defaults, leaves one asymmetric stage with
// decimation code 1 and coefficient address 0. Register 12 then holds 1 in each field.
TEST(FilterProgram, EverythingBypassedIsOneUnitImpulseStage) {
    ConfigSet set;
    set.channels[0].fir1Source = 6;
    const Built b = build(set);
    const StageInstruction& in = b.chain.instructions[StageFir1];
    EXPECT_EQ(in.filterKind, FilterKind::Asymmetric);
    EXPECT_EQ(in.decimationCode, 1);
    EXPECT_EQ(in.coefAddress, 0);
    EXPECT_EQ(in.words, (Words{0x2B040AC8, 0x00002000, 0x3FE01007, 0x011FF801}));
    EXPECT_EQ(instructionAt(b.image.instructions, 1), in.words);
    EXPECT_EQ(instructionAt(b.image.instructions, 2), kEnd);
    EXPECT_EQ(b.image.registers[12], 0x00100401u);

    // Feeding the next channel, the bypass sends its output onward.
    const Built cascaded = build(set, 2);
    EXPECT_EQ(cascaded.chain.stages[StageFir1].outputDestination, 2);
}

// Each case edits channel 0, builds the program and reads one register. Register 7 holds the
// resampler step: it is raised to 1000, capped at 0xFFFFFFFF, and computed even with the resampler
// off. Register 10 takes the FIFO delay minus one below its base: 100 gives 0x63, and the
// automatic value, capped at 4096, gives 0xFFF. A timing-offset width of 3 changes the base, while
// 9 keeps it. Register 11 holds -5 in 10 bits as 0x400 - 5 = 0x3FB. Register 12 holds 2·4·16 = 128
// as 0x80 in each field.
TEST(FilterProgram, EngineRegisterLimits) {
    struct Case {
        const char* name;
        void (*edit)(ChannelConfig&);
        int reg;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"StepBelow1000IsRaised", [](ChannelConfig& c) { c.resamplerRate = 0.1; }, 7, 1000},
        {"StepBelow1000HasNoFraction", [](ChannelConfig& c) { c.resamplerRate = 0.1; }, 8, 0},
        {"StepAtOrAbove2To32IsCapped", [](ChannelConfig& c) { c.resamplerRate = 2e7; }, 7,
         0xFFFFFFFF},
        {"StepComputedWithResamplerOff", [](ChannelConfig& c) { c.resamplerRate = 1e6; }, 7,
         3964585196u},
        {"AutomaticFifoCappedAt4096", [](ChannelConfig& c) { c.cicDecimation = 65536; }, 10,
         0x3F5D3FFF},
        {"FixedFifoDelay", [](ChannelConfig& c) { c.fifoDelay = 100; }, 10, 0x3F5D3063},
        {"TimingOffsetWidthSelectsBase",
         [](ChannelConfig& c) {
             c.timingOffsetInput = 3;
             c.fifoDelay = 1;
         },
         10, 0x3F5D6000},
        {"UnknownTimingOffsetWidthKeepsBase",
         [](ChannelConfig& c) {
             c.timingOffsetInput = 9;
             c.fifoDelay = 1;
         },
         10, 0x3F5D3000},
        {"NegativeStartOffset", [](ChannelConfig& c) { c.fir1StartOffset = -5; }, 11, 0x3FB},
        {"AllThreeDecimations",
         [](ChannelConfig& c) {
             c.fir2Source = 1;
             c.fir2Decimation = 4;
             c.fir3Source = 0;
             c.fir3CoefFile = "/nonexistent/none";
             c.fir3Decimation = 16;
         },
         12, 0x08020080},
    };
    for (const Case& c : cases) {
        ConfigSet set;
        c.edit(set.channels[0]);
        ChannelRegisterImage image;
        FilterChain chain;
        MemoryConsole console;
        // Spare keys answer any prompts, such as the one raised by the missing FIR3 coefficient
        // file.
        for (int i = 0; i < 4; ++i) console.addKey(' ');
        buildFilterProgram(console, set.channels, set.common, 0, 1, set.common.inputClockRate,
                           image, chain);
        EXPECT_EQ(image.registers[c.reg], c.value) << c.name;
    }
}

// A missing file gives status 1 after its key prompt, yet FIR1 is still compiled with 0 taps and
// the program still ends at instruction 2.
TEST(FilterProgram, MissingCoefficientFileStillBuildsTheChain) {
    ConfigSet set;
    set.channels[0].fir1Source = 0;
    set.channels[0].fir1CoefFile = "/nonexistent/taps";
    ChannelRegisterImage image;
    FilterChain chain;
    MemoryConsole console;
    console.addKey(' ');
    EXPECT_EQ(buildFilterProgram(console, set.channels, set.common, 0, 1, 65e6, image, chain), 1);
    EXPECT_TRUE(chain.compiled[StageFir1]);
    EXPECT_EQ(chain.stages[StageFir1].taps, 0);
    EXPECT_EQ(instructionAt(image.instructions, 2), kEnd);
}

struct KindCase {
    const char* name;
    FilterStage stage;
    FilterKind kind;
    std::int16_t opcode, macs, cycles, stageClass, foldStep, backStep, coefWords;
};

// Returns a stage decimating by 2 with the given flags, which is what compileFilterStage
// classifies.
FilterStage stageOf(std::int16_t taps, std::int16_t sym, std::int16_t evenSym, std::int16_t evenLen,
                    std::int16_t cplx, std::int16_t hb) {
    FilterStage s;
    s.taps = taps;
    s.symmetric = sym;
    s.evenSymmetric = evenSym;
    s.evenLength = evenLen;
    s.complex = cplx;
    s.halfband = hb;
    s.decimating = 1;
    s.decimation = 2;
    return s;
}

// MACs per output follow what is stored. Ten symmetric taps need 5, eleven odd symmetric taps need
// 6, and an eleven-tap halfband needs 4. Asymmetric and complex stages take one MAC per tap. A
// complex stage takes 2 cycles and 2 coefficient words. Halfbands step 2 forward and -2 back.
TEST(CompileFilterStage, PerKindFields) {
    FilterStage resampler = stageOf(6, 0, 0, 1, 0, 0);
    resampler.resampler = 1;
    FilterStage interpolating = stageOf(23, 1, 1, 0, 0, 1);
    interpolating.decimating = 0;
    const KindCase cases[] = {
        {"Resampler", resampler, FilterKind::Resampler, 8, 6, 1, 6, 0, -1, 1},
        {"Complex", stageOf(9, 1, 1, 0, 1, 0), FilterKind::Complex, 32, 9, 2, 1, 0, -1, 2},
        {"Asymmetric", stageOf(9, 0, 0, 0, 0, 0), FilterKind::Asymmetric, 5, 9, 1, 1, 0, -1, 1},
        {"SymmetricEven", stageOf(10, 1, 1, 1, 0, 0), FilterKind::SymmetricEven, 1, 5, 1, 1, 1, -1,
         1},
        {"SymmetricHalfband", stageOf(11, 1, 1, 0, 0, 1), FilterKind::SymmetricHalfband, 2, 4, 1, 1,
         2, -2, 1},
        {"SymmetricOdd", stageOf(11, 1, 1, 0, 0, 0), FilterKind::SymmetricOdd, 2, 6, 1, 1, 1, -1,
         1},
        {"AntisymmetricEven", stageOf(10, 1, 0, 1, 0, 0), FilterKind::AntisymmetricEven, 3, 5, 1, 1,
         1, -1, 1},
        {"AntisymmetricHalfband", stageOf(11, 1, 0, 0, 0, 1), FilterKind::AntisymmetricHalfband, 4,
         4, 1, 1, 2, -2, 1},
        {"AntisymmetricOdd", stageOf(11, 1, 0, 0, 0, 0), FilterKind::AntisymmetricOdd, 4, 6, 1, 1,
         1, -1, 1},
        {"InterpolatingHalfband", interpolating, FilterKind::InterpolatingHalfband, 9, 6, 1, 1, 1,
         -1, 1},
    };
    for (const KindCase& c : cases) {
        std::int16_t cursor = 0;
        const StageInstruction in = compileFilterStage(c.stage, cursor);
        EXPECT_EQ(in.filterKind, c.kind) << c.name;
        EXPECT_EQ(in.opcode, c.opcode) << c.name;
        EXPECT_EQ(in.macsPerOutput, c.macs) << c.name;
        EXPECT_EQ(in.cyclesPerMac, c.cycles) << c.name;
        EXPECT_EQ(in.stageClass, c.stageClass) << c.name;
        EXPECT_EQ(in.foldStep, c.foldStep) << c.name;
        EXPECT_EQ(in.backStep, c.backStep) << c.name;
        EXPECT_EQ(in.coefWords, c.coefWords) << c.name;
        // The fields land where the words say.
        EXPECT_EQ((in.words[0] >> 9) & 0x3F, static_cast<std::uint32_t>(c.opcode)) << c.name;
        EXPECT_EQ((in.words[0] >> 15) & 7, static_cast<std::uint32_t>(c.coefWords - 1)) << c.name;
        EXPECT_EQ(in.words[3] & 0x1FF, static_cast<std::uint32_t>(c.macs - 1)) << c.name;
        EXPECT_EQ((in.words[3] >> 9) & 3, static_cast<std::uint32_t>(c.cycles - 1)) << c.name;
    }
}

// The buffer is the smallest power of two strictly above decimation times outputs per run plus
// taps, and never below 8. For example, 16·16 + 255 = 511 gives 512, but 16·16 + 256 = 512 gives
// 1024; 1 + 6 = 7 gives 8, and 1 + 7 = 8 gives 16. The shared cursor lays the buffers end to end.
TEST(CompileFilterStage, DataBuffersArePowersOfTwoAboveTheNeed) {
    const struct {
        double decimation;
        std::int16_t outputsPerRun, taps;
        std::int64_t words;
    } cases[] = {
        {1, 1, 2, 8},   {1, 1, 6, 8},       {1, 1, 7, 16},       {2, 1, 23, 32},
        {4, 4, 16, 64}, {16, 16, 255, 512}, {16, 16, 256, 1024},
    };
    std::int16_t cursor = 0;
    std::int16_t expectedAddress = 0;
    for (const auto& c : cases) {
        FilterStage s = stageOf(c.taps, 0, 0, 0, 0, 0);
        s.decimation = c.decimation;
        s.outputsPerRun = c.outputsPerRun;
        const StageInstruction in = compileFilterStage(s, cursor);
        EXPECT_EQ(dataBufferWords(in), c.words) << c.taps;
        EXPECT_EQ(in.dataAddress, expectedAddress);
        expectedAddress = static_cast<std::int16_t>(expectedAddress + c.words);
        EXPECT_EQ(cursor, expectedAddress);
    }
}

// A decimation of 0.5 is zero as a whole number. Compiling still completes and reads one input per
// run.
TEST(CompileFilterStage, ZeroDecimationOfAnInterpolatingStageDoesNotTrap) {
    FilterStage s = stageOf(23, 1, 1, 0, 0, 1);
    s.decimating = 0;
    s.decimation = 0.5;
    std::int16_t cursor = 0;
    const StageInstruction in = compileFilterStage(s, cursor);
    EXPECT_EQ(in.filterKind, FilterKind::InterpolatingHalfband);
    EXPECT_EQ(in.inputsPerRun, 1);
}

// After three header lines, each line gives a hex address and a hex value, and the address decides
// whether the value goes to the registers, instructions or coefficients. Lines with no value, or
// with text that is not hex, are passed over, and spaces around the fields are allowed. Some
// addresses leave the image unchanged, as registers 28 and 16 show.
TEST(ImportedProgram, LoadsRegistersInstructionsAndCoefficients) {
    TempDir dir;
    dir.write("prog.txt",
              "program header\n\n3 lines\n"
              "3102 DEADBEEF\n"
              "0005  12345678 \n"
              "1440 0CCCCC00\n"
              "24FF 1\n"
              "001B 7\n"
              "001C 5\n"
              "0200 9\n"
              "not a line\n"
              "0010\n"
              "017F ABCD");
    // A fresh image starts with idle instructions, as instructions[4] shows below.
    ChannelRegisterImage image;
    MemoryConsole console;
    ASSERT_EQ(loadImportedProgram(console, dir.path("prog.txt"), image), 0);
    EXPECT_EQ(image.instructions[2], 0xDEADBEEFu);
    EXPECT_EQ(image.registers[5], 0x12345678u);
    EXPECT_EQ(image.coefficients[0], 0x0CCCCC00u);
    EXPECT_EQ(image.coefficients[191], 1u);
    EXPECT_EQ(image.registers[27], 7u);
    EXPECT_EQ(image.registers[28], 0u);
    EXPECT_EQ(image.registers[16], 0u);
    EXPECT_EQ(image.instructions[127], 0xABCDu);  // last line without a line end
    EXPECT_EQ(image.instructions[4], 0x80u);      // untouched instructions stay idle
}

// The first three lines are skipped even when they are valid, so only the line for address 0008
// loads.
TEST(ImportedProgram, HeaderLinesAreNeverLoaded) {
    TempDir dir;
    dir.write("prog.txt", "0005 1\n0006 2\n0007 3\n0008 4\n");
    ChannelRegisterImage image;
    MemoryConsole console;
    ASSERT_EQ(loadImportedProgram(console, dir.path("prog.txt"), image), 0);
    EXPECT_EQ(image.registers[5], 0u);
    EXPECT_EQ(image.registers[7], 0u);
    EXPECT_EQ(image.registers[8], 4u);
}

// The name is opened as given, with no extension added. The message replaces earlier text on row
// 1, and the one scripted key is consumed.
TEST(ImportedProgram, MissingFileClearsTheScreenAndWaits) {
    TempDir dir;
    ChannelRegisterImage image;
    MemoryConsole console;
    console.write("old text");
    console.addKey(' ');
    EXPECT_EQ(loadImportedProgram(console, dir.path("none"), image), 1);
    const std::string shown = "error opening file " + dir.path("none") + " ";
    EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(console.text(1, 2, 16), "    PRESS A KEY ");
    EXPECT_TRUE(console.scriptEmpty());
}

}  // namespace
}  // namespace qrx
