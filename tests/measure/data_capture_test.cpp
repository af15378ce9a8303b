/*
 * Tests the data capture menu, the capture routine and the frequency sweep. The tests drive them
 * through scripted console lines, with the board side being either a ScriptedBoard that records
 * register and chip writes, or a simulated chip in CaptureOnSimTest. Each fixture builds the
 * console, clock and port providers before the BoardAccess that takes them. Results are checked on
 * the screen text, on the writes the board saw, and on the data.imp and sweep.imp files, which
 * start with seven lines beginning with "%".
 */
#include "measure/data_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "board/board_access.h"
#include "scripted_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "sim_board_fixture.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

// A file that cannot be opened gives an empty vector, so a missing data.imp shows up as a size
// mismatch rather than an exception.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Checks only the shape of the date line, so the test does not depend on the clock.
bool isDateLine(const std::string& line) {
    return std::regex_match(line, std::regex(R"(% date: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)"));
}

// A field that sscanf cannot parse stays 0, so a header line compares as the pair (0, 0).
std::pair<double, double> numbers(const std::string& line) {
    double a = 0, b = 0;
    std::sscanf(line.c_str(), "%lf %lf", &a, &b);
    return {a, b};
}

// Keeps everything written, so texts of screens that are cleared afterwards
// can still be checked.
class RecordingConsole : public MemoryConsole {
  public:
    // Accumulates across runMenu calls until a test clears it, which keeps output from every visit
    // in the same test.
    std::string log;
    void write(std::string_view text) override {
        log += text;
        MemoryConsole::write(text);
    }
};

// Every runMenu call in a test shares one board, console and sweep, so state left by one visit
// (registers, bytes per sample, the kept input word) carries into the next.
class CaptureMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = test::freshDirectory("capture");
        setCommonDefaults(common);
        fillCommonLowerLimits(lower);
        fillCommonUpperLimits(upper);
        // Port 888 is one of the two ports the capture cases use; 0 is the other. Both providers
        // wrap the same ScriptedBoard, so either path records into it.
        common.boardPort = 888;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Runs the menu on the scripted lines, then leaves it with 0.
    void runMenu(std::initializer_list<std::string> lines) {
        console.addLines(lines);
        // Without the trailing 0 the menu would hit the end of the script and throw
        // ConsoleInputEnded, as MenuScreenShowsSettings relies on.
        console.addLine("0");
        CaptureContext context{console, access, directory};
        dataCaptureMenu(context, common.boardPort, 0, common, lower, upper, sweep);
    }
    std::vector<std::string> dataLines() { return fileLines(directory / "data.imp"); }

    test::StepClock clock;
    RecordingConsole console;
    test::ScriptedBoard board;
    sim::TransportFaults faults;
    sim::SimPortIoProvider ports{board, faults};
    sim::SimUsbDeviceProvider usb{board, faults, clock};
    // Declared after console, clock, ports and usb, because members are built in declaration order
    // and access takes references to them.
    BoardAccess access{console, clock, ports, usb};
    CommonConfig common;
    CommonLimits lower;
    CommonLimits upper;
    std::optional<SweepSettings> sweep;
    std::filesystem::path directory;
};

TEST_F(CaptureMenuTest, MenuScreenShowsSettings) {
    // Stored as bytes, the 4 appears on the screen as 32 bits.
    common.captureBytesPerSample = 4;
    common.polyphaseMode = 5;
    CaptureContext context{console, access, directory};
    // The script ends at the selection prompt, with the menu on the screen.
    EXPECT_THROW(dataCaptureMenu(context, common.boardPort, 0, common, lower, upper, sweep),
                 ConsoleInputEnded);
    EXPECT_EQ(console.text(36, 4, 12), "DATA CAPTURE");
    EXPECT_EQ(console.rowText(6).substr(13), " (1)  Write Value to Input Reg and Capture Data");
    EXPECT_EQ(console.rowText(9).substr(13),
              " (4)  Bits captured per sample (8, 16, 24, or 32): 32");
    EXPECT_EQ(console.rowText(10).substr(13),
              " (5)  Polyphase mode: channels 3, 2 & 1 mux'd on output D");
    EXPECT_EQ(console.text(14, 21, 18), " ENTER SELECTION: ");
    // The menu fills an empty sweep with defaults: input word 0x4000, sample rate equal to the
    // input clock, and a stop at a quarter of it.
    ASSERT_TRUE(sweep.has_value());
    EXPECT_EQ(sweep->upInputWord, 0x4000);
    EXPECT_EQ(sweep->sampleRate, common.inputClockRate);
    EXPECT_EQ(sweep->stopFrequency, common.inputClockRate * 0.25);
}

