/*
 * Checks the register words that computeControlRegisters derives from one channel's settings,
 * first for a default ConfigSet and then one field at a time in parameterized cases on both
 * targets (0, and the default). It also checks the layout of the text written by
 * formatChannelRegisterFile: register lines, then 128 instruction lines from x100 and 192 from
 * x440, with the channel number as the leading hex digit. The last group runs
 * computeChannelRegisters end to end on a MemoryConsole, checking the .rN and .sta files it writes
 * and the message it shows when something fails. computeControlRegisters can change the channel
 * record it is given, which two tests observe.
 */
#include "regcalc/channel_registers.h"

#include <gtest/gtest.h>

#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;
using testing::splitLines;
using testing::TempDir;

// Starts from a zeroed image each time, so every bit in the result comes from the computation;
// LoadedBitsOfOredRegistersStay below covers a pre-filled image.
ChannelRegisterImage controlRegistersOf(ConfigSet& set, int channel = 0) {
    ChannelRegisterImage image;
    computeControlRegisters(set.channels[channel], set.common, image);
    return image;
}

TEST(ControlRegisters, DefaultChannelOnQrv7431) {
    ConfigSet set;
    // The default ConfigSet targets device 1, the target with 349 file lines in
    // ChannelRegisterFile below.
    const auto r = controlRegistersOf(set).registers;
    EXPECT_EQ(r[0], 0x001C9000u);
    EXPECT_EQ(r[1], 0u);
    EXPECT_EQ(r[2], 29u);
    EXPECT_EQ(r[3], 3u);
    EXPECT_EQ(r[4], 0x00050018u);
    EXPECT_EQ(r[5], 0x000A151Cu);
    EXPECT_EQ(r[16], 0x00680068u);
    EXPECT_EQ(r[17], 0xFECF0000u);
    EXPECT_EQ(r[18], 0x12B3u);
    EXPECT_EQ(r[19], 0x1A0u);
    EXPECT_EQ(r[20], 0x00211000u);
    EXPECT_EQ(r[21], 0xC1u);
    EXPECT_EQ(r[22], 0u);
    EXPECT_EQ(r[23], 0x42u);
    EXPECT_EQ(r[24], 0u);
    EXPECT_EQ(r[28], 0u);
}

// One field edit and the single register word it must produce; name becomes the test's suffix
// through the lambda at the end of INSTANTIATE_TEST_SUITE_P, so each name must be unique.
struct RegisterCase {
    const char* name;
    void (*edit)(ConfigSet&);
    int reg;
    std::uint32_t value;
};

class ControlRegister : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(ControlRegister, Value) {
    const RegisterCase& c = GetParam();
    ConfigSet set;
    c.edit(set);
    EXPECT_EQ(controlRegistersOf(set).registers[c.reg], c.value);
}

