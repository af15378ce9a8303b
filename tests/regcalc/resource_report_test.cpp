/*
 * Checks the per-channel resource report in two ways: through the whole register computation,
 * which writes a .sta file, and through buildResourceReport, which returns an error bitmask. The
 * ReportOf fixture holds a temporary directory, a ConfigSet and an in-memory console that records
 * message boxes and screen text. Each test edits the set first and then calls section() or
 * errorsOf(). Expected text is compared byte for byte, so spacing and number formats are part of
 * the contract.
 */
#include "regcalc/resource_report.h"

#include <gtest/gtest.h>

#include "regcalc/channel_registers.h"
#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;
using testing::splitLines;
using testing::TempDir;

// Default channel 0: 65e6 in, CIC by 30 gives 2166666.67, and FIR1 by 2 gives 1083333.33. FIR1
// costs 9 clocks per run at 1083333.33 runs per second, which is 9750000, and 2 overhead clocks
// give 2166667. The total of 11916667 against 65e6 is the 18.3 %. The 32 data words against 384
// are the 8.33%.
const char kDefaultSection[] =
    " Channel 0 Processing and Resource Usage\n"
    " \n"
    "CIC\n"
    " Input Sample Rate ..................................   65000000\n"
    " Decimation .........    30    CIC Output Rate ...... 2166666.67\n"
    "\n"
    "FIRs\n"
    " Input Sample Rate .................................. 2166666.67\n"
    " FIR1\n"
    "  Decimation ........     2    FIR1 Output Rate ..... 1083333.33\n"
    " FIR2\n"
    "  Decimation ........bypass    FIR2 Output Rate ..... 1083333.33\n"
    " FIR3\n"
    "  Decimation ........bypass    FIR3 Output Rate ..... 1083333.33\n"
    " RESAMPLER \n"
    "  Decimation ........bypass    Resamp Output Rate ... 1083333.33\n"
    " INTERPOLATION HBF\n"
    "  Interpolation .....bypass    IBHF Output Rate ..... 1083333.33\n"
    "\n"
    "\n"
    "FIR Engine Usage\n"
    " Peak Engine Run Rate:     1.08333e+06\n"
    "  \n"
    "                                Clocks       Total  \n"
    " FIR      Inputs  Outputs  Compute   Total  Clk/sec \n"
    "           /run    /run    /output   /run           \n"
    " FIR1        2      1         7        9     9750000\n"
    " Overhead                              2     2166667\n"
    "\n"
    " TOTAL                                11    11916667\n"
    " UTILIZATION                                 18.3 %\n"
    "\n"
    " Memory Usage\n"
    "    FIR      Data Memory     Coef Memory   Taps \n"
    "             Start    Size      Start   \n"
    "   FIR1     0x0000      32      0x0018       23 \n"
    "                    _\n"
    "     Total              32  (8.33% utilization)\n"
    "\n"
    "\n"
    "\n"
    "------------------------------------------------------------\n"
    "\n"
    "\n";

// Runs the whole channel computation and returns the report section.
class ReportOf : public ::testing::Test {
  protected:
    // Writes every file under the base "set" in the temporary directory and returns only the .sta
    // text; any message box lands on the fixture's console.
    std::string section(int channel) {
        computeChannelRegisters(console, set.channels, set.common, set.common.inputClockRate, 1,
                                dir.path("set"), channel);
        return dir.read("set.sta");
    }
    // Builds the filter program on a separate quiet console, so nothing reaches the fixture's
    // console, then returns only the error bits; no file is written.
    int errorsOf(int channel) {
        ChannelRegisterImage image;
        FilterChain chain;
        MemoryConsole quiet;
        buildFilterProgram(quiet, set.channels, set.common, channel, 1, set.common.inputClockRate,
                           image, chain);
        // A serial clock of zero stays zero; any other setting is modelled as running at the input
        // clock rate.
        const double serial = set.common.serialClockRate == 0 ? 0 : set.common.inputClockRate;
        const ResourceReportInputs in{set.common.inputClockRate,
                                      set.channels[channel].sampleRate,
                                      channel,
                                      channel,
                                      static_cast<double>(set.channels[channel].cicDecimation),
                                      serial};
        return buildResourceReport(in, set.channels[channel], chain).errors;
    }
    TempDir dir;
    ConfigSet set;
    MemoryConsole console;
};