// One capture run: the T and K entries, the expected board registers 2 and 3, and the number of
// data lines after the seven-line header.
struct CaptureCase {
    std::string name;
    std::int16_t port;
    std::string total;
    std::string outputs;
    std::uint16_t reg2;
    std::uint16_t reg3;
    std::size_t dataLines;
    std::string header;
};

TEST_F(CaptureMenuTest, CaptureSetUpAndFileLength) {
    // The file keeps only whole groups of K outputs. For example, 1000 samples on 3 outputs give
    // 333 groups, or 999 lines. K is clamped to 1..4, so 9 becomes 4 (9 samples give 8 lines), and
    // 0 or -2 become 1.
    const std::vector<CaptureCase> cases = {
        {"T1000K3", 888, "1000", "3", 999, 0x1C20, 999,
         "% capture mode: channels D, C and B, 24 bits per sample"},
        {"T87381K1", 0, "87381", "1", 21844, 0x0421, 87381,
         "% capture mode: channel D, 24 bits per sample"},
        {"K9is4", 888, "9", "9", 8, 0x3C20, 8,
         "% capture mode: channels D, C, B and A, 24 bits per sample"},
        {"K0is1", 888, "3", "0", 2, 0x0420, 3, "% capture mode: channel D, 24 bits per sample"},
        {"KMinus2is1", 888, "3", "-2", 2, 0x0420, 3,
         "% capture mode: channel D, 24 bits per sample"},
        {"K2", 888, "7", "2", 6, 0x0C20, 6, "% capture mode: channels D and C, 24 bits per sample"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common.boardPort = c.port;
        // Cleared per case so writesTo(1) counts only this run's control writes.
        board.registerWrites.clear();
        runMenu({"2", c.total, c.outputs});
        EXPECT_EQ(board.regs[2], c.reg2);
        EXPECT_EQ(board.regs[3], c.reg3);
        auto lines = dataLines();
        ASSERT_EQ(lines.size(), 7 + c.dataLines);
        EXPECT_EQ(lines[0], c.header);
        EXPECT_TRUE(isDateLine(lines[1])) << lines[1];
        for (int i = 2; i < 7; ++i) EXPECT_EQ(lines[i], "% comment");
        // Arm from a known state, then read-out.
        auto control = board.writesTo(1);
        // Exactly three writes to register 1 per capture: the values 0, 1 and 2, in that order.
        ASSERT_EQ(control.size(), 3u);
        EXPECT_EQ(control[0].second, 0);
        EXPECT_EQ(control[1].second, 1);
        EXPECT_EQ(control[2].second, 2);
    }
}

TEST_F(CaptureMenuTest, GroupsAreWrittenDFirstWithSignedWords) {
    // One group of D, C, B at 3 bytes: byte 0 of D, C, B, then byte 1 ...
    board.captureWords = {0x0100, 0x0101, 0x02FF, 0x0103, 0x0104, 0x0205, 0x0106, 0x0107, 0x0208};
    runMenu({"2", "3", "3"});
    auto lines = dataLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7], "      198144     16843008");                       // D
    EXPECT_EQ(numbers(lines[8]), std::make_pair(17041152.0, 16843008.0));   // C
    // B's low bytes FF, 05 and 08 form 0xFF050800, read as signed: -16447488.
    EXPECT_EQ(numbers(lines[9]), std::make_pair(-16447488.0, 33686016.0));  // B
}

TEST_F(CaptureMenuTest, ItemOneWritesTheInputRegisterAndKeepsTheWord) {
    runMenu({"1", "0x1234", "2", "1"});
    ASSERT_TRUE(board.chip.count(0xF807));
    EXPECT_EQ(board.chip[0xF807], 0x1234u);
    EXPECT_EQ(sweep->upInputWord, 0x1234);
    // Clearing the chip map shows that a later capture does not rewrite 0xF807 by itself.
    board.chip.clear();
    runMenu({"2", "2", "1"});
    EXPECT_FALSE(board.chip.count(0xF807));
}

