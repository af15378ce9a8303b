/*
 * Tests the per-channel data path menu by queuing console input, running dataPathMenu on channel 0
 * with a fixed start-up directory, and then checking the channel fields, the drawn screen, message
 * boxes and file chooser requests. Each run sets the target device first, because device 0 and
 * device 1 follow different format, phase and exponent-range rules. The fixture's channel and
 * console persist from one run to the next inside a test. Cases that must not affect each other
 * therefore call setChannelDefaults, and they compare message box counts against the count taken
 * before the case.
 */
#include "menus/data_path_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_test_support.h"

namespace qrx::testing {
namespace {

// Device code 0 is the model that the board menu shows as QRX74310, and code 1 is its default
// QRV7431.
constexpr std::int16_t kQrx = 0;
constexpr std::int16_t kQrv = 1;
// Chosen files under this directory are stored relative to it, and chooser start paths are rebuilt
// by joining it with the stored name.
const std::string kStartup = "/work/sets";

class DataPathMenuTest : public MenuTest {
  protected:
    // Bound to channels[0] to match the channel index 0 passed to dataPathMenu, so field checks
    // read the edited channel.
    ChannelConfig& ch = channels[0];

    // The device must be set in common before the script runs, because the menu reads targetDevice
    // both while drawing and while clamping entries.
    void run(std::int16_t device, const std::vector<std::string>& lines) {
        common.targetDevice = device;
        runScript(lines, [&] {
            dataPathMenu(console, ch, channelLower, channelUpper, 0, common, kStartup);
        });
    }
    // The left column ends where "FILTERING" starts.
    std::string left(int row) const { return rest(2, row, 39); }
    // Checking only the 19-character title cell lets tests confirm that the menu redrew after a
    // sub-screen returned.
    bool menuShown() const { return cell(30, 4, 19) == "Channel 0 Data Path"; }
};

// On device 1 defaults, both columns must be drawn in Basic filtering mode, and the cursor must be
// left after the selection prompt.
TEST_F(DataPathMenuTest, DefaultsShowBothColumns) {
    run(kQrv, {});
    struct Cell {
        int column, row;
        const char* text;
    };
    const Cell expected[] = {
        {2, 7, " (1)  Sample Rate.... 65000000     Hz"},
        {2, 8, " (2)  Input Source... uP (ENI bit, EN)"},
        {2, 9, " (3)  Input Format... Twos Comp.,real"},
        {2, 10, " (4)              ... Fxd Point"},
        {2, 11, " (5)  Input Mode..... Gated"},
        {2, 12, " (6)  PN Generator... Disabled"},
        {2, 15, " (8)  Center Freq... -10000       Hz"},
        {2, 16, " (9)  Phase Offset.. +0         deg"},
        {2, 17, "(10)  Offset Freq.... Disabled"},
        {2, 19, "(11)  CIC Order...... 5"},
        {2, 20, "(12)  Decimation..... 30"},
        {42, 7, "(13) Filter Type..... Basic"},
        {42, 8, "(14) Filter 1........ HB5"},
        {42, 9, "(15)  Decimation..... 2"},
        {42, 10, "(16) Filter 2........ Bypassed"},
        // A bypassed stage shows decimation 1 whatever it keeps.
        {42, 11, "(17)  Decimation..... 1"},
        {42, 15, "(21)  Rate .......... 270833.3333  Hz"},
        {42, 18, "(24) Output Path..... via FIFO/AGC"},
        {42, 19, "(25) FIFO Delay...... AUTO"},
        {42, 20, "(26) Filter 1 offset. 0"},
        {2, 22, " (0) Main Menu"},
        {2, 24, "ENTER SELECTION:"},
    };
    for (const Cell& c : expected) {
        EXPECT_EQ(cell(c.column, c.row, static_cast<int>(std::string(c.text).size())), c.text)
            << "at (" << c.column << ", " << c.row << ")";
    }
    // The stored Filter 2 decimation stays 2 even though row 11 shows 1 for the bypassed stage, so
    // drawing does not overwrite it.
    EXPECT_EQ(ch.fir2Decimation, 2);
    EXPECT_EQ(console.cursorColumn(), 22);
    EXPECT_EQ(console.cursorRow(), 24);
}

// Device 0 rounds the entry to 45 degree steps held in the coarse field: 112.5 becomes 2.5 steps,
// rounds to 3 and shows 135. Entries are clamped to -4 and 7, so -200 gives -180 and 400 gives
// 315. Device 1 stores a signed 16-bit fine word of 65536 per turn. With that scale, 90 gives
// 16384, 180 wraps to -32768 and shows -180, and 359.99 gives 65534, which becomes -2 and shows
// -2*360/65536.
TEST_F(DataPathMenuTest, PhaseOffsetConvertsDegreesPerModel) {
    struct Case {
        std::int16_t device;
        const char* entry;
        std::int16_t coarse, fine;
        const char* line;
    };
    const Case cases[] = {
        {kQrx, "100", 2, 0, " (9)  Phase Offset.. +90        deg"},
        {kQrx, "112.5", 3, 0, " (9)  Phase Offset.. +135       deg"},
        {kQrx, "-200", -4, 0, " (9)  Phase Offset.. -180       deg"},
        {kQrx, "400", 7, 0, " (9)  Phase Offset.. +315       deg"},
        {kQrv, "359.99", 0, -2, " (9)  Phase Offset.. -0.010986328 deg"},
        {kQrv, "180", 0, -32768, " (9)  Phase Offset.. -180       deg"},
        {kQrv, "90", 0, 16384, " (9)  Phase Offset.. +90        deg"},
        {kQrv, "-1000", 0, -32768, " (9)  Phase Offset.. -180       deg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case starts from channel defaults so that a coarse value from a device 0 case
        // cannot show up in a device 1 check.
        setChannelDefaults(ch, 0);
        run(c.device, {"9", c.entry});
        EXPECT_EQ(ch.phaseOffsetCoarse, c.coarse);
        EXPECT_EQ(ch.phaseOffsetFine, c.fine);
        EXPECT_EQ(left(16), c.line);
    }
}

// On device 1 the top of the range is 65535/65536 of a turn, which is 359.99451. An empty entry
// keeps the fine word -2 rather than converting the shown degrees back.
TEST_F(DataPathMenuTest, PhaseScreenOnQrv7431KeepsTheWordOnEmptyEntry) {
    ch.phaseOffsetFine = -2;
    run(kQrv, {"9"});
    EXPECT_EQ(rest(5, 5), "Range is -180       to +359.99451 degrees");
    EXPECT_EQ(rest(5, 7), "Current NCO Phase Offset:  -0.010986328");
    run(kQrv, {"9", ""});
    EXPECT_EQ(ch.phaseOffsetFine, -2);
    EXPECT_EQ(left(16), " (9)  Phase Offset.. -0.010986328 deg");
}

// With CIC order 5, setting exponent range 7 (42 dB) lowers a decimation of 500 to 194 and warns
// about it. Entering decimation 400 instead lowers range 7 to 1 (6 dB). Order 0 skips both rules,
// and so do the orders 32767 and -5 read from a file. Range 3 with decimation 65536 passes with no
// warning. Formats below 4 skip the decimation rule, format 10 caps the range at 1, and device 0
// caps format 7 at 4 with range 0 and never asks for a range.
TEST_F(DataPathMenuTest, ExponentRangeRulesKeepTheBudget) {
    struct Case {
        const char* name;
        std::int16_t device, format, range, order;
        std::int32_t decimation;
        std::vector<std::string> lines;
        std::int16_t wantFormat, wantRange;
        std::int32_t wantDecimation;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"format rule, decimation within budget", kQrv, 0, 1, 5, 30, {"4", "5", "7"}, 5, 7, 30, ""},
        {"format rule lowers decimation",
         kQrv,
         0,
         1,
         5,
         500,
         {"4", "5", "7"},
         5,
         7,
         194,
         "For a CIC order of 5, the 42 dB exponent range requires the CIC decimation to be "
         "reduced to 194 or lower."},
        {"decimation rule lowers range",
         kQrv,
         5,
         7,
         5,
         30,
         {"12", "400"},
         5,
         1,
         400,
         "For a CIC order of 5 and decimation of 400, the exponent range must be reduced to 6 dB "
         "or lower."},
        {"CIC bypassed: format rule", kQrv, 0, 1, 0, 65536, {"4", "5", "7"}, 5, 7, 65536, ""},
        {"CIC bypassed: decimation rule", kQrv, 5, 7, 0, 30, {"12", "65536"}, 5, 7, 65536, ""},
        {"CIC alone over budget: no warning", kQrv, 5, 3, 5, 30, {"12", "65536"}, 5, 3, 65536, ""},
        {"odd order from a file", kQrv, 5, 7, 32767, 30, {"12", "400"}, 5, 7, 400, ""},
        {"negative order from a file", kQrv, 5, 7, -5, 30, {"12", "400"}, 5, 7, 400, ""},
        {"decimation rule only for floating formats 4 up",
         kQrv,
         3,
         7,
         5,
         30,
         {"12", "400"},
         3,
         7,
         400,
         ""},
        {"format 10 lowers range to 1", kQrv, 5, 5, 5, 30, {"4", "10", ""}, 10, 1, 30, ""},
        {"QRX74310 caps format at 4 with no range prompt",
         kQrx,
         0,
         1,
         5,
         30,
         {"4", "7"},
         4,
         0,
         30,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes accumulate on the shared console, so each case counts only the boxes added during
        // its own run.
        size_t boxesBefore = console.messageBoxes().size();
        setChannelDefaults(ch, 0);
        ch.inputFloatFormat = c.format;
        ch.exponentRange = c.range;
        ch.cicOrder = c.order;
        ch.cicDecimation = c.decimation;
        run(c.device, c.lines);
        EXPECT_TRUE(menuShown()) << console.dump();
        EXPECT_EQ(ch.inputFloatFormat, c.wantFormat);
        EXPECT_EQ(ch.exponentRange, c.wantRange);
        EXPECT_EQ(ch.cicDecimation, c.wantDecimation);
        const auto& boxes = console.messageBoxes();
        // An empty warning string means the case expects no new box. Otherwise exactly one warning
        // box with this caption and text must be added.
        if (std::string(c.warning).empty()) {
            EXPECT_EQ(boxes.size(), boxesBefore);
        } else {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().caption, "Configuration warning");
            EXPECT_EQ(boxes.back().text, c.warning);
            EXPECT_EQ(boxes.back().icon, MessageIcon::Warning);
        }
    }
}

// The current mode line still describes the old format 9, with its range 2 shown as 12 dB. The
// range list and the bracketed default come from the newly chosen format 5.
TEST_F(DataPathMenuTest, FormatScreenOffersTheRangesOfTheNewFormat) {
    ch.inputFloatFormat = 9;
    ch.exponentRange = 2;
    run(kQrv, {"4", "5"});
    EXPECT_EQ(rest(5, 20), "Exponent range:");
    EXPECT_EQ(rest(5, 21), "0: 0dB, 1: 6dB, 2: 12dB, 3: 18dB, 4: 24dB, 5: 30dB, 6: 36dB, 7: 42dB");
    EXPECT_EQ(rest(5, 23), "Enter New Value [2]:");
    EXPECT_EQ(rest(5, 5), "Current Mode:  15 mant, 2 exp, 18 dB maximum range (set for 12 dB)");
    EXPECT_EQ(rest(5, 16), "10 = Floating Point--16b/1b,  6 dB maximum exponent range");
}

// Drawing on device 0 resets complexInput 7 and format 7 to 0 in the channel itself, not just on
// screen. Format 4 survives, but its label shows 12 dB maximum range on device 0 and 18 dB on
// device 1.
TEST_F(DataPathMenuTest, Qrx74310DropsComplexInputAndQrvFormatsWhenDrawn) {
    ch.complexInput = 7;
    ch.inputFloatFormat = 7;
    ch.exponentRange = 3;
    run(kQrx, {});
    EXPECT_EQ(ch.complexInput, 0);
    EXPECT_EQ(ch.inputFloatFormat, 0);
    EXPECT_EQ(left(9), " (3)  Input Format... Twos Comp.,real");
    EXPECT_EQ(left(10), " (4)              ... Fxd Point");

    ch.inputFloatFormat = 4;
    run(kQrx, {});
    EXPECT_EQ(left(10), " (4)              ... Float 14/2 12dB");
    run(kQrv, {});
    EXPECT_EQ(left(10), " (4)              ... Float 14/2 18dB");
}

// Each out-of-table code is drawn as undefined on its own row, in both columns.
TEST_F(DataPathMenuTest, CodesOutsideTheTablesShowUndefined) {
    ch.inputSource = 9;
    ch.inputFloatFormat = -1;
    ch.carrierOffsetInput = 5;
    ch.fir1Source = 7;
    ch.fir2Source = -3;
    ch.timingOffsetInput = 12;
    ch.outputPath = 3;
    run(kQrv, {});
    EXPECT_EQ(left(8), " (2)  Input Source... undefined )");
    EXPECT_EQ(left(10), " (4)              ... undefined");
    EXPECT_EQ(left(17), "(10)  Offset Freq.... undefined");
    EXPECT_EQ(rest(42, 8), "(14) Filter 1........ undefined");
    EXPECT_EQ(rest(42, 10), "(16) Filter 2........ undefined");
    EXPECT_EQ(rest(42, 16), "(22)  Offset Freq.... undefined");
    EXPECT_EQ(rest(42, 18), "(24) Output Path..... undefined");

    // Their item screens show the undefined current line and still clamp.
    struct Case {
        const char* item;
        const char* current;
    };
    // The item 24 screen has nothing on row 5, so its expected text there is empty.
    const Case screens[] = {
        {"2", "Current Input Source:  undefined"},  {"4", "Current Mode:  undefined"},
        {"10", "Offset Freq input is:  undefined"}, {"14", "FIR1:  undefined"},
        {"22", "Offset Freq input is:  undefined"}, {"24", ""},
    };
    for (const Case& s : screens) {
        SCOPED_TRACE(s.item);
        run(kQrv, {s.item});
        EXPECT_EQ(rest(5, 5), s.current);
    }
    // An empty entry keeps out-of-table code 3, while entry 9 is clamped to the table's top value
    // 2.
    run(kQrv, {"24", ""});
    EXPECT_EQ(ch.outputPath, 3);
    run(kQrv, {"24", "9"});
    EXPECT_EQ(ch.outputPath, 2);
}

// FIFO delay entries below 0 become -1, which shows AUTO; 0 becomes 1 and 5000 is capped at 4096.
// Filter 1 offset -300 is raised to -255, decimation 20 is capped at 16, and interpolating
// halfbands 3 is capped at 2.
TEST_F(DataPathMenuTest, FilteringEntriesAreClamped) {
    struct Case {
        const char* item;
        const char* entry;
        std::int16_t ChannelConfig::*field;
        std::int16_t want;
        int row;
        const char* line;
    };
    const Case cases[] = {
        {"25", "-5", &ChannelConfig::fifoDelay, -1, 19, "(25) FIFO Delay...... AUTO"},
        {"25", "0", &ChannelConfig::fifoDelay, 1, 19, "(25) FIFO Delay....... 1"},
        {"25", "5000", &ChannelConfig::fifoDelay, 4096, 19, "(25) FIFO Delay....... 4096"},
        {"26", "-300", &ChannelConfig::fir1StartOffset, -255, 20, "(26) Filter 1 offset. -255"},
        {"15", "20", &ChannelConfig::fir1Decimation, 16, 9, "(15)  Decimation..... 16"},
        {"23", "3", &ChannelConfig::interpHalfbands, 2, 17, "(23) Interp HBF...... 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.entry);
        setChannelDefaults(ch, 0);
        run(kQrv, {c.item, c.entry});
        // The member pointer lets one table check a different field for each item.
        EXPECT_EQ(ch.*c.field, c.want);
        EXPECT_EQ(rest(42, c.row), c.line);
    }
}

TEST_F(DataPathMenuTest, ImportedDecimationHasItsOwnBounds) {
    ch.filterSpec = 0;
    run(kQrv, {"28", "0.5"});
    EXPECT_EQ(ch.importedDecimation, 1.0);
    EXPECT_EQ(rest(42, 9), "(28) Decimation ..... 1.000000");
    run(kQrv, {"28", "2e9"});
    EXPECT_EQ(ch.importedDecimation, 1.0e8);
}

// In Basic mode items 27 and 28 do nothing. In imported mode items 14 to 26 leave fir1Source at
// its default 5, and row 10 is blank.
TEST_F(DataPathMenuTest, ItemsOfTheOtherFilteringModeAreIgnored) {
    // Basic: 27 opens no chooser, 28 no prompt.
    run(kQrv, {"27", "28"});
    EXPECT_TRUE(console.fileRequests().empty());
    EXPECT_TRUE(menuShown());
    // Imported: 14 to 26 do nothing, and the right column shows 27 and 28.
    ch.filterSpec = 0;
    run(kQrv, {"14", "25", "26"});
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(ch.fir1Source, 5);
    EXPECT_EQ(rest(42, 8), "(27) Filter Program . import1");
    EXPECT_EQ(rest(42, 10), "");
    // Out of range and non-numbers redraw the menu.
    run(kQrv, {"29", "-1", "x"});
    EXPECT_TRUE(menuShown());
}

// The threshold lies between -108.37 and -108.36 dBFS: entries at or below it disable the
// generator, and entries above it enable it. An entry of 0 is capped at -12, and -200 shows the
// Disabled label instead of a level.
TEST_F(DataPathMenuTest, PnLevelDecidesTheGenerator) {
    struct Case {
        const char* entry;
        std::int16_t enable;
        const char* line;
    };
    const Case cases[] = {
        {"-108.37", 0, " (6)  PN Level....... -108.37    dBFS"},
        {"-108.36", 1, " (6)  PN Level....... -108.36    dBFS"},
        {"-200", 0, " (6)  PN Generator... Disabled"},
        {"0", 1, " (6)  PN Level....... -12        dBFS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        run(kQrv, {"6", c.entry});
        EXPECT_EQ(ch.pnEnable, c.enable);
        EXPECT_EQ(left(12), c.line);
    }
}

// Source 5 sets eniBitMode 1 with eniEnabled 0, and source 6 sets eniBitMode 0. Format item 3 asks
// for the number format, then real or complex, and then a timing value on device 1. Those answers
// combine into complexInput values such as 5 and 7, with 9 clamped. Device 0 asks only the first
// question and leaves complexInput 0.
TEST_F(DataPathMenuTest, InputSourceAndFormatSetTheirCompanionFields) {
    struct Case {
        std::int16_t device;
        std::vector<std::string> lines;
        std::int16_t source, eniBitMode, eniEnabled, complexInput;
        const char* formatLine;
    };
    const Case cases[] = {
        {kQrv, {"2", "5"}, 5, 1, 0, 0, " (3)  Input Format... Twos Comp.,real"},
        {kQrv, {"2", "6"}, 6, 0, 0, 0, " (3)  Input Format... Twos Comp.,real"},
        // Sources 0 to 3 leave the ENI fields as they were (4's: 1 and 1).
        {kQrv, {"2", "2"}, 2, 1, 1, 0, " (3)  Input Format... Twos Comp.,real"},
        {kQrv, {"3", "1", "1", "2"}, 4, 1, 1, 5, " (3)  Input Format... Offset Bin,complx"},
        {kQrv, {"3", "", "1", "9"}, 4, 1, 1, 7, " (3)  Input Format... Twos Comp.,complx"},
        // On QRX74310 the item ends after the number format prompt.
        {kQrx, {"3", "1"}, 4, 1, 1, 0, " (3)  Input Format... Offset Bin,real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        setChannelDefaults(ch, 0);
        run(c.device, c.lines);
        EXPECT_TRUE(menuShown()) << console.dump();
        EXPECT_EQ(ch.inputSource, c.source);
        EXPECT_EQ(ch.eniBitMode, c.eniBitMode);
        EXPECT_EQ(ch.eniEnabled, c.eniEnabled);
        EXPECT_EQ(ch.complexInput, c.complexInput);
        EXPECT_EQ(left(9), c.formatLine);
    }
    // Choosing real again clears every complex bit.
    ch.complexInput = 7;
    run(kQrv, {"3", "", "0"});
    EXPECT_EQ(ch.complexInput, 0);
}

TEST_F(DataPathMenuTest, ComplexInputScreenShowsTheCurrentTiming) {
    ch.complexInput = 3;
    run(kQrv, {"3", "", "1"});
    EXPECT_EQ(rest(5, 2), "Current Input Format:  Twos Complement,Complex");
    EXPECT_EQ(rest(5, 14), "Q taken 1 clock after I, USB/LSB select = 0");
    EXPECT_EQ(rest(5, 21), "Enter New Value [1]:");
}

// Paths under kStartup are stored relative to it, and paths elsewhere are stored absolute. Only
// the last extension is dropped in both cases, and ".." is resolved first. Each choice or cancel
// sets the filter source to 0 (file). The chooser is asked for impulse response files for opening.
TEST_F(DataPathMenuTest, CoefficientFilesAreStoredRelativeToTheStartupDirectory) {
    struct Case {
        const char* item;
        const char* chosen;  // nullptr: cancel
        std::string ChannelConfig::*field;
        std::int16_t ChannelConfig::*source;
        const char* stored;
        int row;
        const char* line;
    };
    const Case cases[] = {
        {"16", "/work/sets/coef/LP1.imp", &ChannelConfig::fir2CoefFile, &ChannelConfig::fir2Source,
         "coef/LP1", 10, "(16) Filter 2........ LP1.imp"},
        {"14", "/data/x/lp2.imp", &ChannelConfig::fir1CoefFile, &ChannelConfig::fir1Source,
         "/data/x/lp2", 8, "(14) Filter 1........ lp2.imp"},
        // A directory whose name merely starts like the start-up directory.
        {"18", "/work/setsB/f.imp", &ChannelConfig::fir3CoefFile, &ChannelConfig::fir3Source,
         "/work/setsB/f", 12, "(18) Filter 3........ f.imp"},
        {"14", "/work/sets/sub/../flat.coef.imp", &ChannelConfig::fir1CoefFile,
         &ChannelConfig::fir1Source, "flat.coef", 8, "(14) Filter 1........ flat.coef.imp"},
        // Cancel: source 0 with the name it had.
        {"14", nullptr, &ChannelConfig::fir1CoefFile, &ChannelConfig::fir1Source, "", 8,
         "(14) Filter 1........ .imp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "cancel");
        setChannelDefaults(ch, 0);
        // The item and the closing "0" are queued before the run, together with the chooser's
        // answer, so the menu consumes them in that order.
        console.addLine(c.item);
        console.addLine("0");
        if (c.chosen) {
            console.addFileChoice(c.chosen);
        } else {
            console.addFileCancel();
        }
        run(kQrv, {});
        EXPECT_EQ(ch.*c.source, 0);
        EXPECT_EQ(ch.*c.field, c.stored);
        EXPECT_EQ(rest(42, c.row), c.line);
        ASSERT_FALSE(console.fileRequests().empty());
        EXPECT_EQ(console.fileRequests().back().kind, FileKind::ImpulseResponseFiles);
        EXPECT_FALSE(console.fileRequests().back().forSaving);
    }
}

// The chooser start path is the stored relative name joined to kStartup with ".imp" added back.
// Cancelling leaves the stored name untouched.
TEST_F(DataPathMenuTest, CoefficientChooserStartsAtTheStoredFile) {
    ch.fir2CoefFile = "coef/LP1";
    console.addLines({"16", "0"});
    console.addFileCancel();
    run(kQrv, {});
    ASSERT_EQ(console.fileRequests().size(), 1u);
    EXPECT_EQ(console.fileRequests()[0].initialPath, "/work/sets/coef/LP1.imp");
    EXPECT_EQ(ch.fir2CoefFile, "coef/LP1");

    // Choosing an internal halfband keeps the file for later.
    run(kQrv, {"16", "3"});
    EXPECT_EQ(ch.fir2Source, 3);
    EXPECT_EQ(ch.fir2CoefFile, "coef/LP1");
    EXPECT_EQ(console.fileRequests().size(), 1u);
}

// A filter program chosen under kStartup keeps its extension in the stored name. The chooser lists
// all files and starts at kStartup joined with the default name "import1". Cancelling keeps the
// stored program.
TEST_F(DataPathMenuTest, FilterProgramKeepsItsExtension) {
    ch.filterSpec = 0;
    console.addLine("27");
    console.addFileChoice("/work/sets/prog/NB.FLT");
    run(kQrv, {});
    EXPECT_EQ(ch.filterProgramFile, "prog/NB.FLT");
    EXPECT_EQ(rest(42, 8), "(27) Filter Program . NB.FLT");
    ASSERT_EQ(console.fileRequests().size(), 1u);
    EXPECT_EQ(console.fileRequests()[0].initialPath, "/work/sets/import1");
    EXPECT_EQ(console.fileRequests()[0].kind, FileKind::AllFiles);

    console.addLine("27");
    console.addFileCancel();
    run(kQrv, {});
    EXPECT_EQ(ch.filterProgramFile, "prog/NB.FLT");
}

// The chosen path is 270 characters long. It is refused with one error box, and the stored program
// stays "import1".
TEST_F(DataPathMenuTest, OverlongChosenPathIsRefused) {
    ch.filterSpec = 0;
    std::string longPath = "/elsewhere/" + std::string(250, 'd') + "/prog.flt";
    console.addLine("27");
    console.addFileChoice(longPath);
    run(kQrv, {});
    EXPECT_EQ(ch.filterProgramFile, "import1");
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace qrx::testing
