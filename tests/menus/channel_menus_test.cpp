// The channel menu and the AGC, output and sync menus it leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/agc_menu.h"
#include "menus/channel_menu.h"
#include "menus/output_menu.h"
#include "menus/sync_menu.h"
#include "menu_test_support.h"

namespace qrx::testing {
namespace {

// Entries outside 0..4, non-numbers and empty lines are rejected and the screen is redrawn. "0x2"
// is read as 2.
TEST(ChannelMenu, ReturnsTheFirstSelectionFromZeroToFour) {
    struct Case {
        std::vector<std::string> lines;
        std::int16_t want;
        int redraws;  // screens drawn before the valid entry
    };
    const Case cases[] = {
        {{"3"}, 3, 0},
        {{"0"}, 0, 0},
        {{"5", "-1", "x", "", "4"}, 4, 4},
        {{"0x2"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        MemoryConsole console;
        for (const auto& line : c.lines) console.addLine(line);
        EXPECT_EQ(channelMenu(console, 2), c.want);
        // There is one clear per screen drawn: the first plus one per rejected entry. The third
        // case has four rejects, giving 5.
        EXPECT_EQ(console.clearCount(), c.redraws + 1);
        // The third argument is the width read, matching each expected string's length; "CHANNEL
        // 2" reflects the channel argument.
        EXPECT_EQ(console.text(36, 4, 9), "CHANNEL 2");
        EXPECT_EQ(console.text(6, 9, 19), " (4) Sync/Test Menu");
        EXPECT_EQ(console.text(6, 12, 19), " ENTER SELECTION:  ");
    }
}

class AgcMenuTest : public MenuTest {
  protected:
    ChannelConfig& ch = channels[1];
    void run(const std::vector<std::string>& lines) {
        runScript(lines, [&] { agcMenu(console, ch, channelLower, channelUpper, 1); });
    }
};

TEST_F(AgcMenuTest, DefaultsScreen) {
    run({});
    EXPECT_EQ(rest(33, 4), "Channel 1 AGC");
    EXPECT_EQ(rest(14, 8), " (1)  Threshold.....................-9       dBFS");
    EXPECT_EQ(rest(14, 11), " (3)  Maximum Gain..................+96      dB");
    EXPECT_EQ(rest(14, 13), " (4)  Slew Rate 0 (Attack)..........+0.001   dB/output");
    EXPECT_EQ(rest(14, 18), " (8)  AGC Settles to................Mean");
    EXPECT_EQ(rest(14, 21), " ENTER SELECTION:");
    EXPECT_EQ(console.cursorColumn(), 33);
}

// The clamps seen here are threshold −90..3, slew rates 0..6 and maximum gain ≤96. An empty entry
// keeps the current value (−9). The channel is reset per case because `ch` persists across cases.
TEST_F(AgcMenuTest, EntriesAreClampedIntoTheirBounds) {
    struct Case {
        const char* item;
        const char* entry;
        double ChannelConfig::*field;
        double want;
    };
    const Case cases[] = {
        {"1", "-100", &ChannelConfig::agcThreshold, -90},
        {"1", "5", &ChannelConfig::agcThreshold, 3},
        {"1", "", &ChannelConfig::agcThreshold, -9},
        {"4", "-1", &ChannelConfig::agcAttack0, 0},
        {"5", "7", &ChannelConfig::agcDecay0, 6},
        {"6", "0.5", &ChannelConfig::agcAttack1, 0.5},
        {"7", "7", &ChannelConfig::agcDecay1, 6},
        {"3", "200", &ChannelConfig::agcMaxGain, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + ": " + c.entry);
        setChannelDefaults(ch, 1);
        run({c.item, c.entry});
        EXPECT_EQ(ch.*c.field, c.want);
    }
}

// Minimum gain 50 above maximum 20 is accepted with no cross-check. Item 8 set to 0 switches
// settling from the default Mean to Median.
TEST_F(AgcMenuTest, GainLimitsAreIndependent) {
    run({"2", "50", "3", "20", "8", "0"});
    EXPECT_EQ(ch.agcMinGain, 50);
    EXPECT_EQ(ch.agcMaxGain, 20);
    EXPECT_EQ(ch.agcSettleMode, 0);
    EXPECT_EQ(rest(14, 10), " (2)  Minimum Gain..................+50      dB");
    EXPECT_EQ(rest(14, 18), " (8)  AGC Settles to................Median");
}

// Item 6 edits agcAttack1, yet its screen calls it "Rate 2".
TEST_F(AgcMenuTest, SlewRateScreensNumberTheSetsFromOne) {
    run({"6"});
    EXPECT_EQ(rest(5, 5), "Range is +0       to +6       dB/output sample");
    EXPECT_EQ(rest(5, 7), "Current AGC Attack Slew Rate 2:  +0");
    EXPECT_EQ(rest(5, 9), "Enter New Value [0]:");
}

class OutputMenuTest : public MenuTest {
  protected:
    void run(int n, const std::vector<std::string>& lines) {
        runScript(lines, [&] { outputMenu(console, channels[n], channelLower, channelUpper, n); });
    }
};

// Output 1 slot s is item s+7 (8..14) and output 2 slot s is item s+14 (15..21). Single-digit
// items are padded, so s=2 gives "( 9)" and "(16)". Routing takes items 22..29.
TEST_F(OutputMenuTest, DefaultSlotTable) {
    run(0, {});
    EXPECT_EQ(rest(29, 4), " Channel 0 Output Menu");
    EXPECT_EQ(rest(2, 11), "( 8)  1   I      24 fixed  Y          (15)  1   Q      24 fixed");
    for (int s = 2; s <= 7; ++s) {
        SCOPED_TRACE(s);
        std::string item1 = (s + 7 < 10 ? "( " : "(") + std::to_string(s + 7) + ")";
        std::string item2 = "(" + std::to_string(s + 14) + ")";
        EXPECT_EQ(rest(2, 10 + s), item1 + "  " + std::to_string(s) +
                                       "   zeros   0 fixed  N          " + item2 + "  " +
                                       std::to_string(s) + "   zeros   0 fixed");
    }
    EXPECT_EQ(rest(2, 19),
              "Route 1 to:  (22) SD1A.. Y   (23) SD1B.. N   (24) SD1C.. N   (25) SD1D.. N");
    EXPECT_EQ(rest(2, 20),
              "Route 2 to:  (26) SD2A.. Y   (27) SD2B.. N   (28) SD2C.. N   (29) SD2D.. N");
    EXPECT_EQ(rest(40, 6), " (5)  dp/dt Delay.... 1");
    EXPECT_EQ(rest(40, 8), " (7)  Mag Gain....... x4");
}

// Any out-of-table code prints "undefined" unpadded, so the line length varies. Format 10 is valid
// for output 1 but not output 2, and type 7 is AGC while 8 is undefined.
TEST_F(OutputMenuTest, SlotCodesOutsideTheTablesShowUndefined) {
    struct Case {
        std::int16_t type1, format1, type2, format2;
        const char* text1;
        const char* text2;
    };
    const Case cases[] = {
        {8, 10, 7, 9, "undefined32 float  Y  ", "AGC    32 fixed "},
        {-1, 11, 0, 10, "undefinedundefined Y  ", "zeros  undefined"},
        {3, -2, 32767, 0, "Mag    undefined Y  ", "undefined 0 fixed "},
    };
    for (const Case& c : cases) {
        // The channel is not reset between cases; each case overwrites all four slot-0 fields.
        ChannelConfig& ch = channels[0];
        ch.out1SlotType[0] = c.type1;
        ch.out1SlotFormat[0] = c.format1;
        ch.out2SlotType[0] = c.type2;
        ch.out2SlotFormat[0] = c.format2;
        EXPECT_EQ(output1SlotText(ch, 0), c.text1);
        EXPECT_EQ(output2SlotText(ch, 0), c.text2);
    }
    channels[0].phaseGain = 4;
    channels[0].syncPosition = -1;
    run(0, {});
    EXPECT_EQ(rest(40, 7), " (6)  Phase Gain..... undefined");
    // The width limit of 38 cuts off the right-hand column on the same row.
    EXPECT_EQ(rest(2, 7, 38), " (2)  Sync Position... undefined");
}

// Item 10 is slot 3 of output 1 and walks type, format and sync screens. Case two shows the
// clamps: type 9→7, format 12→10, sync −4→0. Item 17 is slot 3 of output 2, where format 10 clamps
// to 9.
TEST_F(OutputMenuTest, SlotItemsWalkThroughTheirScreens) {
    struct Case {
        std::vector<std::string> lines;
        std::int16_t type1, format1, sync1, type2, format2;  // slot 3
    };
    const Case cases[] = {
        {{"10", "3", "10", "1"}, 3, 10, 1, 0, 0},
        {{"10", "9", "12", "-4"}, 7, 10, 0, 0, 0},
        // Output 2 has no floating-point format and no sync screen.
        {{"17", "4", "10"}, 0, 0, 0, 4, 9},
        {{"17", "", ""}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        ChannelConfig& ch = channels[0];
        setChannelDefaults(ch, 0);
        run(0, c.lines);
        // Each script ends back on the main screen, whose prompt is on row 24.
        EXPECT_EQ(rest(2, 24), "ENTER SELECTION:") << console.dump();
        EXPECT_EQ(ch.out1SlotType[2], c.type1);
        EXPECT_EQ(ch.out1SlotFormat[2], c.format1);
        EXPECT_EQ(ch.out1SlotSync[2], c.sync1);
        EXPECT_EQ(ch.out2SlotType[2], c.type2);
        EXPECT_EQ(ch.out2SlotFormat[2], c.format2);
    }
    // Slot 1 keeps its default while slot 3 is edited.
    EXPECT_EQ(output1SlotText(channels[0], 0), "I      24 fixed  Y  ");
}

// The output 1 format list reaches 10 (float). The output 2 list stops at 9, leaving row 16 blank.
// The prompt default [8] is the current 24-bit fixed code.
TEST_F(OutputMenuTest, SlotFormatScreenListsPerOutput) {
    run(0, {"8", ""});
    EXPECT_EQ(rest(5, 5), "Current Format:  24 bit fixed");
    EXPECT_EQ(rest(5, 16), "10 = 32b floating");
    EXPECT_EQ(rest(5, 18), "Enter New Value [8]:");
    run(0, {"15", ""});
    EXPECT_EQ(rest(5, 15), " 9 = 32b fixed");
    EXPECT_EQ(rest(5, 16), "");
    EXPECT_EQ(rest(5, 18), "Enter New Value [8]:");
}

// Clamps: dp/dt delay 1..8, output delay ≤4095, sync position ≤2, polarity ≥0. Phase gain 3 is
// kept, unlike the undefined 4 earlier.
TEST_F(OutputMenuTest, SingleFieldItems) {
    struct Case {
        const char* item;
        const char* entry;
        std::int16_t ChannelConfig::*field;
        std::int16_t want;
    };
    const Case cases[] = {
        {"5", "0", &ChannelConfig::dpdtDelay, 1},
        {"5", "9", &ChannelConfig::dpdtDelay, 8},
        {"3", "5000", &ChannelConfig::outputDelay, 4095},
        {"2", "7", &ChannelConfig::syncPosition, 2},
        {"6", "3", &ChannelConfig::phaseGain, 3},
        {"1", "-1", &ChannelConfig::syncPolarity, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + ": " + c.entry);
        setChannelDefaults(channels[2], 2);
        run(2, {c.item, c.entry});
        EXPECT_EQ(channels[2].*c.field, c.want);
    }
}

// Choosing phase output (item 4 → 1) shows dp/dt delay as n/a, but item 5 still writes the field.
TEST_F(OutputMenuTest, DpdtDelayStaysEditableWhilePhaseIsOutput) {
    run(0, {"4", "1", "5", "3"});
    EXPECT_EQ(channels[0].dpdtDelay, 3);
    EXPECT_EQ(rest(40, 6), " (5)  dp/dt Delay ... n/a");
    EXPECT_EQ(rest(40, 5), " (4)  Phase Output... Phase");
}

// Item 25 is SD1D of output 1 (index 3), enabled by default for channel 3. Item 26 is SD2A of
// output 2 (index 0). Afterwards, route 1 has no pins and route 2 has A and D.
TEST_F(OutputMenuTest, RoutingItemsEditThePins) {
    run(3, {"25"});
    EXPECT_EQ(rest(5, 5), "Output to SD1D:  Enabled");
    run(3, {"25", "0", "26", "1"});
    EXPECT_EQ(channels[3].routeOut1[3], 0);
    EXPECT_EQ(channels[3].routeOut2[0], 1);
    EXPECT_EQ(rest(2, 19),
              "Route 1 to:  (22) SD1A.. N   (23) SD1B.. N   (24) SD1C.. N   (25) SD1D.. N");
    EXPECT_EQ(rest(2, 20),
              "Route 2 to:  (26) SD2A.. Y   (27) SD2B.. N   (28) SD2C.. N   (29) SD2D.. Y");
}

class SyncMenuTest : public MenuTest {
  protected:
    ChannelConfig& ch = channels[0];
    void run(const std::vector<std::string>& lines) {
        runScript(lines, [&] { syncMenu(console, ch, channelLower, channelUpper, 0); });
    }
};

// Positive entries become 1, negative become 0, and an empty entry keeps the default 1.
TEST_F(SyncMenuTest, SwitchesAreClampedToOnOff) {
    struct Case {
        const char* item;
        const char* entry;
        std::int16_t ChannelConfig::*field;
        std::int16_t want;
        int row;
        const char* line;
    };
    const Case cases[] = {
        {"3", "5", &ChannelConfig::syncResetCic, 1, 9,
         " (3)  Reset CIC Filter on SyncIn.............. Enabled"},
        {"3", "-2", &ChannelConfig::syncResetCic, 0, 9,
         " (3)  Reset CIC Filter on SyncIn.............. Disabled"},
        {"6", "0", &ChannelConfig::syncClearTimingNco, 0, 12,
         " (6)  Clear Timing NCO Feedback on SyncIn..... Disabled"},
        {"8", "", &ChannelConfig::syncResetOutput, 1, 14,
         " (8)  Reset Output on SyncIn.................. Enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + ": " + c.entry);
        setChannelDefaults(ch, 0);
        run({c.item, c.entry});
        EXPECT_EQ(ch.*c.field, c.want);
        EXPECT_EQ(rest(14, c.row), c.line);
    }
}

// A nonzero file value such as 7 displays as Enabled. The edit prompt still offers the raw 7 as
// its default. Rows 7..14 hold items 1..8.
TEST_F(SyncMenuTest, DefaultsAllEnabledAndFileValuesShowEnabled) {
    ch.syncLoadTimingNco = 7;
    run({});
    EXPECT_EQ(rest(30, 4), "Channel 0 Sync Menu");
    for (int row = 7; row <= 14; ++row) {
        SCOPED_TRACE(row);
        std::string line = rest(14, row);
        EXPECT_EQ(line.substr(line.size() - 8), " Enabled");
    }
    run({"5"});
    EXPECT_EQ(rest(5, 5), "Load Timing NCO on SyncIn:  Enabled");
    EXPECT_EQ(rest(5, 6), "0 = Disabled  1 = Enabled");
    EXPECT_EQ(rest(5, 7), "Enter New Value [7]:");
}

TEST_F(SyncMenuTest, ItemThreeKeepsItsSpelling) {
    run({"3"});
    EXPECT_EQ(rest(5, 5), "Reset CIC Fitler on SyncIn:  Enabled");
}

}  // namespace
}  // namespace qrx::testing