TEST_F(CaptureMenuTest, EmptyEntriesGoBackWithoutTouchingTheBoard) {
    // Each script abandons a prompt with an empty or unreadable entry. The menu then returns to
    // the selection, which the appended 0 leaves, so no register is written and no file appears.
    for (auto script : std::vector<std::vector<std::string>>{
             {"1", ""}, {"2", ""}, {"2", "10", ""}, {"2", "x"}, {"2", "10", "y"}}) {
        board.registerWrites.clear();
        for (const auto& line : script) console.addLine(line);
        console.addLine("0");
        CaptureContext context{console, access, directory};
        dataCaptureMenu(context, common.boardPort, 0, common, lower, upper, sweep);
        EXPECT_TRUE(board.registerWrites.empty()) << script.size();
        EXPECT_FALSE(std::filesystem::exists(directory / "data.imp"));
    }
}

TEST_F(CaptureMenuTest, SelectionThatIsNotANumberStartsNothing) {
    // A capture, then Enter alone and "x" at the selection: no second
    // capture (it would write data.imp again).
    runMenu({"2", "4", "2", "", "x"});
    // Three control writes mean exactly one capture ran.
    EXPECT_EQ(board.writesTo(1).size(), 3u);
    EXPECT_TRUE(console.scriptEmpty());
}

TEST_F(CaptureMenuTest, UnconvertibleEntryAtAPromptKeepsThePreviousOneInTheSameVisit) {
    // "x" keeps T = 4 and "?" keeps K = 2.
    runMenu({"2", "4", "2", "2", "x", "?"});
    EXPECT_EQ(board.writesTo(1).size(), 6u);
    EXPECT_EQ(dataLines().size(), 7u + 4u);
    EXPECT_EQ(board.regs[3], 0x0C20);
}

TEST_F(CaptureMenuTest, SyncAbsentEndsWithoutAFile) {
    board.syncPresent = false;
    runMenu({"2", "10", "1"});
    // One box and no file: the capture stops before any data is written.
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "SYNCD not present");
    EXPECT_FALSE(std::filesystem::exists(directory / "data.imp"));
}

TEST_F(CaptureMenuTest, CaptureThatDoesNotFillWritesNoFile) {
    board.captureFills = false;
    runMenu({"2", "10", "2"});
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "Capture data not present");
    EXPECT_EQ(console.messageBoxes()[0].text,
              "Samples did not arrive on outputs SD1D, SD1C.\n"
              "Verify device configuration and try again.");
    EXPECT_FALSE(std::filesystem::exists(directory / "data.imp"));
    // Nothing that was never captured is read.
    EXPECT_TRUE(board.writesTo(1).size() == 2u && board.captureWords.empty());
}