// Switches to target 0, the device the case names call Qrx; cases without this call run on the
// default target.
void qrx(ConfigSet& s) {
    s.common.targetDevice = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ControlRegister,
    ::testing::Values(
        RegisterCase{"NcoAtQuarterSampleRate",
                     [](ConfigSet& s) { s.channels[0].ncoCenterFrequency = 65e6 / 4; }, 5,
                     0xC0000000},
        RegisterCase{"NcoHalfwayTakesLowerPositive",
                     [](ConfigSet& s) {
                         // With a sample rate of 2^32 Hz each hertz is one step of the 32-bit
                         // word, so 2.5 Hz falls exactly halfway between two codes. The expected
                         // 0xFFFFFFFE (-2 in two's complement) and 3 fix the rounding and the sign
                         // for both signs.
                         s.channels[0].sampleRate = 4294967296.0;
                         s.channels[0].ncoCenterFrequency = 2.5;
                     },
                     5, 0xFFFFFFFE},
        RegisterCase{"NcoHalfwayTakesLowerNegative",
                     [](ConfigSet& s) {
                         s.channels[0].sampleRate = 4294967296.0;
                         s.channels[0].ncoCenterFrequency = -2.5;
                     },
                     5, 3},
        RegisterCase{"PnLevelSaturates", [](ConfigSet& s) { s.channels[0].pnLevel = -12; }, 1,
                     0xFFFF},
        RegisterCase{"PnLevelMinus18", [](ConfigSet& s) { s.channels[0].pnLevel = -18; }, 1,
                     33002},
        RegisterCase{"AgcMaxGain6dB", [](ConfigSet& s) { s.channels[0].agcMaxGain = 6; }, 17,
                     0x0FED0000},
        RegisterCase{"AgcMaxGain12dB", [](ConfigSet& s) { s.channels[0].agcMaxGain = 12; }, 17,
                     0x1FD90000},
        RegisterCase{"AgcGainsZero", [](ConfigSet& s) { s.channels[0].agcMaxGain = 0; }, 17, 0},
        RegisterCase{"AgcMinGainInLowHalf",
                     [](ConfigSet& s) {
                         s.channels[0].agcMaxGain = 12;
                         // A minimum of 6 dB in the low half gives 0x0FED, the same code that a
                         // maximum of 6 dB gives in the high half.
                         s.channels[0].agcMinGain = 6;
                     },
                     17, 0x1FD90FED},
        RegisterCase{"SlewOneDbMean", [](ConfigSet& s) { s.channels[0].agcAttack1 = 1; }, 16,
                     0x0068FF68},
        RegisterCase{"SlewMedianSettling", [](ConfigSet& s) { s.channels[0].agcSettleMode = 0; },
                     16, 0x004A004A},
        RegisterCase{"SlewDecay1InTopByte", [](ConfigSet& s) { s.channels[0].agcDecay1 = 6; }, 16,
                     0xFF680068},
        RegisterCase{"MedianSettlingClearsBit8",
                     [](ConfigSet& s) { s.channels[0].agcSettleMode = 0; }, 19, 0xA0},
        RegisterCase{"ThresholdPlus3dB", [](ConfigSet& s) { s.channels[0].agcThreshold = 3; }, 18,
                     0x4A6F},
        RegisterCase{"CoarsePhaseOnQrx",
                     [](ConfigSet& s) {
                         // The coarse phase reaches register 4 only on target 0; the next case
                         // shows the default target keeps the default 0x00050018.
                         qrx(s);
                         s.channels[0].phaseOffsetCoarse = -1;
                     },
                     4, 0x000501D8},
        RegisterCase{"CoarsePhaseIgnoredOnQrv",
                     [](ConfigSet& s) { s.channels[0].phaseOffsetCoarse = -1; }, 4, 0x00050018},
        RegisterCase{"CicBypassedOnQrv", [](ConfigSet& s) { s.channels[0].cicOrder = 0; }, 4,
                     0x000B7E18},
        RegisterCase{"CicBypassedOnQrx",
                     [](ConfigSet& s) {
                         // Bypassing the CIC with order 0 gives a different register 4 on each
                         // target.
                         qrx(s);
                         s.channels[0].cicOrder = 0;
                     },
                     4, 0x0007FE18},
        RegisterCase{"CicExactPowerOfTwoGrowth",
                     [](ConfigSet& s) {
                         s.channels[0].cicOrder = 4;
                         // With order 4 and decimation 16 the bit growth comes out as a whole
                         // number.
                         s.channels[0].cicDecimation = 16;
                     },
                     4, 0x00074218},
        // Hand-edited decimations outside their range: the growth stays within 0 to 45.
        RegisterCase{"CicDecimationZeroOnQrv",
                     [](ConfigSet& s) { s.channels[0].cicDecimation = 0; }, 4, 0x000B4018},
        RegisterCase{"CicDecimationZeroOnQrx",
                     [](ConfigSet& s) {
                         qrx(s);
                         // On target 0, a decimation of zero and one of -5 give the same word.
                         s.channels[0].cicDecimation = 0;
                     },
                     4, 0x0007C018},
        RegisterCase{"CicDecimationNegativeOnQrx",
                     [](ConfigSet& s) {
                         qrx(s);
                         s.channels[0].cicDecimation = -5;
                     },
                     4, 0x0007C018},
        RegisterCase{"CicDecimationBeyondRange",
                     [](ConfigSet& s) { s.channels[0].cicDecimation = 2147483647; }, 4, 0x18},
        RegisterCase{"ComplexInputDoublesDecimation",
                     [](ConfigSet& s) { s.channels[0].complexInput = 1; }, 2, 59},
        RegisterCase{"ComplexInputShift", [](ConfigSet& s) { s.channels[0].complexInput = 1; }, 4,
                     0x0003C018},
        RegisterCase{"ComplexInputBits", [](ConfigSet& s) { s.channels[0].complexInput = 1; }, 0,
                     0x005C9000},
        RegisterCase{"ComplexInputIgnoredOnQrx",
                     [](ConfigSet& s) {
                         qrx(s);
                         s.channels[0].complexInput = 1;
                     },
                     2, 29},
        RegisterCase{"FloatFormat8WithRange3",
                     [](ConfigSet& s) {
                         // The same edit is checked in register 0 and, in the next case, in
                         // register 4, where the exponent range lowers the shift.
                         s.channels[0].inputFloatFormat = 8;
                         s.channels[0].exponentRange = 3;
                     },
                     0, 0x000E9380},
        RegisterCase{"FloatFormatRangeLowersShift",
                     [](ConfigSet& s) {
                         s.channels[0].inputFloatFormat = 8;
                         s.channels[0].exponentRange = 3;
                     },
                     4, 0x00044018},
        RegisterCase{"FloatFormat10", [](ConfigSet& s) { s.channels[0].inputFloatFormat = 10; },
                     0, 0x00079280},
        RegisterCase{"FloatFormat4OnQrx",
                     [](ConfigSet& s) {
                         qrx(s);
                         s.channels[0].inputFloatFormat = 4;
                     },
                     0, 0x9380},
        RegisterCase{"FloatFormat7OnQrxGivesOnlyBit9",
                     [](ConfigSet& s) {
                         qrx(s);
                         // On target 0, format 7 gives 0x9200, as format 11 with range 0 does on
                         // the default target; format 4 still gives 0x9380.
                         s.channels[0].inputFloatFormat = 7;
                     },
                     0, 0x9200},
        RegisterCase{"FloatFormatAbove10OnQrv",
                     [](ConfigSet& s) {
                         s.channels[0].inputFloatFormat = 11;
                         s.channels[0].exponentRange = 0;
                     },
                     0, 0x00009200},
        RegisterCase{"EniPulseSource",
                     [](ConfigSet& s) {
                         // Input source 6 with ENI bit mode and ENI both off changes register 0
                         // from 0x001C9000 to 0x001C8800.
                         s.channels[0].inputSource = 6;
                         s.channels[0].eniBitMode = 0;
                         s.channels[0].eniEnabled = 0;
                     },
                     0, 0x001C8800},
        RegisterCase{"OffsetFlags",
                     [](ConfigSet& s) {
                         // All five fields land in the low byte of register 0 together, changing
                         // 0x001C9000 to 0x001C905F.
                         s.channels[0].pnEnable = 1;
                         s.channels[0].timingOffsetInput = 1;
                         s.channels[0].carrierOffsetInput = 4;
                         s.channels[0].inputMode = 1;
                         s.channels[0].demuxDelay = 5;
                     },
                     0, 0x001C905F},
        RegisterCase{"CarrierOffsetCode", [](ConfigSet& s) { s.channels[0].carrierOffsetInput = 2; },
                     4, 0x0005001B},
        RegisterCase{"SyncPositionAndPolarity",
                     [](ConfigSet& s) {
                         s.channels[0].syncPosition = 2;
                         s.channels[0].syncPolarity = 0;
                     },
                     20, 0x12211000},
        RegisterCase{"LateSyncAndRouting",
                     [](ConfigSet& s) {
                         s.channels[0].syncPosition = 1;
                         // Each routing takes four entries; the maximum output delay of 4095 fills
                         // the low 12 bits of register 20 (0xFFF).
                         s.channels[0].routeOut1 = {0, 0, 1, 1};
                         s.channels[0].routeOut2 = {0, 1, 0, 2};
                         s.channels[0].outputDelay = 4095;
                     },
                     20, 0x012C2FFF},
        RegisterCase{"Out1UpperSlots",
                     [](ConfigSet& s) {
                         // Slots 4 and 6 of output 1 land in register 22; slot 3 of output 2, in
                         // the next case, lands in register 23, which has no sync bit.
                         s.channels[0].out1SlotType[4] = 3;
                         s.channels[0].out1SlotFormat[4] = 9;
                         s.channels[0].out1SlotSync[4] = 1;
                         s.channels[0].out1SlotType[6] = 7;
                         s.channels[0].out1SlotFormat[6] = 10;
                     },
                     22, 0x005700CB},
        RegisterCase{"Out2SlotHasNoSyncBit",
                     [](ConfigSet& s) {
                         s.channels[0].out2SlotType[3] = 5;
                         s.channels[0].out2SlotFormat[3] = 1;
                     },
                     23, 0x0D000042},
        RegisterCase{"FinePhaseOnQrv", [](ConfigSet& s) { s.channels[0].phaseOffsetFine = -2; },
                     28, 0xFFFFFFFE},
        RegisterCase{"FinePhaseIgnoredOnQrx",
                     [](ConfigSet& s) {
                         qrx(s);
                         s.channels[0].phaseOffsetFine = -2;
                     },
                     28, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlRegisters, QrxResetsALargerInputFormatInTheRecord) {
    ConfigSet set;
    set.common.targetDevice = 0;
    set.channels[0].inputFloatFormat = 7;
    // The channel is passed by reference, so on target 0 the larger format 7 is reset to 0 in the
    // caller's record, while format 4 is kept.
    controlRegistersOf(set);
    EXPECT_EQ(set.channels[0].inputFloatFormat, 0);
    set.channels[1].inputFloatFormat = 4;
    controlRegistersOf(set, 1);
    EXPECT_EQ(set.channels[1].inputFloatFormat, 4);
}

TEST(ControlRegisters, LoadedBitsOfOredRegistersStay) {
    ConfigSet set;
    ChannelRegisterImage image;
    // Bit 31 preset in every word shows which registers are assigned, ORed into, left alone or
    // cleared.
    for (auto& r : image.registers) r = 0x80000000;
    computeControlRegisters(set.channels[0], set.common, image);
    EXPECT_EQ(image.registers[0], 0x001C9000u);  // assigned
    // Registers 4 and 20 keep the preset bit, so the computation ORs into them; register 0 loses
    // it because it is assigned.
    EXPECT_EQ(image.registers[4], 0x80050018u);  // ORed
    EXPECT_EQ(image.registers[17], 0xFECF0000u);
    EXPECT_EQ(image.registers[20], 0x80211000u);
    EXPECT_EQ(image.registers[7], 0x80000000u);  // the engine's, left alone
    // Registers 14 and 25 end up 0 despite the preset.
    EXPECT_EQ(image.registers[14], 0u);
    EXPECT_EQ(image.registers[25], 0u);
}

TEST(ChannelRegisterFile, LinesAndAddressesByModelAndChannel) {
    const struct {
        std::int16_t target;
        int channel;
        std::size_t lines;
        const char* lastRegister;
        const char* firstInstruction;
        const char* last;
    } cases[] = {
        {1, 0, 349, "001C  00000000 ", "0100  00000001 ", "04FF  00000000 "},
        {0, 0, 348, "001B  00000000 ", "0100  00000001 ", "04FF  00000000 "},
        {1, 2, 349, "201C  00000000 ", "2100  00000001 ", "24FF  00000000 "},
        {0, 3, 348, "301B  00000000 ", "3100  00000001 ", "34FF  00000000 "},
    };
    for (const auto& c : cases) {
        ConfigSet set;
        set.common.targetDevice = c.target;
        ChannelRegisterImage image;
        computeControlRegisters(set.channels[c.channel], set.common, image);
        // A nonzero first instruction makes the x100 line distinguishable from the zeroed
        // instruction lines around it.
        image.instructions[0] = 1;
        const auto lines = splitLines(formatChannelRegisterFile(image, c.channel, c.target));
        ASSERT_EQ(lines.size(), c.lines);
        // After the register lines come 320 instruction lines: 128 from x100 to x17F, then 192
        // from x440 to x4FF.
        const std::size_t regs = c.lines - 320;
        EXPECT_EQ(lines[regs - 1], c.lastRegister);
        EXPECT_EQ(lines[regs], c.firstInstruction);
        EXPECT_EQ(lines[regs + 127].substr(0, 4).back(), 'F');
        EXPECT_EQ(lines[regs + 128].substr(1, 3), "440");
        EXPECT_EQ(lines.back(), c.last);
    }
}

// The fixture is named for what it tests, the struct qrx::ChannelComputation;
// its own namespace keeps the two apart where test files are compiled together.
namespace computation {

// gtest builds a fresh fixture for each TEST_F, so each test gets its own empty directory, default
// ConfigSet and console.
class ChannelComputation : public ::testing::Test {
  protected:
    std::string readLines(const std::string& name) { return dir.read(name); }
    TempDir dir;
    ConfigSet set;
    MemoryConsole console;
};

TEST_F(ChannelComputation, DefaultChannelWritesFileAndReportSection) {
    const std::string base = dir.path("set");
    EXPECT_EQ(computeChannelRegisters(console, set.channels, set.common, 65e6, 1, base, 0), 0);
    // The register file is the base path plus ".r" and the channel number; register 2 here is
    // 0x1D, the 29 expected in DefaultChannelOnQrv7431.
    const auto lines = splitLines(dir.read("set.r0"));
    ASSERT_EQ(lines.size(), 349u);
    EXPECT_EQ(lines[0], "0000  001C9000 ");
    EXPECT_EQ(lines[2], "0002  0000001D ");
    EXPECT_EQ(lines[4], "0004  00050018 ");
    EXPECT_EQ(lines[5], "0005  000A151C ");
    EXPECT_EQ(lines[28], "001C  00000000 ");
    EXPECT_EQ(lines[29], "0100  00000001 ");
    EXPECT_EQ(lines[33], "0104  2B0804C8 ");
    EXPECT_EQ(lines[34], "0105  03004800 ");
    EXPECT_EQ(lines[35], "0106  3D402007 ");
    EXPECT_EQ(lines[36], "0107  019FF006 ");
    EXPECT_EQ(lines[37], "0108  00000107 ");
    EXPECT_EQ(lines[38], "0109  00000D80 ");
    EXPECT_EQ(lines[41], "010C  00000080 ");
    // Index 157 is 29 register lines plus 128 instruction lines: the first line of the x440 block.
    EXPECT_EQ(lines[157], "0440  00000000 ");
    // The computed filter writes a report section to base + ".sta", starting with this heading.
    EXPECT_EQ(dir.read("set.sta").rfind(" Channel 0 Processing and Resource Usage\n", 0), 0u);
    EXPECT_TRUE(console.messageBoxes().empty());
}

TEST_F(ChannelComputation, ImportedProgramWritesNoReportSection) {
    // Three header lines are skipped, then each line is an address and a value: x0107 lands in the
    // instruction area and x000A in the register area, both under channel 1's leading digit.
    dir.write("prog", "h\nh\nh\n0107 11111111\n000A 3F5D3000\n");
    set.channels[1].filterSpec = 0;
    set.channels[1].filterProgramFile = dir.path("prog");
    const std::string base = dir.path("set");
    EXPECT_EQ(computeChannelRegisters(console, set.channels, set.common, 65e6, 1, base, 1), 0);
    const auto lines = splitLines(dir.read("set.r1"));
    ASSERT_EQ(lines.size(), 349u);
    EXPECT_EQ(lines[10], "100A  3F5D3000 ");
    EXPECT_EQ(lines[29 + 7], "1107  11111111 ");
    // An instruction the program does not set reads 00000080, not the 2B0804C8 of the computed
    // default filter.
    EXPECT_EQ(lines[29 + 4], "1104  00000080 ");
    EXPECT_FALSE(std::filesystem::exists(dir.path("set.sta")));
}

TEST_F(ChannelComputation, MissingProgramEndsTheChannelWithoutFiles) {
    set.channels[0].filterSpec = 0;
    set.channels[0].filterProgramFile = dir.path("none");
    // Queues a key press for the console to read while the error is shown; the function returns 1
    // and writes neither the register file nor the report.
    console.addKey(' ');
    EXPECT_EQ(
        computeChannelRegisters(console, set.channels, set.common, 65e6, 1, dir.path("set"), 0), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("set.r0")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("set.sta")));
}

TEST_F(ChannelComputation, UnwritableRegisterFileIsReportedWithoutReport) {
    const std::string base = dir.path("missing-dir/set");
    console.addKey(' ');
    EXPECT_EQ(computeChannelRegisters(console, set.channels, set.common, 65e6, 1, base, 0), 1);
    // The message names the path it failed to open, at row 1, column 1 of the console. scriptEmpty
    // confirms that the queued key was used.
    const std::string shown = "COULD NOT OPEN FILE " + base + ".r0 ";
    EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
    EXPECT_TRUE(console.scriptEmpty());
}

TEST_F(ChannelComputation, QrxResetIsVisibleToTheCaller) {
    set.common.targetDevice = 0;
    set.channels[2].inputFloatFormat = 7;
    computeChannelRegisters(console, set.channels, set.common, 65e6, 1, dir.path("set"), 2);
    EXPECT_EQ(set.channels[2].inputFloatFormat, 0);
    // The reset made inside computeChannelRegisters reaches the caller's vector, and target 0
    // gives the shorter 348-line file.
    EXPECT_EQ(splitLines(dir.read("set.r2")).size(), 348u);
}

}  // namespace computation
}  // namespace
}  // namespace qrx
