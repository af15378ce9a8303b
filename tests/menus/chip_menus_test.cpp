// The chip-wide menus: board, signal routing and input level detector.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "menus/board_menu.h"
#include "menus/level_detector_menu.h"
#include "menus/signal_routing_menu.h"
#include "menu_test_support.h"

namespace qrx::testing {
namespace {

// Fixture for the board menu. It records what the two hooks receive so that tests can check the
// menu's side effects alongside the screen.
class BoardMenuTest : public MenuTest {
  protected:
    // One tuple (port, device, base name) per call of the first hook. Port and device edits each
    // add exactly one entry, and clock edits add none.
    std::vector<std::tuple<std::int16_t, std::int16_t, std::string>> titleUpdates;
    // Counts calls of the second hook. The cases expect it only when the new port is zero or
    // negative, which is how USB board addresses are stored.
    int usbMarks = 0;
    // Both lambdas capture this, so every run of this fixture writes into the same two fields
    // until a test clears them.
    BoardMenuHooks hooks{[this](std::int16_t port, std::int16_t device, const std::string& base) {
                             titleUpdates.emplace_back(port, device, base);
                         },
                         [this] { ++usbMarks; }};

    // The script lines are consumed as console input before boardMenu returns. The base name "rx1"
    // passed here comes back as the third element of every title update.
    void run(const std::vector<std::string>& lines) {
        runScript(lines,
                  [&] { boardMenu(console, common, commonLower, commonUpper, "rx1", hooks); });
    }
};

// With no input the defaults are drawn, and the cursor is left after the selection prompt at
// column 26, row 17.
TEST_F(BoardMenuTest, DefaultsScreen) {
    run({});
    EXPECT_EQ(rest(36, 4), "BOARD MENU");
    EXPECT_EQ(rest(6, 7), " (1)  Port.................... LPT1 (0x378)");
    EXPECT_EQ(rest(6, 8), " (2)  Input Clock Rate........ 65000000     Hz");
    EXPECT_EQ(rest(6, 9), " (3)  Input Clock Source...... On-board osc  (set JP1 pins 2&3)");
    EXPECT_EQ(rest(6, 10), " (4)  Serial Clock Rate....... CLK");
    EXPECT_EQ(rest(6, 11), " (5)  Serial Clock Polarity... L->H @ Midbit");
    EXPECT_EQ(rest(6, 13), " (7)  uP Input Register Init Value:  0x4000");
    EXPECT_EQ(rest(6, 14), " (8)  Target device: QRV7431");
    EXPECT_EQ(rest(6, 17), " ENTER SELECTION:");
    EXPECT_EQ(console.cursorColumn(), 26);
    EXPECT_EQ(console.cursorRow(), 17);
}

// Entries 1 to 3 pick the LPT addresses, so "2" stores 632 (0x278) and a hex entry is stored as
// its value. "0x3BC" still shows as LPT3 because 956 matches that table entry. "-9" is clamped to
// board -7, "0" becomes USB board 0, and an empty entry keeps 632.
TEST_F(BoardMenuTest, PortEntriesFollowThePortRules) {
    struct Case {
        std::int16_t before;
        const char* entry;
        std::int16_t want;
        const char* line;
        int usbMarks;
    };
    const Case cases[] = {
        {888, "2", 632, " (1)  Port.................... LPT2 (0x278)", 0},
        {888, "3", 956, " (1)  Port.................... LPT3 (0x3BC)", 0},
        {888, "0x2F8", 760, " (1)  Port.................... 0x2F8", 0},
        {888, "-3", -3, " (1)  Port.................... USB: board # 3", 1},
        {888, "-9", -7, " (1)  Port.................... USB: board # 7", 1},
        {-3, "1", 888, " (1)  Port.................... LPT1 (0x378)", 0},
        {-3, "0", 0, " (1)  Port.................... USB: board # 0", 1},
        {632, "", 632, " (1)  Port.................... LPT2 (0x278)", 0},
        {888, "0x3BC", 956, " (1)  Port.................... LPT3 (0x3BC)", 0},
        {888, "0x7fff", 32767, " (1)  Port.................... 0x7FFF", 0},
    };
    // Port, hook records and USB count are reset per case, because each case checks exactly one
    // hook call.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " <- " + c.entry);
        common.boardPort = c.before;
        titleUpdates.clear();
        usbMarks = 0;
        run({"1", c.entry});
        EXPECT_EQ(common.boardPort, c.want);
        EXPECT_EQ(rest(6, 7), c.line);
        EXPECT_EQ(usbMarks, c.usbMarks);
        // ASSERT ends the case before titleUpdates[0] is read when no update arrived.
        ASSERT_EQ(titleUpdates.size(), 1u);
        // Device 1 is the default target device, and the port edit passes it through unchanged.
        EXPECT_EQ(titleUpdates[0], std::make_tuple(c.want, std::int16_t{1}, std::string("rx1")));
    }
}

// The current line and the bracketed default depend on the stored port. LPT ports show their name,
// other addresses show lowercase hex in the prompt, and USB ports show the board number with the
// negative value as default.
TEST_F(BoardMenuTest, PortPromptFollowsTheValueBeforeTheEdit) {
    struct Case {
        std::int16_t port;
        const char* current;
        const char* prompt;
    };
    const Case cases[] = {
        {888, "Current LPT port:  LPT1 (0x378)", "Enter New Value [0x378]:"},
        {760, "Current LPT port:  0x2F8", "Enter New Value [0x2f8]:"},
        {-3, "USB board address: 3", "Enter New Value [-3]:"},
        {0, "USB board address: 0", "Enter New Value [0]:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        common.boardPort = c.port;
        run({"1"});
        EXPECT_EQ(rest(5, 5), c.current);
        EXPECT_EQ(rest(5, 11), "-#    = USB interface, board address # (# = 0 to 7)");
        EXPECT_EQ(rest(5, 13), c.prompt);
    }
}

// Stored -32768 appears as 16-bit 0x8000 on the menu and sign-extended to 0xFFFF8000 on the item
// screen, with the decimal value as the default. A hex entry is stored as its value.
TEST_F(BoardMenuTest, MicroprocessorInitValueShownInBothWidths) {
    common.upInputInit = -32768;
    run({});
    EXPECT_EQ(rest(6, 13), " (7)  uP Input Register Init Value:  0x8000");
    run({"7"});
    EXPECT_EQ(rest(5, 5), "Current Register Setting:  0xFFFF8000");
    EXPECT_EQ(rest(5, 8), "Enter New Value [-32768]:");
    run({"7", "0x1234"});
    EXPECT_EQ(common.upInputInit, 0x1234);
}

// Entries are clamped to their ranges: source 9 becomes 2, serial rate -1 becomes 0 and shows
// Disabled, and clock 5e8 becomes 1e8. Only the device edit calls the title hook, passing the
// unchanged default port 888 and the new device 0.
TEST_F(BoardMenuTest, ClockAndDeviceItems) {
    run({"3", "9"});
    EXPECT_EQ(common.inputClockSource, 2);
    run({"4", "-1"});
    EXPECT_EQ(common.serialClockRate, 0);
    EXPECT_EQ(rest(6, 10), " (4)  Serial Clock Rate....... Disabled");
    run({"2", "5e8"});
    EXPECT_EQ(common.inputClockRate, 1e8);
    EXPECT_TRUE(titleUpdates.empty());
    run({"8", "0"});
    EXPECT_EQ(common.targetDevice, 0);
    EXPECT_EQ(rest(6, 14), " (8)  Target device: QRX74310");
    ASSERT_EQ(titleUpdates.size(), 1u);
    EXPECT_EQ(titleUpdates[0],
              std::make_tuple(std::int16_t{888}, std::int16_t{0}, std::string("rx1")));
}

// The menu shows out-of-table codes as lowercase "undefined", while the item 3 screen capitalises
// it.
TEST_F(BoardMenuTest, CodesOutsideTheTablesShowUndefined) {
    common.inputClockSource = 3;
    common.serialClockRate = 6;
    run({});
    EXPECT_EQ(rest(6, 9), " (3)  Input Clock Source...... undefined");
    EXPECT_EQ(rest(6, 10), " (4)  Serial Clock Rate....... undefined");
    run({"3"});
    EXPECT_EQ(rest(5, 5), "Input Clock Source:  Undefined");
    run({"", "4"});
    EXPECT_EQ(rest(5, 5), "Current Serial Clock Rate:  undefined");
}

// Item 6 runs the signal routing menu, where entry 2 sets cascade A source to 1. Entry 0 returns
// to the board menu, which is drawn again.
TEST_F(BoardMenuTest, SignalRoutingOpensFromItemSixAndReturns) {
    run({"6", "2", "0"});
    EXPECT_EQ(common.cascadeASource, 1);
    EXPECT_EQ(rest(36, 4), "BOARD MENU");
}

// Fixture for the signal routing diagram. The attribute is set to 0x1F before every run, so any
// cell not drawn as a switch keeps it.
class SignalRoutingTest : public MenuTest {
  protected:
    void run(const std::vector<std::string>& lines) {
        console.setTextAttribute(0x1F);
        runScript(lines, [&] { signalRoutingMenu(console, common); });
    }
    // Reads a single cell, so box-drawing characters can be compared one at a time.
    std::string at(int column, int row) const { return console.text(column, row, 1); }
};

// With default settings, every fixed piece of the diagram must sit at its cell, and the cursor
// must end after the prompt on row 25.
TEST_F(SignalRoutingTest, DiagramPiecesSitAtTheirCells) {
    run({});
    struct Cell {
        int column, row;
        const char* text;
    };
    // Box corners, arrows, junctions and labels at their places.
    const Cell cells[] = {
        {3, 4, "┌"},   {13, 4, "┐"},  {3, 7, "└"},   {13, 7, "┘"},  {69, 15, "┌"}, {79, 18, "┘"},
        {8, 3, "│"},   {30, 4, "▼"},  {74, 15, "▼"}, {8, 7, "┬"},   {32, 7, "┬"},  {76, 7, "┬"},
        {27, 18, "┬"}, {71, 18, "┬"}, {11, 18, "▲"}, {33, 18, "▲"}, {55, 18, "▲"}, {33, 21, "┴"},
        {55, 21, "┴"}, {71, 21, "┘"}, {17, 10, "1"}, {17, 11, "2"}, {62, 9, "5"},  {28, 12, "8"},
        {49, 12, "1"}, {50, 12, "0"}, {76, 12, "1"}, {77, 12, "3"}, {12, 19, "1"}, {13, 19, "4"},
        {24, 20, "1"}, {25, 20, "7"}, {24, 21, "1"}, {25, 21, "8"}, {6, 5, "N"},   {74, 17, "3"},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(at(c.column, c.row), c.text) << "at (" << c.column << ", " << c.row << ")";
    }
    EXPECT_EQ(rest(33, 1), " Signal Routing");
    EXPECT_EQ(rest(1, 24), " (0)  Main Menu");
    EXPECT_EQ(rest(1, 25), " ENTER SELECTION:");
    EXPECT_EQ(console.cursorColumn(), 19);
    EXPECT_EQ(console.cursorRow(), 25);
}

// Each case starts from common defaults, enters the listed items, and then checks all ten switch
// cells and fir0ReturnSource. Items toggle: "14" twice returns to 0, while "14" then "17" gives 2
// and draws ┘ at (22,21). "15" and "16" turn both cells on row 20 to │, and entering them again
// restores ─. Entries 19, -1, "x" and empty change nothing.
TEST_F(SignalRoutingTest, SwitchCellsShowEachSwitchInGreen) {
    struct Case {
        std::vector<std::string> lines;
        // Expected character at each switch cell, in the order of kCells.
        std::vector<const char*> chars;
        std::int16_t fir0Return;
    };
    // (30,13) (52,13) (74,13) (20,10) (42,10) (64,10) (33,20) (55,20) (22,21) (11,20)
    const std::pair<int, int> kCells[] = {{30, 13}, {52, 13}, {74, 13}, {20, 10}, {42, 10},
                                          {64, 10}, {33, 20}, {55, 20}, {22, 21}, {11, 20}};
    const Case cases[] = {
        {{}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
        {{"5", "14"}, {"┌", "┌", "┌", "─", "─", "└", "─", "─", "─", "│"}, 1},
        {{"14", "17"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", "┘", "│"}, 2},
        {{"14", "17", "14"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
        {{"14", "14"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
        {{"18"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", "─", "│"}, 1},
        {{"8", "10", "12", "2", "4", "7"}, {"┐", "┐", "┐", "┌", "┌", "┌", "─", "─", " ", "─"}, 0},
        {{"8", "9", "4", "3", "5", "6"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
        {{"15", "16"}, {"┌", "┌", "┌", "─", "─", "─", "│", "│", " ", "─"}, 0},
        {{"15", "16", "15", "16"}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
        {{"19", "-1", "x", ""}, {"┌", "┌", "┌", "─", "─", "─", "─", "─", " ", "─"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        setCommonDefaults(common);
        run(c.lines);
        EXPECT_EQ(common.fir0ReturnSource, c.fir0Return);
        // kCells and each case's chars list share one order, so index i pairs a cell with its
        // expected character.
        for (size_t i = 0; i < std::size(kCells); ++i) {
            auto [col, row] = kCells[i];
            EXPECT_EQ(at(col, row), c.chars[i]) << "at (" << col << ", " << row << ")";
        }
    }
}

// With fir1ReturnEnable 1, the switch at (33,20) is drawn and takes attribute 0x1A like the seven
// default switches. The other three switch cells, plain lines and text keep 0x1F.
TEST_F(SignalRoutingTest, OnlyDrawnSwitchCellsAreGreen) {
    common.fir1ReturnEnable = 1;
    run({});
    struct Cell {
        int column, row;
        std::uint8_t attribute;
    };
    const Cell cells[] = {
        {30, 13, 0x1A}, {52, 13, 0x1A}, {74, 13, 0x1A}, {20, 10, 0x1A}, {42, 10, 0x1A},
        {64, 10, 0x1A}, {33, 20, 0x1A}, {55, 20, 0x1F}, {22, 21, 0x1F}, {11, 20, 0x1F},
        {8, 10, 0x1F},  {29, 13, 0x1F}, {33, 1, 0x1F},  {1, 25, 0x1F},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(console.attributeAt(c.column, c.row), c.attribute)
            << "at (" << c.column << ", " << c.row << ")";
    }
}

// Out-of-table codes draw no switch: cascade C source 3 leaves a plain ─ with the base attribute
// at (64,10). fir0ReturnSource 5 leaves (22,21) blank with │ at (11,20).
TEST_F(SignalRoutingTest, CodesOutsideTheTablesDrawNothing) {
    common.cascadeCSource = 3;
    common.fir1Input = -1;
    common.fir0ReturnSource = 5;
    run({});
    EXPECT_EQ(at(64, 10), "─");
    EXPECT_EQ(at(30, 13), "┌");
    EXPECT_EQ(console.attributeAt(64, 10), 0x1F);
    EXPECT_EQ(at(22, 21), " ");
    EXPECT_EQ(at(11, 20), "│");
}

// Fixture for the level detector menu, run with base name "default". menuShown confirms that the
// menu title was redrawn after a sub-screen.
class LevelDetectorTest : public MenuTest {
  protected:
    void run(const std::vector<std::string>& lines) {
        runScript(lines,
                  [&] { levelDetectorMenu(console, common, commonLower, commonUpper, "default"); });
    }
    bool menuShown() const { return rest(36, 4) == "LEVEL DETECTOR MENU"; }
};

TEST_F(LevelDetectorTest, DefaultsScreen) {
    run({});
    EXPECT_EQ(rest(8, 7), " (1)  Input Source............ uP (ENI bit, EN)");
    EXPECT_EQ(rest(8, 8), " (2)  Input Format............ Offset Binary");
    EXPECT_EQ(rest(8, 9), " (3)              ............ Fxd Point");
    EXPECT_EQ(rest(8, 10), " (4)  Demux Delay............. 0 clocks");
    EXPECT_EQ(rest(8, 12), " (6)  Measurement Mode........ Leaky Integrator");
    EXPECT_EQ(rest(8, 13), " (7)  Leak Factor............. 2^-12");
    EXPECT_EQ(rest(8, 14), " (8)  Measurement Interval.... Free Run");
    EXPECT_EQ(console.cursorColumn(), 28);
    EXPECT_EQ(console.cursorRow(), 17);
}

// Cases run in order on the same settings. "5" sets bit mode 1 and ENI off 1, "2" keeps them, "6"
// clears bit mode only, and "4" sets bit mode 1 with ENI off 0.
TEST_F(LevelDetectorTest, SourceSetsTheEniFields) {
    struct Case {
        const char* entry;
        std::int16_t bitMode, eniOff;
        const char* line;
    };
    const Case cases[] = {
        {"5", 1, 1, " (1)  Input Source............ uP (ENI bit, DIS)"},
        {"2", 1, 1, " (1)  Input Source............ CIN(15:0)"},
        {"6", 0, 1, "  (1)  Input Source............ uP (ENI pulse)"},
        {"4", 1, 0, " (1)  Input Source............ uP (ENI bit, EN)"},
        {"0", 1, 0, " (1)  Input Source............ AIN(15:0)"},
    };
    // Applied one after the other: sources 0 to 3 leave what came before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        run({"1", c.entry});
        EXPECT_EQ(common.detectorEniBitMode, c.bitMode);
        EXPECT_EQ(common.detectorEniOff, c.eniOff);
        EXPECT_EQ(rest(8, 7), c.line);
    }
}

// Device 0 caps format 7 at 4 and sets range 0 with no range prompt. On device 1, format 10 lowers
// range 5 to 1, format 5 clamps entry 9 to 7, and format 2 resets the range to 0 with no prompt.
TEST_F(LevelDetectorTest, FormatAndExponentRangePerModel) {
    struct Case {
        std::int16_t device, range;
        std::vector<std::string> lines;
        std::int16_t wantFormat, wantRange;
        const char* line;
    };
    const Case cases[] = {
        {0, 1, {"3", "7"}, 4, 0, " (3)              ............ Float 14/2 12dB"},
        {1, 5, {"3", "10", ""}, 10, 1, " (3)              ............ Float 16/1 6dB"},
        {1, 0, {"3", "5", "9"}, 5, 7, " (3)              ............ Float 11/3 42dB"},
        {1, 3, {"3", "4", "2"}, 4, 2, " (3)              ............ Float 14/2 12dB"},
        {1, 3, {"3", "2"}, 2, 0, " (3)              ............ Float 12/3 24dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        // Defaults are restored per case so that the range left by one case does not become the
        // next case's starting range.
        setCommonDefaults(common);
        common.targetDevice = c.device;
        common.detectorExponentRange = c.range;
        run(c.lines);
        EXPECT_TRUE(menuShown()) << console.dump();
        EXPECT_EQ(common.detectorFloatFormat, c.wantFormat);
        EXPECT_EQ(common.detectorExponentRange, c.wantRange);
        EXPECT_EQ(rest(8, 9), c.line);
    }
}

// Range 5 is lowered to 1 before the prompt is drawn, so only 0 and 1 are offered, and the default
// shows 1.
TEST_F(LevelDetectorTest, FormatScreenOffersTheLoweredRange) {
    common.detectorExponentRange = 5;
    run({"3", "10"});
    EXPECT_EQ(rest(5, 20), "Exponent range:");
    EXPECT_EQ(rest(5, 21), "0: 0dB, 1: 6dB");
    EXPECT_EQ(rest(5, 23), "Enter New Value [1]:");
}

// Mode 1 makes the leak factor not applicable. Interval entries are clamped to 1 through 65537: 0
// becomes 1 and 70000 becomes 65537, which shows Free Run.
TEST_F(LevelDetectorTest, LeakFactorAndInterval) {
    run({"6", "1", "7", "0"});
    EXPECT_EQ(common.detectorMode, 1);
    EXPECT_EQ(common.detectorLeakFactor, 0);
    EXPECT_EQ(rest(8, 13), " (7)  Leak Factor............. n/a");

    struct Case {
        const char* entry;
        std::int32_t want;
        const char* line;
    };
    const Case cases[] = {
        {"65537", 65537, " (8)  Measurement Interval.... Free Run"},
        {"0", 1, " (8)  Measurement Interval.... 1  samples"},
        {"70000", 65537, " (8)  Measurement Interval.... Free Run"},
        {"4096", 4096, " (8)  Measurement Interval.... 4096  samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        run({"8", c.entry});
        EXPECT_EQ(common.detectorInterval, c.want);
        EXPECT_EQ(rest(8, 14), c.line);
    }
    // The item screen shows the 4096 left by the last case. Its stated range stops at 65536, even
    // though 65537 is accepted as free run.
    run({"8"});
    EXPECT_EQ(rest(5, 5), "Current Integration Time:   4096");
    EXPECT_EQ(rest(5, 7), "Range is 1 to 65536");
}

// Out-of-table codes show undefined. The leak factor shows n/a while mode is -1, and undefined
// once mode is 0.
TEST_F(LevelDetectorTest, CodesOutsideTheTablesShowUndefined) {
    common.detectorSource = 7;
    common.detectorFloatFormat = 11;
    common.detectorLeakFactor = 4;
    common.detectorMode = -1;
    run({});
    EXPECT_EQ(rest(8, 7), " (1)  Input Source............ undefined");
    EXPECT_EQ(rest(8, 9), " (3)              ............ undefined");
    EXPECT_EQ(rest(8, 12), " (6)  Measurement Mode........ undefined");
    EXPECT_EQ(rest(8, 13), " (7)  Leak Factor............. n/a");
    common.detectorMode = 0;
    run({});
    EXPECT_EQ(rest(8, 13), " (7)  Leak Factor............. undefined");
    run({"7"});
    EXPECT_EQ(rest(5, 5), " Current Leak Factor:  undefined");
    run({"3"});
    EXPECT_EQ(rest(5, 5), "Current Mode:  undefined");
}

}  // namespace
}  // namespace qrx::testing