TEST_F(CaptureMenuTest, GroupsTheBoardDoesNotCaptureAreNotRead) {
    struct Case {
        std::string name;
        std::string total;
        std::string outputs;
        int bytes;
        std::size_t dataLines;
        // When true, the console must report that fewer groups than asked for were captured.
        bool cut;  // the console says fewer were captured
    };
    const std::vector<Case> cases = {
        // 2^18 words of memory hold 65536 samples of 4 bytes.
        {"MemoryFullAt4Bytes", "87381", "1", 4, 65536, true},
        {"MemoryFullFourOutputs", "87381", "4", 4, 4 * 16384, true},
        // The length field has 20 bits: 2^20 + 10 asks the board for 10.
        {"LengthBeyond20Bits", "1048586", "1", 3, 10, true},
        {"AllFit", "87381", "1", 3, 87381, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common.captureBytesPerSample = static_cast<std::int16_t>(c.bytes);
        // Cleared per case so the message search sees only this run.
        console.log.clear();
        runMenu({"2", c.total, c.outputs});
        EXPECT_EQ(dataLines().size(), 7 + c.dataLines);
        EXPECT_EQ(console.log.find("sample groups asked for are captured") != std::string::npos,
                  c.cut);
    }
}

TEST_F(CaptureMenuTest, UnwritableDataFileIsReported) {
    // A directory where data.imp should go makes the open fail without touching the board logic.
    std::filesystem::create_directories(directory / "data.imp");
    console.addLines({"2", "10", "1", ""});  // the last line answers the key wait
    console.addLine("0");
    CaptureContext context{console, access, directory};
    dataCaptureMenu(context, common.boardPort, 0, common, lower, upper, sweep);
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_NE(console.log.find("COULD NOT OPEN DATA FILE \nPRESS A KEY\n"), std::string::npos);
    // The failed open leaves the directory in place rather than replacing it.
    EXPECT_TRUE(std::filesystem::is_directory(directory / "data.imp"));
}

TEST_F(CaptureMenuTest, BitsPerSampleAcceptsOnlyWholeBytes) {
    struct Case {
        std::string entry;
        int bytes;
    };
    for (auto c :
         std::vector<Case>{{"12", 3}, {"32", 4}, {"8", 1}, {"", 1}, {"0x10", 2}, {"24", 3}}) {
        runMenu({"4", c.entry});
        EXPECT_EQ(common.captureBytesPerSample, c.bytes) << c.entry;
    }
    console.log.clear();
    runMenu({"4", "32"});
    // The menu screen shows the stored byte count back in bits.
    EXPECT_NE(console.log.find(" (4)  Bits captured per sample (8, 16, 24, or 32): 32"),
              std::string::npos);
}

TEST_F(CaptureMenuTest, PolyphaseModeIsClampedToItsBounds) {
    // Out-of-range entries are clamped to the nearest bound (9 to 6, -1 to 0), while 2 is kept as
    // entered.
    runMenu({"5", "9"});
    EXPECT_EQ(common.polyphaseMode, 6);
    runMenu({"5", "2"});
    EXPECT_EQ(common.polyphaseMode, 2);
    runMenu({"5", "-1"});
    EXPECT_EQ(common.polyphaseMode, 0);
}

// A console on which a key arrives after a number of polls.
class KeyAfterPolls : public MemoryConsole {
  public:
    // Large enough that no sweep in these tests reaches it, so by default a key never arrives.
    int pollsBeforeKey = 1 << 30;
    int polls = 0;
    // Counts every poll, so pollsBeforeKey = 2 reports a key on the third poll. The key itself is
    // never queued or consumed.
    bool keyAvailable() override { return ++polls > pollsBeforeKey; }
};

class SweepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = test::freshDirectory("sweep");
        setCommonDefaults(common);
        common.boardPort = 888;
        // 0 to 30000 Hz in 10000 Hz steps gives 4 steps, hence 4 data lines after the 7 header
        // lines.
        settings.sampleRate = 65e6;
        settings.startFrequency = 0;
        settings.stopFrequency = 30000;
        settings.stepSize = 10000;
        settings.dwellTimeMs = 2;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    int sweepOnce() {
        CaptureContext context{console, access, directory};
        return runFrequencySweep(context, common.boardPort, 0, common, settings);
    }
    std::vector<std::string> sweepLines() { return fileLines(directory / "sweep.imp"); }

    test::StepClock clock;
    KeyAfterPolls console;
    test::ScriptedBoard board;
    sim::TransportFaults faults;
    sim::SimPortIoProvider ports{board, faults};
    sim::SimUsbDeviceProvider usb{board, faults, clock};
    BoardAccess access{console, clock, ports, usb};
    CommonConfig common;
    SweepSettings settings;
    std::filesystem::path directory;
};