TEST_F(ReportOf, DefaultChannelSection) {
    EXPECT_EQ(section(0), kDefaultSection);
    EXPECT_TRUE(console.messageBoxes().empty());
}

// 65e6/30/2 is the resampler's input rate, so dividing it by ratio makes the resampler decimate by
// exactly ratio. Here 4.0 and 2.5 pass, while 1.0, 0.5 and anything above 4.0 set the bit.
TEST_F(ReportOf, ResamplerRatioBounds) {
    const struct {
        double ratio;
        bool error;
    } cases[] = {{4.0, false}, {1.0, true}, {4.0001, true}, {2.5, false}, {0.5, true}};
    for (const auto& c : cases) {
        set.channels[0].resamplerEnable = 1;
        set.channels[0].resamplerRate = 65e6 / 30 / 2 / c.ratio;
        // Only the resampler bit is tested, so other error bits from the same configuration don't
        // affect the outcome.
        EXPECT_EQ((errorsOf(0) & ResamplerRatioError) != 0, c.error) << c.ratio;
    }
}

// The resampler divides 1083333.33 by 4 to give 270833.333, and one interpolating halfband doubles
// that to 541666.667. Lines are matched whole, so their order in the report doesn't matter.
TEST_F(ReportOf, ResamplerLinesAndOverheadWithAHalfband) {
    set.channels[0].resamplerEnable = 1;
    set.channels[0].resamplerRate = 65e6 / 30 / 2 / 4;
    set.channels[0].interpHalfbands = 1;
    const std::vector<std::string> lines = splitLines(section(0));
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("  Decimation .....        4    Resamp Output Rate ... 270833.333"));
    EXPECT_TRUE(has("  Interpolation .....     2    IHBF Output Rate ..... 541666.667"));
    EXPECT_TRUE(has(" RESAMP      1      1         6        7     7583334"));
    EXPECT_TRUE(has(" IHB1        1      2         6        7     1895834"));
    EXPECT_TRUE(has(" Overhead                              3     3250000"));
    EXPECT_TRUE(has(" TOTAL                                26    22479167"));
    EXPECT_TRUE(has("   RESAMP   0x0020      16      0x0120        6 "));
    EXPECT_TRUE(has("   IHB1     0x0030      16      0x001F       23 "));
    EXPECT_TRUE(has("     Total              64  (16.7% utilization)"));
}

// Each case sets the data size code of up to three instructions. When the third code is negative,
// FIR3 takes source 6, which bypasses it, so only two codes count.
TEST_F(ReportOf, DataMemoryLimitIs384Words) {
    const struct {
        std::int16_t codes[3];
        bool error;
    } cases[] = {{{5, 4, -1}, false}, {{5, 4, 0}, true}, {{6, 0, -1}, true}};
    for (const auto& c : cases) {
        ChannelConfig config = set.channels[0];
        config.fir2Source = 1;
        config.fir3Source = c.codes[2] < 0 ? 6 : 1;
        FilterChain chain;
        for (int k = 0; k < 3; ++k) chain.instructions[k].dataSizeCode = c.codes[k];
        const ResourceReportInputs in{65e6, 65e6, 0, 0, 30, 65e6};
        EXPECT_EQ((buildResourceReport(in, config, chain).errors & DataMemoryError) != 0, c.error)
            << c.codes[0] << c.codes[1] << c.codes[2];
    }
}

// Source 6 on FIR1 bypasses the whole chain. Memory then holds 3 words, and 3/384 is 0.781%. The
// engine costs only 2 overhead clocks per run at the CIC rate: 2 x 2166666.67 rounds to 4333334.
TEST_F(ReportOf, EverythingBypassedCountsThreeWords) {
    set.channels[0].fir1Source = 6;
    const std::string text = section(0);
    EXPECT_NE(text.find("  All Filters Bypassed -- Unit Impulse \n"
                        "                    _\n"
                        "     Total               3  (0.781% utilization)\n"),
              std::string::npos);
    EXPECT_NE(text.find(" Overhead                              2     4333334\n\n"
                        " TOTAL                                 2     4333334\n"),
              std::string::npos);
}

// With engine 1 fed by bus A from front end 0, channel 1 has no CIC of its own. Its FIR input rate
// is channel 0's output rate, 1083333.33.
TEST_F(ReportOf, CascadedChannelHasNoCicBlock) {
    set.common.fir1Input = 1;
    set.common.cascadeASource = 1;
    const std::string text = section(1);
    EXPECT_NE(text.find(" \nCIC1 unused (source channel is 0)\n\nFIRs\n"
                        " Input Sample Rate .................................. 1083333.33\n"),
              std::string::npos);
}

