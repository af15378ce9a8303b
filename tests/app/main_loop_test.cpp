/*
 * Tests the main menu's drawing and selection, and the main loop driven one pass at a time over a
 * ProgramState. Each test runs on a scripted MemoryConsole in its own temporary directory.
 * startMainLoop loads the named set, or the defaults, and leaves stateCode at 100. Each
 * runMainLoopPass then either shows the menu and turns the selection n into code 100 + n, or runs
 * the command for the current code and returns to 100. Selection 20 gives 120 and sets exitFlag.
 * When the script runs out while the program waits for input, ConsoleInputEnded is thrown. Further
 * tests cover Copy Channel, loading and saving through the file chooser, and the notes on the
 * status row.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/config_set_commands.h"
#include "app/main_menu.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_file_support.h"
#include "config/temp_dir.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"

namespace qrx {
namespace {

using testing::TempDir;

// Builds the values setChannelDefaults gives, so loaded state can be compared with whole records.
ChannelConfig channelDefaults(int channel) {
    ChannelConfig c;
    setChannelDefaults(c, channel);
    return c;
}

CommonConfig commonDefaults() {
    CommonConfig c;
    setCommonDefaults(c);
    return c;
}

// Each cell is a column, a row and the text expected there. The selection is read and echoed at
// column 26 of row 23, just after the prompt.
TEST(MainMenuTest, EveryTextAtItsCell) {
    MemoryConsole console;
    console.addLine("3");
    EXPECT_EQ(showMainMenu(console, 100), 3);
    struct Cell {
        int column;
        int row;
        const char* text;
    };
    // Entry (17) stands alone in a second column starting at 49.
    const Cell cells[] = {
        {36, 4, "MAIN MENU"},
        {6, 6, " (1) Signal Routing & Common Chip Setup"},
        {6, 7, " (2) Input Level Detector"},
        {6, 8, " (3) Channel 0 Menu"},
        {6, 9, " (4) Channel 1 Menu"},
        {6, 10, " (5) Channel 2 Menu"},
        {6, 11, " (6) Channel 3 Menu"},
        {6, 12, " (7) Copy Channel Configuration "},
        {6, 13, " (8) Load Configuration File"},
        {6, 14, " (9) Save Configuration File"},
        {6, 15, "(10) Compute Register Value Files"},
        {6, 16, "(11) Data Collection & Display Settings"},
        {6, 17, "(12) Program Eval Board"},
        {6, 18, "(13) Run and Display"},
        {6, 19, "(14) Generate Batch File"},
        {6, 20, "(15) Test Menu"},
        {6, 21, "(16) Select D/A Source"},
        {6, 22, "(20) Exit"},
        {49, 6, "(17) Initialize board"},
        {6, 23, " ENTER SELECTION:  "},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(console.text(c.column, c.row, static_cast<int>(std::strlen(c.text))), c.text)
            << c.column << "," << c.row;
    // The entry is echoed where the selection is read.
    EXPECT_EQ(console.text(26, 23, 1), "3");
}

// Refused entries include 18, 19, 0, -1, 21, text and an empty line, while 17 and 20 are accepted.
// " 0x0c" is read as hex 12, trailing words after a number are ignored, and 65537 is refused
// rather than wrapped to 1. scriptEmpty shows that every entry was read, one per redraw.
TEST(MainMenuTest, InvalidSelectionsRedrawUntilAValidOne) {
    struct Case {
        std::vector<std::string> entries;
        std::int16_t selection;
    };
    const Case cases[] = {
        {{"18", "19", "0", "-1", "text", "", "21", "5"}, 5},
        {{"20"}, 20},
        {{"17"}, 17},
        {{" 0x0c"}, 12},  // converted as "%hi" converts
        {{"7 and more"}, 7},
        {{"65537", "5"}, 5},  // outside 16 bits: refused, not wrapped
    };
    for (const Case& k : cases) {
        MemoryConsole console;
        for (const auto& e : k.entries) console.addLine(e);
        EXPECT_EQ(showMainMenu(console, 100), k.selection) << k.entries.front();
        EXPECT_TRUE(console.scriptEmpty()) << k.entries.front();
        EXPECT_EQ(console.text(36, 4, 9), "MAIN MENU");
    }
}

// Each test gets a fresh temporary directory, console and state. devices is given only the clock.
class MainLoopTest : public ::testing::Test {
  protected:
    // With the default empty name, startMainLoop uses the defaults.
    void start(const std::string& configName = "") {
        startMainLoop(state, console, devices, configName, dir.path());
    }
    // Runs passes until the script is used up; returns the state codes seen
    // after each pass.
    std::vector<int> runPasses(int passes) {
        std::vector<int> codes;
        for (int i = 0; i < passes; ++i) {
            runMainLoopPass(state, console, devices);
            codes.push_back(state.stateCode);
        }
        return codes;
    }
    void saveSet(const std::string& base, const std::array<ChannelConfig, 4>& channels,
                 const CommonConfig& common) {
        for (int n = 0; n < 4; ++n) ASSERT_EQ(saveChannelFile(console, channels[n], base, n), 0);
        ASSERT_EQ(saveCommonFile(console, common, base), 0);
    }

    TempDir dir;
    MemoryConsole console;
    MainLoopDevices devices{systemClock()};
    ProgramState state;
};

// Channel 1 is changed first, to show that start overwrites every channel with its defaults. The
// upper and lower limits checked here are set by start as well.
TEST_F(MainLoopTest, StartWithoutASetGivesDefaultsSilently) {
    state.channels[1].cicDecimation = 7;
    start();  // the empty script makes any key wait throw
    for (int n = 0; n < 4; ++n) EXPECT_EQ(state.channels[n], channelDefaults(n)) << n;
    EXPECT_EQ(state.common, commonDefaults());
    EXPECT_EQ(state.configName, "default");
    EXPECT_EQ(state.workingDir, dir.path());
    EXPECT_EQ(state.stateCode, 100);
    EXPECT_FALSE(state.exitFlag);
    EXPECT_EQ(state.channelUpper.cicDecimation, 65536);
    EXPECT_EQ(state.channelLower.fir1StartOffset, -255);
    EXPECT_EQ(state.commonUpper.upInputInit, 32767);
    EXPECT_EQ(state.commonLower.inputClockRate, 1000.0);
    EXPECT_EQ(console.attributeAt(40, 12), 0x1F);
    for (std::uint32_t word : state.registerImage) EXPECT_EQ(word, 0u);

    // Reading "20" in one pass draws the menu and sets the window title. With the defaults, the
    // title names LPT 1 (0x378) and the set "default".
    console.addLine("20");
    runPasses(1);
    ASSERT_FALSE(console.titles().empty());
    EXPECT_EQ(console.titles().front(), "QRV7431 Eval Board Console - LPT 1 (0x378) - default");
}

// The set is named with its .top extension, and configName keeps the name without it. The saved
// boardSelect of 5 comes back as 0. targetDevice 0 switches the title to QRX74310.
TEST_F(MainLoopTest, StartLoadsTheNamedSetWithoutItsExtension) {
    std::array<ChannelConfig, 4> channels;
    for (int n = 0; n < 4; ++n) channels[n] = channelDefaults(n);
    channels[2].cicDecimation = 40;
    CommonConfig common = commonDefaults();
    common.boardSelect = 5;
    common.targetDevice = 0;
    saveSet(dir.path("rx1"), channels, common);

    start(dir.path("rx1.top"));
    EXPECT_EQ(state.channels[2].cicDecimation, 40);
    EXPECT_EQ(state.common.targetDevice, 0);
    EXPECT_EQ(state.common.boardSelect, 0);
    EXPECT_EQ(state.configName, dir.path("rx1"));

    console.addLine("20");
    runPasses(1);
    EXPECT_EQ(console.titles().front(), "QRX74310 Eval Board Console - LPT 1 (0x378) - rx1");
}

// A name none of whose files exists is a new set: defaults under that name,
// no key waits, one note on the first main menu. With some files there the
// missing ones are still reported, each with its wait.
TEST_F(MainLoopTest, StartWithANewSetNameWaitsForNoKey) {
    // "half" has only its common file, so each of its kChannelCount missing channel files is
    // reported with a key wait; the script gives one empty line per wait. "fresh" has no files at
    // all.
    CommonConfig common = commonDefaults();
    common.targetDevice = 0;
    ASSERT_EQ(saveCommonFile(console, common, dir.path("half")), 0);
    struct Case {
        const char* name;
        int keyWaits;
        bool noted;
        std::int16_t targetDevice;
    };
    const Case cases[] = {
        {"fresh", 0, true, commonDefaults().targetDevice},
        {"half", kChannelCount, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConsole script;
        for (int i = 0; i < c.keyWaits; ++i) script.addLine("");
        // The state is reset for each case, and channel 1 is changed again to show it is
        // overwritten.
        state = ProgramState{};
        state.channels[1].cicDecimation = 7;
        startMainLoop(state, script, devices, dir.path(c.name), dir.path());
        EXPECT_TRUE(script.scriptEmpty());
        for (int n = 0; n < 4; ++n) EXPECT_EQ(state.channels[n], channelDefaults(n)) << n;
        EXPECT_EQ(state.common.targetDevice, c.targetDevice);
        EXPECT_EQ(state.configName, dir.path(c.name));
        EXPECT_FALSE(hasUnsavedChanges(state));

        script.addLine("20");
        runMainLoopPass(state, script, devices);
        // Reads the last screen row (kRows - 1), from column 1 across 79 columns.
        const std::string row = script.text(1, Console::kRows - 1, 79);
        EXPECT_EQ(row.find("New set") != std::string::npos, c.noted) << row;
        EXPECT_EQ(row.find(c.name) != std::string::npos, c.noted) << row;
        EXPECT_FALSE(std::filesystem::exists(dir.path("fresh.top")));
    }
}

// Both notes are shown, one per main menu: the new set's first.
TEST_F(MainLoopTest, StartUpNoteFollowsTheNewSetsNote) {
    // With no script, the first main menu throws at once, after showing the new set's note. After
    // Copy Channel is opened with "7" and left with "", the second menu shows the start-up note
    // instead.
    struct Case {
        std::vector<std::string> script;  // ends while a main menu waits
        const char* row;
    };
    const Case cases[] = {
        {{}, "New set with the defaults"},
        {{"7", ""}, "No display: picture.png"},  // Copy Channel, left at once
    };
    for (const Case& c : cases) {
        MemoryConsole script;
        for (const std::string& line : c.script) script.addLine(line);
        EXPECT_THROW(mainLoop(script, devices, dir.path("fresh"), "No display: picture.png"),
                     ConsoleInputEnded);
        EXPECT_EQ(script.text(1, Console::kRows - 1, static_cast<int>(std::strlen(c.row))), c.row);
    }
}

// A note the plot window gives after a command goes on the next main menu's
// status row, not before.
TEST_F(MainLoopTest, PlotWindowNoteOnTheMenuAfterTheCommand) {
    // Returns the note only on its second call, so the note appears only after Copy Channel has
    // run.
    struct NotingPlot : MemoryPlotSurface {
        int calls = 0;
        std::string takeShownNote() override {
            return ++calls == 2 ? "No display: picture.png" : std::string();
        }
    } plot;
    devices.plot = &plot;
    const std::string note = "No display: picture.png";
    MemoryConsole script;
    std::vector<std::string> rows;
    // Each record runs when the script reaches it, just before the next line is read, so it takes
    // the status row of the screen then shown.
    auto record = [&] {
        rows.push_back(script.text(1, Console::kRows - 1, static_cast<int>(note.size())));
    };
    // The main menu, Copy Channel (the command after which the note comes),
    // the main menu again.
    script.addAction(record).addLine("7").addAction(record).addLine("");
    script.addAction(record).addLine("20");
    EXPECT_EQ(mainLoop(script, devices, ""), 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0], note);
    EXPECT_EQ(rows[2], note);
}

// "5" opens the Channel 2 menu (105), and "3" goes to 5003. The next "0" leads back to 105 rather
// than straight to the main menu, and the last "0" returns to 100.
TEST_F(MainLoopTest, ChannelMenusLeadBackToTheirChannel) {
    start();
    console.addLines({"5", "3", "0", "0", "20"});
    EXPECT_EQ(runPasses(5), (std::vector<int>{105, 5003, 105, 100, 120}));
    EXPECT_TRUE(state.exitFlag);
}

// Exiting leaves kRows empty lines, so the screen is cleared.
TEST_F(MainLoopTest, ExitClearsTheScreenAndReturnsZero) {
    console.addLine("20");
    EXPECT_EQ(mainLoop(console, devices, ""), 0);
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_EQ(console.dump(), std::string(Console::kRows, '\n'));
}

// 118 has no menu entry (18 is refused at the menu), so the pass shows the main menu. "9" then
// gives 109, and the cancelled chooser returns to 100 after exactly one file request.
TEST_F(MainLoopTest, CodesWithoutARowShowTheMainMenu) {
    start();
    state.stateCode = 118;
    console.addLine("9");
    console.addFileCancel();
    EXPECT_EQ(runPasses(2), (std::vector<int>{109, 100}));
    EXPECT_EQ(console.fileRequests().size(), 1u);
}

class CopyChannelTest : public MainLoopTest {
  protected:
    // Channel 1 gets values unlike the defaults, so a copy of it is visible.
    void SetUp() override {
        start();
        state.channels[1].fir1CoefFile = "COEF/LP1";
        state.channels[1].filterProgramFile = "PROGS/P.PRG";
        state.channels[1].cicDecimation = 12;
        state.channels[1].routeOut1 = {0, 1, 0, 1};
    }
};

// Copies channel 1 to channel 3. Channel 0 stays at its defaults. The prompts and the echoed
// entries are checked at their screen cells.
TEST_F(CopyChannelTest, CopiesTheWholeRecord) {
    console.addLines({"1", "3"});
    copyChannelConfig(state, console);
    EXPECT_EQ(state.channels[3], state.channels[1]);
    EXPECT_EQ(state.channels[3].fir1CoefFile, "COEF/LP1");
    EXPECT_EQ(state.channels[0], channelDefaults(0));
    EXPECT_EQ(state.stateCode, 100);
    EXPECT_EQ(console.text(15, 6, 13), "Channel A = 0");
    EXPECT_EQ(console.text(15, 9, 13), "Channel D = 3");
    EXPECT_EQ(console.text(15, 12, 20), "Copy From Channel:  ");
    EXPECT_EQ(console.text(38, 12, 1), "1");
    EXPECT_EQ(console.text(15, 14, 18), "Copy To Channel:  ");
    EXPECT_EQ(console.text(38, 14, 1), "3");
}

// Cases: a source out of range, negative, not a number or empty; then a valid source with a target
// of 4 or "no". Each cancels without changing any channel, reads its whole script, and returns
// from 107 to 100.
TEST_F(CopyChannelTest, InvalidChannelNumbersCancel) {
    const std::vector<std::vector<std::string>> scripts = {{"5"}, {"-1"},     {"x"},
                                                           {""},  {"1", "4"}, {"1", "no"}};
    const auto before = state.channels;
    for (const auto& script : scripts) {
        MemoryConsole console;
        for (const auto& line : script) console.addLine(line);
        state.stateCode = 107;
        copyChannelConfig(state, console);
        EXPECT_TRUE(console.scriptEmpty()) << script.front();
        EXPECT_EQ(state.channels, before) << script.front();
        EXPECT_EQ(state.stateCode, 100);
    }
}

class LoadSaveTest : public MainLoopTest {
  protected:
    void SetUp() override { start(); }
};

// The chooser opens on default.top in the start-up directory, for loading. Cancelling keeps the
// name, the channels and code 100.
TEST_F(LoadSaveTest, LoadOpensTheChooserOnDefaultInTheStartUpDirectory) {
    console.addFileCancel();
    const auto before = state.channels;
    loadConfigurationSet(state, console);
    ASSERT_EQ(console.fileRequests().size(), 1u);
    EXPECT_EQ(console.fileRequests()[0].initialPath, dir.path("default.top"));
    EXPECT_EQ(console.fileRequests()[0].kind, FileKind::ConfigurationFiles);
    EXPECT_FALSE(console.fileRequests()[0].forSaving);
    EXPECT_EQ(state.configName, "default");
    EXPECT_EQ(state.channels, before);
    EXPECT_EQ(state.stateCode, 100);
}

// A file named with upper-case .TOP still loads, and the name is kept without its extension.
TEST_F(LoadSaveTest, LoadReadsTheChosenSetIncludingOneMadeOnTheDesktop) {
    std::array<ChannelConfig, 4> channels;
    for (int n = 0; n < 4; ++n) channels[n] = channelDefaults(n);
    channels[0].fir1CoefFile = "COEF/LP1";
    channels[3].cicDecimation = 99;
    CommonConfig common = commonDefaults();
    common.polyphaseMode = 3;
    std::filesystem::create_directory(dir.path("SETS"));
    saveSet(dir.path("SETS/RX1"), channels, common);
    std::filesystem::rename(dir.path("SETS/RX1.top"), dir.path("SETS/RX1.TOP"));

    state.channels[1].cicDecimation = 3;  // replaced by the file's value
    console.addFileChoice(dir.path("SETS/RX1.TOP"));
    loadConfigurationSet(state, console);
    EXPECT_EQ(state.configName, dir.path("SETS/RX1"));
    EXPECT_EQ(state.channels, channels);
    EXPECT_EQ(state.common, common);
    EXPECT_TRUE(console.scriptEmpty());

    // The next load starts from the loaded set.
    console.addFileCancel();
    loadConfigurationSet(state, console);
    EXPECT_EQ(console.fileRequests().back().initialPath, dir.path("SETS/RX1.top"));
}

// With part.1 and part.top removed, one key is pressed for each of the two missing-file messages.
// Channel 1 and the common record take their defaults, even though the state held other values,
// while channel 2 still loads its 50.
TEST_F(LoadSaveTest, MissingFilesOfASetGiveDefaultsAndTheOthersStillLoad) {
    std::array<ChannelConfig, 4> channels;
    for (int n = 0; n < 4; ++n) channels[n] = channelDefaults(n);
    channels[2].cicDecimation = 50;
    saveSet(dir.path("part"), channels, commonDefaults());
    std::filesystem::remove(dir.path("part.1"));
    std::filesystem::remove(dir.path("part.top"));
    state.channels[1].cicDecimation = 3;
    state.common.targetDevice = 0;

    console.addFileChoice(dir.path("part.top"));
    console.addKey('a');
    console.addKey('b');
    loadConfigurationSet(state, console);
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_EQ(state.channels[1], channelDefaults(1));
    EXPECT_EQ(state.channels[2].cicDecimation, 50);
    EXPECT_EQ(state.common, commonDefaults());
}

// Saving opens on the bare name "default.top", with no directory. The boardSelect of 6 is stored
// as 0 after the save. Loading into a fresh ProgramState then gives back every saved record.
TEST_F(LoadSaveTest, SaveWritesTheFiveFilesNamedFromTheChosenPath) {
    state.channels[3].fir2CoefFile = "COEF/BP";
    state.common.boardSelect = 6;
    console.addFileChoice(dir.path("out.top"));
    saveConfigurationSet(state, console);
    ASSERT_EQ(console.fileRequests().size(), 1u);
    EXPECT_EQ(console.fileRequests()[0].initialPath, "default.top");
    EXPECT_TRUE(console.fileRequests()[0].forSaving);
    EXPECT_EQ(state.configName, dir.path("out"));
    EXPECT_EQ(state.common.boardSelect, 0);

    ProgramState loaded;
    console.addFileChoice(dir.path("out.top"));
    loadConfigurationSet(loaded, console);
    EXPECT_EQ(loaded.channels[3].fir2CoefFile, "COEF/BP");
    for (int n = 0; n < 4; ++n) EXPECT_EQ(loaded.channels[n], state.channels[n]) << n;
    EXPECT_EQ(loaded.common, state.common);
}

// The register value files of Compute are named from the set just saved;
// a relative set name is taken in the start-up directory even when a command
// in between changed the current directory.
TEST_F(LoadSaveTest, ComputeAfterSaveNamesTheRegisterFilesFromTheSavedSet) {
    // The current directory is the temporary one while "sets/rx2.top" is chosen, so the relative
    // name lands there.
    std::filesystem::create_directory(dir.path("sets"));
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    console.addLines({"9"});
    console.addFileChoice("sets/rx2.top");
    std::vector<int> codes = runPasses(2);
    // Moving to "/" before Compute shows that the register files still go beside the saved set.
    std::filesystem::current_path("/");
    console.addLines({"10"});
    for (int code : runPasses(2)) codes.push_back(code);
    std::filesystem::current_path(cwd);

    // Each command takes one pass after its menu pass and returns to 100.
    EXPECT_EQ(codes, (std::vector<int>{109, 100, 110, 100}));
    for (const char* ext : {".0", ".top", ".r0", ".r1", ".r2", ".r3", ".rtp", ".sta"})
        EXPECT_TRUE(std::filesystem::exists(dir.path(std::string("sets/rx2") + ext))) << ext;
}

// What Save, Compute and Batch wrote is confirmed on the next main menu's
// status row (row 24), once.
TEST_F(LoadSaveTest, SaveComputeAndBatchConfirmWhatTheyWroteOnTheStatusRow) {
    // The nine passes read 9, save, 10, compute, 14, batch, 7, a cancelled Copy Channel, then 20.
    // Rows are taken after the five menu passes, where the code is not 100. Each row is what that
    // menu showed: nothing at first, then one note for each of the three commands, then nothing
    // after Copy Channel.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string set = dir.path("rx3");
    console.addLines({"9"});
    console.addFileChoice(set + ".top");
    console.addLines({"10", "14", "7", "", "20"});  // Copy Channel, cancelled, writes nothing
    std::vector<std::string> statusRows;
    for (int pass = 0; pass < 9; ++pass) {
        runPasses(1);
        if (state.stateCode != 100) statusRows.push_back(console.rowText(24));
    }
    std::filesystem::current_path(cwd);

    // Drops trailing spaces. For a row of spaces only, find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the whole row is erased.
    auto trimmed = [](std::string row) {
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    };
    ASSERT_EQ(statusRows.size(), 5u);
    EXPECT_EQ(trimmed(statusRows[0]), "");
    EXPECT_EQ(trimmed(statusRows[1]), "Saved " + set + ".top and .0 to .3");
    EXPECT_EQ(trimmed(statusRows[2]), "Computed " + set + ".r0 to .r3, .rtp and .sta");
    EXPECT_EQ(trimmed(statusRows[3]), "Wrote " + set + ".bat");
    EXPECT_EQ(trimmed(statusRows[4]), "");  // shown once only
    EXPECT_TRUE(state.exitFlag);
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_TRUE(std::filesystem::exists(set + ".bat"));
}

// A status text of 90 characters is cut to the 79 columns of row 24. With no text given, the row
// stays blank.
TEST(MainMenuTest, StatusRowBelowTheSelection) {
    MemoryConsole console;
    console.addLine("3");
    showMainMenu(console, 100, std::string(90, 'x'));
    EXPECT_EQ(console.rowText(24), std::string(79, 'x'));
    MemoryConsole plain;
    plain.addLine("3");
    showMainMenu(plain, 100);
    EXPECT_EQ(plain.rowText(24), "");
}

// A cancelled save keeps the name "default" and writes no file.
TEST_F(LoadSaveTest, CancelledSaveWritesNothing) {
    console.addFileCancel();
    saveConfigurationSet(state, console);
    EXPECT_EQ(state.configName, "default");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(state.stateCode, 100);
}

// An empty choice in either chooser changes neither the name nor the directory.
TEST_F(LoadSaveTest, EmptyChoiceChangesNothing) {
    console.addFileChoice("");
    saveConfigurationSet(state, console);
    console.addFileChoice("");
    loadConfigurationSet(state, console);
    EXPECT_EQ(state.configName, "default");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qrx