TEST_F(SweepTest, ChipSetUpAndMagnitudeReadsPerModel) {
    struct Case {
        int device;
        std::vector<std::uint16_t> setUpAddresses;
        int readsPerStep;
    };
    const std::vector<Case> cases = {
        {0, {0xF807, 0xF000, 0xF820, 0xF821, 0xF011, 0xF010}, 2},
        {1, {0xF807, 0xF000, 0xF820, 0xF821, 0xF822, 0xF823, 0xF011, 0xF010}, 4},
    };
    for (const auto& c : cases) {
        common.targetDevice = static_cast<std::int16_t>(c.device);
        board.chipWrites.clear();
        board.magnitudeReads = 0;
        board.magnitudes.clear();
        // 2^28 as the magnitude word: high half 0x1000, low half 0.
        for (int step = 0; step < 4; ++step) {
            // Device 1 is read four words per step and only the second and fourth form the
            // magnitude, so the 0x7777 words must not change the level.
            if (c.device == 1)
                board.magnitudes.insert(board.magnitudes.end(), {0x7777, 0x1000, 0x7777, 0});
            else
                board.magnitudes.insert(board.magnitudes.end(), {0x1000, 0});
        }
        ASSERT_EQ(sweepOnce(), 0);
        EXPECT_EQ(board.magnitudeReads, 4 * c.readsPerStep);
        std::vector<std::uint16_t> setUp;
        // Only the leading set-up writes are compared; step writes follow them.
        for (std::size_t i = 0; i < c.setUpAddresses.size(); ++i)
            setUp.push_back(board.chipWrites[i].first);
        EXPECT_EQ(setUp, c.setUpAddresses);
        EXPECT_EQ(board.chipWrites[0].second, 0x4000u);
        EXPECT_EQ(board.chipWrites[1].second, 0x9100u);

        auto lines = sweepLines();
        ASSERT_EQ(lines.size(), 11u);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[i][0], '%') << lines[i];
        for (int step = 0; step < 4; ++step) {
            auto [f, level] = numbers(lines[7 + step]);
            EXPECT_EQ(f, 10000.0 * step);
            // Every step reads the same 2^28 magnitude, so every line carries the same level.
            EXPECT_NEAR(level, 20 * std::log10(268435456 * 2.2621938220881696e-09 + 1e-8), 1e-8);
        }
        char expected[64];
        // The data lines use the %12.10lg format for both frequency and level.
        std::snprintf(expected, sizeof expected, "%12.10lg %12.10lg", 10000.0,
                      20 * std::log10(268435456 * 2.2621938220881696e-09 + 1e-8));
        EXPECT_EQ(lines[8], expected);
    }
}

TEST_F(SweepTest, StepWritesTuneEveryChannelThenStopTheInput) {
    common.targetDevice = 1;
    settings.startFrequency = 10000;
    settings.stopFrequency = 10000;
    ASSERT_EQ(sweepOnce(), 0);
    // With device 1 there are eight set-up writes, so indexes 8 to 11 are the one step's writes.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> step(board.chipWrites.begin() + 8,
                                                              board.chipWrites.begin() + 12);
    // Rounded fraction of the sample rate in 2^32: 10000 / 65e6 * 2^32 is about 660764.2, giving
    // 660764.
    std::uint32_t word = static_cast<std::uint32_t>(std::floor(10000 / 65e6 * 4294967296.0 + 0.5));
    EXPECT_EQ(step, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                        {0xF005, word}, {0xF006, 0}, {0xF000, 0x9000}, {0xF000, 0x9800}}));
}

TEST_F(SweepTest, EndsByRangeOrByAKeyLeftUnread) {
    struct Case {
        std::string name;
        double start, stop, step;
        int pollsBeforeKey;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"StartAboveStop", 40000, 30000, 10000, 1 << 30, 0},
        {"StepZeroUntilKey", 5000, 30000, 0, 2, 3},
        {"KeyAfterFirstLine", 0, 30000, 10000, 0, 1},
        {"SingleStep", 20000, 20000, 10000, 1 << 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.startFrequency = c.start;
        settings.stopFrequency = c.stop;
        settings.stepSize = c.step;
        console.polls = 0;
        console.pollsBeforeKey = c.pollsBeforeKey;
        ASSERT_EQ(sweepOnce(), 0);
        auto lines = sweepLines();
        ASSERT_EQ(lines.size(), 7 + c.lines);
        for (std::size_t i = 7; i < lines.size(); ++i)
            EXPECT_EQ(numbers(lines[i]).first, c.step == 0 ? c.start : c.start + c.step * (i - 7));
    }
    // The sweep only polls for the key; it never reads a line from the script.
    EXPECT_TRUE(console.linesRead().empty());
}