// With the serial clock off, each output that still has a route or slots raises its own bit.
// Clearing SD2's route drops SD2, and zeroing SD1's slot formats drops the last bit.
TEST_F(ReportOf, SerialClockDisabledFlagsBothRoutedOutputs) {
    set.common.serialClockRate = 0;
    EXPECT_EQ(errorsOf(0), SerialOutput1Error | SerialOutput2Error);
    set.channels[0].routeOut2 = {0, 0, 0, 0};
    EXPECT_EQ(errorsOf(0), SerialOutput1Error);
    set.channels[0].out1SlotFormat = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(errorsOf(0), 0);
}

// At 65e6 serial clocks and 1083333.33 outputs per second, each output has 65e6/1083333.33 = 60
// bit times. A format of {9, 8} fits in them, while two code-10 slots at 32 bits each need 64.
TEST_F(ReportOf, SerialBitsAgainstTheSerialClock) {
    // 1083333.33 outputs per second against 65e6 serial clocks: 60 bits fit.
    set.channels[0].out1SlotFormat = {9, 9, 6, 8, 1, 0, 0};   // 32+32+16+24+4 = 108 bits
    set.channels[0].out2SlotFormat = {10, 9, 8, 0, 0, 0, 0};  // floating point counts 0 here
    EXPECT_EQ(errorsOf(0), SerialOutput1Error);
    set.channels[0].out1SlotFormat = {9, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(errorsOf(0), 0);
    set.channels[0].out1SlotFormat = {10, 10, 0, 0, 0, 0, 0};  // floating point is 32 bits here
    EXPECT_EQ(errorsOf(0), SerialOutput1Error);
}

// All four errors go to the report in table order, between three newlines and the separator. The
// console gets a single error box that carries the same lines plus a pointer to the .sta file.
TEST_F(ReportOf, SeveralErrorsGiveOneBoxInTableOrder) {
    set.common.serialClockRate = 0;
    set.channels[0].cicDecimation = 1;  // 65e6 samples into the engine: too many clocks
    set.channels[0].resamplerEnable = 1;
    set.channels[0].resamplerRate = 4e7;  // would raise the rate
    const std::string text = section(0);
    const std::string messages =
        "ERROR:  Resampler decimation is not >= 1.0 and < 4.0\n"
        "ERROR:  Insufficient clocks to compute the requested filters\n"
        "ERROR:  Insufficient clocks to output the requested number of bits on SD1\n"
        "ERROR:  Insufficient clocks to output the requested number of bits on SD2\n";
    EXPECT_NE(text.find("\n\n\n" + messages + "\n\n-----"), std::string::npos);
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "Channel 0 Configuration Error");
    EXPECT_EQ(console.messageBoxes()[0].text, messages + "\nSee .sta file for details.\n");
    EXPECT_EQ(console.messageBoxes()[0].icon, MessageIcon::Error);
}

// The directory "gone" doesn't exist, so the .sta can't be opened. The report returns 1, prints
// the file name at row 1, column 1 and waits for one key. The queued space key must be used up,
// and no box is shown.
TEST_F(ReportOf, ReportThatCannotBeWrittenIsReportedWithoutABox) {
    set.common.serialClockRate = 0;
    FilterChain chain;
    const ResourceReportInputs in{65e6, 65e6, 0, 0, 30, 0};
    console.addKey(' ');
    const std::string base = dir.path("gone/set");
    EXPECT_EQ(writeResourceReport(console, in, set.channels[0], base, chain), 1);
    const std::string shown = "COULD NOT OPEN FILE " + base + ".sta ";
    EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
    EXPECT_TRUE(console.messageBoxes().empty());
    EXPECT_TRUE(console.scriptEmpty());
}

// Zero decimations can come from a loaded file; the report must still appear, with 0 inputs and
// outputs on the FIR1 row.
TEST_F(ReportOf, ZeroDecimationsFromAFileDoNotTrap) {
    set.channels[0].fir1Decimation = 0;
    set.channels[0].fir2Source = 1;
    set.channels[0].fir2Decimation = 0;
    EXPECT_NE(section(0).find(" FIR1        0      0"), std::string::npos);
}

}  // namespace
}  // namespace qrx