TEST_F(SweepTest, DwellLongerThanOneSleepIsWaitedInFull) {
    settings.stopFrequency = 0;
    settings.dwellTimeMs = 70000.9;
    std::int64_t before = clock.micros;
    ASSERT_EQ(sweepOnce(), 0);
    // The fractional 0.9 ms is rounded up to 70001 ms in total, and the wait stays under 71000 ms.
    EXPECT_GE(clock.micros - before, 70001LL * 1000);
    EXPECT_LT(clock.micros - before, 71000LL * 1000);
}

TEST(SweepNumbers, NcoWordAndLevel) {
    EXPECT_EQ(sweepNcoWord(0, 65e6), 0u);
    // A quarter of the sample rate is 2^30.
    EXPECT_EQ(sweepNcoWord(16.25e6, 65e6), 0x40000000u);
    EXPECT_EQ(sweepNcoWord(65e6, 65e6), 0u);  // 2^32 keeps its low 32 bits
    // A zero sample rate gives 0.
    EXPECT_EQ(sweepNcoWord(1000, 0), 0u);
    // The -160 dB floor follows from the 1e-8 added before the log: 20 * log10(1e-8).
    EXPECT_NEAR(sweepLevelDb(0), -160.0, 1e-9);
    EXPECT_NEAR(sweepLevelDb(442048772), 0.0, 1e-6);  // 1.64676 * 2^28
}

TEST_F(SweepTest, PromptsShowAndEditTheSettings) {
    // The first entry sets the input word, the empty one keeps the 65e6 sample rate, and the rest
    // set start, stop, step and dwell. Start 100, stop 200 and step 50 give three lines.
    console.addLines({"0x2000", "", "100", "200", "50", "1"});
    CaptureContext context{console, access, directory};
    frequencySweep(context, common.boardPort, 0, common, settings);
    EXPECT_EQ(console.rowText(3).substr(4),
              "All channel NCOs will be swept.  Magnitude measurements will be made");
    EXPECT_EQ(console.text(5, 6, 41), "uP Input Word (0x8000 to 0x7FFF):  0x4000");
    EXPECT_EQ(console.text(5, 9, 19), "Sample Rate:  6.5e+");
    EXPECT_EQ(settings.upInputWord, 0x2000);
    EXPECT_EQ(settings.sampleRate, 65e6);
    EXPECT_EQ(settings.startFrequency, 100);
    EXPECT_EQ(settings.stopFrequency, 200);
    EXPECT_EQ(settings.stepSize, 50);
    EXPECT_EQ(settings.dwellTimeMs, 1);
    EXPECT_EQ(sweepLines().size(), 7u + 3u);
}

TEST_F(SweepTest, AfterTheSweepTheOperatorIsToldToProgramTheBoardAgain) {
    console.setMessageBoxesWait(true);
    // Six empty entries keep every setting, and the seventh answers the message box after the
    // sweep.
    console.addLines({"", "", "", "", "", "", ""});  // six prompts kept, the box acknowledged
    CaptureContext context{console, access, directory};
    frequencySweep(context, common.boardPort, 0, common, settings);
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_NE(console.messageBoxes()[0].text.find("Program the board again"), std::string::npos);
    EXPECT_TRUE(console.scriptEmpty());
}

// Against the simulated chip: what the datasheet predicts for the defaults.
class CaptureOnSimTest : public test::SimBoardFixture {};

TEST_F(CaptureOnSimTest, DefaultChainWithNcoAtZeroGivesTheDcWord) {
    // The same capture is checked through both port paths of the simulated board.
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        SCOPED_TRACE(port);
        programDefaults(1, port, [](CommonConfig&, auto& ch) { ch[3].ncoCenterFrequency = 0; });
        CaptureContext context{console, *access, directory};
        CaptureRequest request;
        request.totalSamples = 100;
        request.outputCount = 1;
        // The second capture follows one that was armed and never read out
        // (as after "SYNCD not present"): the arm bit is still set.
        for (bool leftArmed : {false, true}) {
            SCOPED_TRACE(leftArmed);
            if (leftArmed) {
                // These register writes arm a 10-sample capture and leave it unread.
                access->writeBoardRegister(port, 0, 2, 9);
                access->writeBoardRegister(port, 0, 1, 0);
                access->writeBoardRegister(port, 0, 1, 1);
                clock.sleepMs(1);
                access->readBoardRegister(port, 0, 1);  // its 10 samples are in by now
            }
            ASSERT_EQ(captureToFile(context, common.boardPort, 0, common, request), 0)
                << console.dump();
            auto lines = fileLines(directory / "data.imp");
            // 100 samples on one output give 100 data lines after the 7 header lines.
            ASSERT_EQ(lines.size(), 107u);
            for (std::size_t i = 7; i < lines.size(); ++i)
                EXPECT_EQ(numbers(lines[i]), std::make_pair(777586688.0, 0.0)) << i;
        }
    }
}

TEST_F(CaptureOnSimTest, HeadersNameTheSetTheDateAndTheRates) {
    programDefaults(1, 888);
    // When a set path and channel settings are in the context, the header gains the set name and
    // the per-output sample rates in place of two comment lines.
    CaptureContext context{console, *access, directory, {}, "/work/sets/rx-test", &channels};
    CaptureRequest request;
    request.totalSamples = 8;
    request.outputCount = 2;
    ASSERT_EQ(captureToFile(context, common.boardPort, 0, common, request), 0) << console.dump();
    auto lines = fileLines(directory / "data.imp");
    ASSERT_EQ(lines.size(), 7u + 8u);
    EXPECT_EQ(lines[0], "% capture mode: channels D and C, 24 bits per sample");
    EXPECT_EQ(lines[1], "% set: /work/sets/rx-test");
    EXPECT_TRUE(isDateLine(lines[2])) << lines[2];
    // The defaults decimate 65 MHz by 60 on every channel.
    EXPECT_EQ(lines[3], "% sample rate: D 1083333.333 Hz, C 1083333.333 Hz");
    for (int i = 4; i < 7; ++i) EXPECT_EQ(lines[i], "% comment");

    SweepSettings settings = initialSweepSettings(common);
    settings.startFrequency = 0;
    settings.stopFrequency = 100000;
    settings.stepSize = 50000;
    settings.dwellTimeMs = 1;
    ASSERT_EQ(runFrequencySweep(context, common.boardPort, 0, common, settings), 0);
    lines = fileLines(directory / "sweep.imp");
    // 0 to 100000 Hz in 50000 Hz steps gives three data lines.
    ASSERT_EQ(lines.size(), 7u + 3u);
    EXPECT_EQ(lines[0],
              "% frequency sweep: level of output D in dB, 0 Hz to 100000 Hz in steps of 50000 Hz");
    EXPECT_EQ(lines[1], "% set: /work/sets/rx-test");
    EXPECT_TRUE(isDateLine(lines[2])) << lines[2];
    EXPECT_EQ(lines[3], "% sample rate: 65000000 Hz");
    EXPECT_EQ(lines[4], "% bits per sample: 32 (magnitude word)");
    for (int i = 5; i < 7; ++i) EXPECT_EQ(lines[i], "% comment");
}

TEST_F(CaptureOnSimTest, DefaultSweepTracesTheChainResponse) {
    for (int device : {0, 1}) {
        SCOPED_TRACE(device);
        programDefaults(device, 888);
        SweepSettings settings = initialSweepSettings(common);
        settings.upInputWord = 0x4000;
        settings.startFrequency = 0;
        settings.stopFrequency = 700000;
        settings.stepSize = 100000;
        settings.dwellTimeMs = 1;
        CaptureContext context{console, *access, directory};
        ASSERT_EQ(runFrequencySweep(context, common.boardPort, 0, common, settings), 0);
        auto lines = fileLines(directory / "sweep.imp");
        // 0 to 700000 Hz in 100000 Hz steps gives 8 data lines, so 15 lines with the header.
        ASSERT_EQ(lines.size(), 15u);
        struct Point {
            int line;
            double level;
        };
        // Levels at 0, 100, 300, 500 and 700 kHz, within 0.1 dB, for both devices.
        for (auto p :
             std::vector<Point>{{7, -8.82}, {8, -8.98}, {10, -10.20}, {12, -15.94}, {14, -48.4}})
            EXPECT_NEAR(numbers(lines[p.line]).second, p.level, 0.1) << lines[p.line];
    }
}

}  // namespace
}  // namespace qrx
