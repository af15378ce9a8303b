/*
 * Checks the Run and Display loop and its helpers. handlePlotKey is driven from a table of keys,
 * from the console (including prefixed extended codes) and from the plot window's key slot, and
 * each case checks how the key changes RunDisplayState. RunDisplayTest runs runAndDisplay against
 * a scripted board with a memory plot surface whose repaint hook counts frames and plays keys, so
 * each test decides which frame sees which key and ends the run by putting 9 in the slot; register
 * writes and chip words are then read back. RunDisplayOnSimTest runs the default configuration on
 * a simulated chip and checks the spectra it produces. The state persists across run calls, and
 * several tests depend on that.
 */
#include "measure/run_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "board/board_access.h"
#include "measure/plot_palette.h"
#include "measure/power_plot.h"
#include "scripted_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "sim_board_fixture.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"

namespace qrx {
namespace {

// One handlePlotKey case: console keys queued first, a slot value for the window, and a check of
// the resulting state.
struct KeyCase {
    std::string name;
    std::vector<int> consoleKeys;
    int slot;
    std::function<void(RunDisplayState&)> check;
};

// When both sources hold a key the console's is taken (ConsoleFirst), and only the slot's low byte
// counts, so 0x100 + '9' still exits.
TEST(HandlePlotKey, KeysFromConsoleAndPlotWindow) {
    // Extended console keys come as a 224 or 0 prefix and then a code: 77 right, 75 left, 72 up,
    // 80 down, 73 page up, 81 page down. Right sets stepDown and Left sets stepUp; Up halves the
    // default divisor of 16 to 8 and Down doubles it to 32.
    const std::vector<KeyCase> cases = {
        {"ConsoleRight", {224, 77}, 0, [](auto& s) { EXPECT_TRUE(s.stepDown); }},
        {"ConsoleLeft", {224, 75}, 0, [](auto& s) { EXPECT_TRUE(s.stepUp); }},
        {"ConsoleUp", {224, 72}, 0, [](auto& s) { EXPECT_EQ(s.stepDivisor, 8); }},
        {"ConsoleDown", {224, 80}, 0, [](auto& s) { EXPECT_EQ(s.stepDivisor, 32); }},
        {"ZeroPrefixUp", {0, 72}, 0, [](auto& s) { EXPECT_EQ(s.stepDivisor, 16); }},
        {"SlotRight", {}, 28, [](auto& s) { EXPECT_TRUE(s.stepDown); }},
        {"SlotUp", {}, 30, [](auto& s) { EXPECT_EQ(s.stepDivisor, 8); }},
        {"Peak", {'1'}, 0, [](auto& s) { EXPECT_TRUE(s.spectrum.showPeak); }},
        {"Average", {}, '2', [](auto& s) { EXPECT_TRUE(s.spectrum.showAverage); }},
        {"Current", {'3'}, 0, [](auto& s) { EXPECT_FALSE(s.spectrum.showCurrent); }},
        {"ResetPeak", {'4'}, 0, [](auto& s) { EXPECT_EQ(s.spectrum.peakDb[17], -128.0); }},
        {"ResetAverage", {'5'}, 0, [](auto& s) { EXPECT_TRUE(s.spectrum.resetAverage); }},
        {"AgcOfSelected",
         {'6'},
         0,
         [](auto& s) {
             // With selectedOutput at 1, key 6 selects AGC for index 1 only.
             EXPECT_EQ(s.agcSelect, (std::array<bool, 4>{false, true, false, false}));
         }},
        {"Exit", {}, '9', [](auto& s) { EXPECT_TRUE(s.exitRequest); }},
        {"LowerA", {'a'}, 0, [](auto& s) { EXPECT_EQ(s.requestedOutput, 0); }},
        {"UpperC", {}, 'C', [](auto& s) { EXPECT_EQ(s.requestedOutput, 2); }},
        {"Save", {'s'}, 0, [](auto& s) { EXPECT_TRUE(s.saveRequest); }},
        {"Response", {'r'}, 0, [](auto& s) { EXPECT_TRUE(s.spectrum.showResponse); }},
        {"UpperResponse", {}, 'R', [](auto& s) { EXPECT_TRUE(s.spectrum.showResponse); }},
        {"ConsoleFirst", {'a'}, 'C', [](auto& s) { EXPECT_EQ(s.requestedOutput, 0); }},
        {"View", {'v'}, 0, [](auto& s) { EXPECT_EQ(s.analyser.view, PlotView::Analyser); }},
        {"UpperView", {}, 'V', [](auto& s) { EXPECT_EQ(s.analyser.view, PlotView::Analyser); }},
        {"ConsolePageUp", {224, 73}, 0, [](auto& s) { EXPECT_EQ(s.analyser.referenceDb, 10); }},
        {"ConsolePageDown",
         {224, 81},
         0,
         [](auto& s) { EXPECT_EQ(s.analyser.referenceDb, -10); }},
        {"SlotPageUp", {}, kPlotKeyPageUp, [](auto& s) { EXPECT_EQ(s.analyser.referenceDb, 10); }},
        {"WiderRange", {'+'}, 0, [](auto& s) { EXPECT_EQ(s.analyser.dbPerDivision(), 20); }},
        {"EqualsIsPlus", {'='}, 0, [](auto& s) { EXPECT_EQ(s.analyser.dbPerDivision(), 20); }},
        {"NarrowerRange", {}, '-', [](auto& s) { EXPECT_EQ(s.analyser.dbPerDivision(), 5); }},
        {"AbsoluteAxis", {'f'}, 0, [](auto& s) { EXPECT_TRUE(s.analyser.absoluteFrequency); }},
        {"DeltaMarker", {}, 'N', [](auto& s) { EXPECT_TRUE(s.analyser.deltaToggle); }},
        {"HighByteIgnored", {}, 0x100 + '9', [](auto& s) { EXPECT_TRUE(s.exitRequest); }},
        {"Other",
         {'x'},
         0,
         [](auto& s) {
             // An unknown key changes nothing; requestedOutput keeps the 3 that a fresh state
             // starts with.
             EXPECT_FALSE(s.exitRequest || s.saveRequest || s.stepUp || s.stepDown);
             EXPECT_EQ(s.requestedOutput, 3);
             EXPECT_EQ(s.analyser.view, PlotView::Classic);
             EXPECT_FALSE(s.analyser.scaleSet);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunDisplayState state;
        state.selectedOutput = 1;
        // resetAverage is cleared first so that key 5 setting it is visible.
        state.spectrum.resetAverage = false;
        MemoryConsole console;
        MemoryPlotSurface plot;
        for (int key : c.consoleKeys) console.addKey(key);
        plot.keySlot = c.slot;
        handlePlotKey(state, console, plot);
        c.check(state);
        EXPECT_TRUE(console.scriptEmpty());
        // A key taken from the window only must be consumed, leaving the slot at 0.
        if (c.consoleKeys.empty()) {
            EXPECT_EQ(plot.keySlot.load(), 0);
        }
    }
}

TEST(HandlePlotKey, StepDivisorStaysWithinOneAnd256) {
    RunDisplayState state;
    MemoryConsole console;
    MemoryPlotSurface plot;
    std::vector<int> divisors;
    for (int press = 0; press < 5; ++press) {
        plot.keySlot = kPlotKeyDown;
        handlePlotKey(state, console, plot);
        divisors.push_back(state.stepDivisor);
    }
    // Down doubles the divisor up to 256 and Up halves it down to 1; further presses stay at the
    // limit.
    EXPECT_EQ(divisors, (std::vector<int>{32, 64, 128, 256, 256}));
    divisors.clear();
    for (int press = 0; press < 10; ++press) {
        plot.keySlot = kPlotKeyUp;
        handlePlotKey(state, console, plot);
        divisors.push_back(state.stepDivisor);
    }
    EXPECT_EQ(divisors, (std::vector<int>{128, 64, 32, 16, 8, 4, 2, 1, 1, 1}));
}

TEST(RunDisplayTables, LabelsCaptureBitsAndGain) {
    EXPECT_STREQ(outputLabel(0, 0), "Output A");
    EXPECT_STREQ(outputLabel(0, 3), "Output D");
    EXPECT_STREQ(outputLabel(3, 1), "Output D C B A");
    EXPECT_STREQ(outputLabel(6, 0), "Output D: 4 ch");
    EXPECT_STREQ(outputLabel(7, 0), "Output UNDEF");
    EXPECT_EQ(runCaptureOutputBits(0, 0), 0x2000u);
    EXPECT_EQ(runCaptureOutputBits(0, 3), 0x0400u);
    EXPECT_EQ(runCaptureOutputBits(2, 0), 0x1C00u);
    EXPECT_EQ(runCaptureOutputBits(5, 0), 0x0400u);
    // Mode 4 gives a factor of 2 and mode 6 gives 4, while mode 9 gives 1.
    EXPECT_EQ(polyphaseFactor(4), 2);
    EXPECT_EQ(polyphaseFactor(6), 4);
    EXPECT_EQ(polyphaseFactor(9), 1);
    EXPECT_NEAR(agcGainDb(0), 0.0, 1e-12);
    // Bit 10 adds 20 * log10(1.5), about 3.52 dB, and the field from bit 11 counts 6.02 dB steps
    // (0x3800 is 7 of them); 0x8000 lies above the field and reads 0 dB.
    EXPECT_NEAR(agcGainDb(0x0400), 20 * std::log10(1.5), 1e-12);
    EXPECT_NEAR(agcGainDb(0x3800 | 0x0400), 7 * 6.020599913 + 20 * std::log10(1.5), 1e-9);
    EXPECT_NEAR(agcGainDb(0x8000), 0.0, 1e-12);  // above the exponent field
}

// The two polls of the line-mode console: with linesAreKeys a waiting
// script line is a key for keyAvailable (one per frame) but never for the
// abort poll.
class PollingConsole : public MemoryConsole {
  public:
    bool linesAreKeys = false;
    bool keyAvailable() override {
        // With linesAreKeys set, a waiting script line counts as a key for the per-frame poll.
        return MemoryConsole::keyAvailable() || (linesAreKeys && !scriptEmpty());
    }
    // The abort poll sees only real keys, never script lines.
    bool abortKeyAvailable() override { return MemoryConsole::keyAvailable(); }
};

// Run and Display against a scripted board: the plot window is a memory
// surface whose repaint hook plays the operator's keys frame by frame.
class RunDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setCommonDefaults(common);
        common.boardPort = 888;
        // Every channel gets its defaults, and the board port is set to 888.
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
        directory = test::freshDirectory("run");
        // frames is incremented before onFrame runs, so onFrame's frame numbers start at 1.
        plot.onRepaint = [this](MemoryPlotSurface& surface) {
            ++frames;
            if (onFrame) onFrame(frames, surface);
        };
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // config and devices are rebuilt on each call, but state lives in the fixture, so a second run
    // carries on from the first.
    int run() {
        RunDisplayConfig config{common, channels, registerImage};
        RunDisplayDevices devices{console, access, plot, directory};
        return runAndDisplay(state, config, devices);
    }
    // Key 9 in the plot window after `count` frames.
    void exitAfter(int count) {
        // Putting 9 in the slot during frame count's repaint ends the run after that frame.
        onFrame = [count](int frame, MemoryPlotSurface& surface) {
            if (frame == count) surface.keySlot = '9';
        };
    }
    // Values written to one register, in the order they were written, taken from the board's write
    // log.
    std::vector<std::uint16_t> registerValues(unsigned reg) const {
        std::vector<std::uint16_t> values;
        for (auto [r, v] : board.writesTo(reg)) values.push_back(v);
        return values;
    }

    test::StepClock clock;
    PollingConsole console;
    test::ScriptedBoard board;
    sim::TransportFaults faults;
    sim::SimPortIoProvider ports{board, faults};
    sim::SimUsbDeviceProvider usb{board, faults, clock};
    BoardAccess access{console, clock, ports, usb};
    MemoryPlotSurface plot;
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    std::array<std::uint32_t, 170> registerImage{};
    RunDisplayState state;
    std::filesystem::path directory;
    int frames = 0;
    std::function<void(int, MemoryPlotSurface&)> onFrame;
};

TEST_F(RunDisplayTest, EntryWritesAgcRegistersFromTheImage) {
    // Image word 32 * n + 19 goes to chip address n * 0x1000 + 0x13, with bit 9 always set and bit
    // 10 taken from agcSelect, so 0x580 on an unselected channel becomes 0x380 and 0x001 on a
    // selected one becomes 0x601.
    registerImage[32 * 0 + 19] = 0x00000580;  // select bit set, enable clear
    registerImage[32 * 1 + 19] = 0x00000001;
    registerImage[32 * 2 + 19] = 0x00000200;
    registerImage[32 * 3 + 19] = 0x12345000;
    state.firstRun = false;
    state.agcSelect = {false, true, false, true};
    exitAfter(1);
    EXPECT_EQ(run(), 100);
    EXPECT_EQ(board.chip[0x0013], 0x00000380u);
    EXPECT_EQ(board.chip[0x1013], 0x00000601u);
    EXPECT_EQ(board.chip[0x2013], 0x00000200u);
    EXPECT_EQ(board.chip[0x3013], 0x12345600u);
    // agcApplied ends up matching agcSelect.
    EXPECT_EQ(state.agcApplied, (std::array<bool, 4>{false, true, false, true}));
}

TEST_F(RunDisplayTest, UnprogrammedImageTakesRegister19FromTheConfiguration) {
    exitAfter(1);
    run();
    // The defaults select the mean AGC settling (bit 8) and the reserved bit 7.
    for (int n = 0; n < 4; ++n) {
        std::uint32_t value = board.chip[static_cast<std::uint16_t>(n * 4096 + 19)];
        // With a zero image, bits 9 and 10 read 0x200 and some other bit of the configured value
        // is set.
        EXPECT_EQ(value & 0x600u, 0x200u) << n;
        EXPECT_NE(value & ~0x600u, 0u) << n;
    }
}

TEST_F(RunDisplayTest, FrameCapturesOneBlockOfTheSelectedOutput) {
    exitAfter(2);
    EXPECT_EQ(run(), 100);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(state.sampleCount, 256);
    // Each of two frames writes 255 to register 2 and 0x420 to register 3 once, and writes
    // register 1 four times in the pattern 0, 1, 0, 2.
    EXPECT_EQ(registerValues(2), (std::vector<std::uint16_t>{255, 255}));
    EXPECT_EQ(registerValues(3), (std::vector<std::uint16_t>{0x420, 0x420}));
    EXPECT_EQ(registerValues(1), (std::vector<std::uint16_t>{0, 1, 0, 2, 0, 1, 0, 2}));
    // The plot window is shown once, painted once per frame, and hidden again on exit.
    EXPECT_FALSE(plot.visible());
    EXPECT_EQ(plot.showCount(), 1);
    EXPECT_EQ(plot.framesPainted(), 2);
    // The span is 65e6 / 60, about 1083333.3 Hz, and the bin NBW is that span times 0.006640625.
    EXPECT_NEAR(state.span, 65e6 / 60, 1e-6);
    EXPECT_NEAR(state.binNbw, 65e6 / 60 * 0.006640625, 1e-6);
}

TEST_F(RunDisplayTest, PolyphaseModeThreeTakesAllOutputsAndFourTimesTheSpan) {
    common.polyphaseMode = 3;
    exitAfter(1);
    run();
    // Polyphase mode 3 captures all four outputs (mask 0xF) and multiplies the span by 4.
    EXPECT_EQ(registerValues(3), (std::vector<std::uint16_t>{0x3C20}));
    EXPECT_NEAR(state.span, 4 * 65e6 / 60, 1e-6);
    EXPECT_EQ(state.outputMask, 0xF);
}

// The frame that first shows the new output reads its gain (and NCO) from
// that output's channel too, not from the one shown before.
TEST_F(RunDisplayTest, OutputKeyChangesCaptureAndReadBacksInTheSameFrame) {
    onFrame = [](int frame, MemoryPlotSurface& surface) {
        if (frame == 1) surface.keySlot = 'A';
        if (frame == 3) surface.keySlot = '9';
    };
    run();
    // Key A during frame 1's repaint already changes frame 2's capture word, from 0x420 to 0x2020.
    EXPECT_EQ(registerValues(3), (std::vector<std::uint16_t>{0x420, 0x2020, 0x2020}));
    // Gain snapshot addresses written to the read-back register per frame.
    std::vector<std::uint16_t> snapshots;
    // Only read-back writes whose low 12 bits are 15 are kept; they switch from 0x300F to 0x000F
    // in the same frame.
    for (auto v : registerValues(0x13))
        if ((v & 0xFFF) == 15) snapshots.push_back(v);
    EXPECT_EQ(snapshots, (std::vector<std::uint16_t>{0x300F, 0x000F, 0x000F}));
}

TEST_F(RunDisplayTest, SpanAndNcoStepComeFromTheDisplayedOutputsChannel) {
    channels[1].cicDecimation = 60;  // channel 1 runs at half channel 3's rate
    const double spanD = 65e6 / 60;
    const double spanB = 65e6 / 120;
    std::vector<double> spans;
    onFrame = [&](int frame, MemoryPlotSurface& surface) {
        // The span is recorded at each repaint, before that frame's key is placed.
        spans.push_back(state.span);
        const int keys[] = {'B', 0, kPlotKeyRight, 0, 'D', 0, '9'};
        if (frame <= 7) surface.keySlot = keys[frame - 1];
    };
    run();
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_NEAR(spans[0], spanD, 1e-6);
    // B, placed during frame 1, shows up in the span at frame 2's repaint; the right step and D
    // follow the same pattern.
    EXPECT_NEAR(spans[1], spanB, 1e-6);  // output B from the frame that shows it
    EXPECT_NEAR(spans[4], spanB, 1e-6);
    EXPECT_NEAR(spans[5], spanD, 1e-6);
    EXPECT_NEAR(state.binNbw, spanD * 0.006640625, 1e-6);
    // The step went to channel 1's NCO, by B's span over 16.
    const double nco = 65e6 / 4294967296.0;
    // The centre is the NCO frequency negated, so the negated word times one NCO step must equal
    // spanB / 16 to within one step, while channel 3's word stays 0.
    EXPECT_NEAR(-static_cast<std::int32_t>(board.chip[0x1005]) * nco, spanB / 16, nco);
    EXPECT_EQ(board.chip[0x3005], 0u);
}

TEST_F(RunDisplayTest, PeakAndAverageRestartWhenTheOutputChanges) {
    struct Traces {
        std::array<double, kSpectrumLength> peak, average, current;
    };
    std::vector<Traces> seen;
    onFrame = [&](int frame, MemoryPlotSurface& surface) {
        // The three traces are copied at each repaint.
        seen.push_back({state.spectrum.peakDb, state.spectrum.averageDb, state.spectrum.currentDb});
        if (frame == 3) surface.keySlot = 'B';
        if (frame == 5) surface.keySlot = '9';
    };
    run();
    ASSERT_EQ(seen.size(), 5u);
    // Three blocks of D: the peak holds more than the last block alone.
    EXPECT_NE(seen[2].peak, seen[2].current);
    EXPECT_NE(seen[2].average, seen[2].current);
    // The first block of B starts both traces afresh.
    EXPECT_EQ(seen[3].peak, seen[3].current);
    EXPECT_EQ(seen[3].average, seen[3].current);
    // tracesOutput records the output the traces belong to, now B (index 1).
    EXPECT_EQ(state.tracesOutput, 1);

    // Entering again shows D: B's traces are not carried over.
    seen.clear();
    frames = 0;
    exitAfter(1);
    onFrame = [&](int frame, MemoryPlotSurface& surface) {
        seen.push_back({state.spectrum.peakDb, state.spectrum.averageDb, state.spectrum.currentDb});
        if (frame == 1) surface.keySlot = '9';
    };
    run();
    ASSERT_EQ(seen.size(), 1u);
    // Peak equal to current on the first frame of the new run shows that none of B's held values
    // survived.
    EXPECT_EQ(seen[0].peak, seen[0].current);
}

TEST_F(RunDisplayTest, CursorKeysStepTheCentreBySpanOverDivisor) {
    struct Case {
        std::string name;
        int device;
        std::uint16_t readBack;  // the register the NCO is read back from
        std::vector<int> keys;   // one per frame, then 9
        double centreShiftInSpans;
    };
    // Device 1 reads the NCO back from 0x3005 and device 0 from 0x3006; in both cases the two
    // words end up equal.
    const std::vector<Case> cases = {
        {"QrvRight", 1, 0x3005, {kPlotKeyRight}, 1.0 / 16},
        {"QrxLeft", 0, 0x3006, {kPlotKeyLeft}, -1.0 / 16},
        {"LargerStepThenRight", 1, 0x3005, {kPlotKeyUp, kPlotKeyRight}, 1.0 / 8},
        {"SmallerStepThenLeft", 0, 0x3006, {kPlotKeyDown, kPlotKeyLeft}, -1.0 / 32},
    };
    const double rate = 65e6;
    const double nco = rate / 4294967296.0;  // one NCO step in Hz
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common.targetDevice = static_cast<std::int16_t>(c.device);
        board.chip.clear();
        // A word for -10000 Hz, stored as its 32-bit two's complement, giving a shown centre of
        // +10000 Hz.
        const auto startWord = static_cast<std::uint32_t>(std::llround(-10000.0 / nco));
        board.chip[c.readBack] = startWord;
        frames = 0;
        onFrame = [&c](int frame, MemoryPlotSurface& surface) {
            int index = frame - 1;
            if (index < static_cast<int>(c.keys.size())) surface.keySlot = c.keys[index];
            if (index == static_cast<int>(c.keys.size())) surface.keySlot = '9';
        };
        run();
        double before = static_cast<std::int32_t>(startWord) * nco;
        double after = static_cast<std::int32_t>(board.chip[0x3005]) * nco;
        // The centre shown is -f.
        EXPECT_NEAR(-after - -before, state.span * c.centreShiftInSpans, nco);
        EXPECT_EQ(board.chip[0x3006], board.chip[0x3005]);
    }
}

TEST_F(RunDisplayTest, CursorRightThenLeftReturnsToTheSameNcoWord) {
    // Steps of span / 16, 32 and 256 from words whose frequency in Hz is no
    // whole number: the old way (to Hz, add, back to a word, truncated) lost
    // a word now and then.
    const std::vector<std::uint32_t> starts = {0xFFFD8A1Bu, 0x00012345u, 0x7FFFFFF0u, 0x80000003u};
    for (std::uint32_t start : starts) {
        for (const std::vector<int>& keys :
             {std::vector<int>{kPlotKeyRight, kPlotKeyLeft},
              std::vector<int>{kPlotKeyDown, kPlotKeyLeft, kPlotKeyRight},
              std::vector<int>{kPlotKeyDown, kPlotKeyDown, kPlotKeyDown, kPlotKeyRight,
                               kPlotKeyRight, kPlotKeyLeft, kPlotKeyLeft}}) {
            SCOPED_TRACE(::testing::Message() << std::hex << start << " keys " << keys.size());
            common.targetDevice = 1;
            board.chip.clear();
            board.chip[0x3005] = start;
            frames = 0;
            std::vector<std::uint32_t> words;
            onFrame = [&](int frame, MemoryPlotSurface& surface) {
                words.push_back(board.chip[0x3005]);
                if (frame <= static_cast<int>(keys.size())) surface.keySlot = keys[frame - 1];
                if (frame == static_cast<int>(keys.size()) + 1) surface.keySlot = '9';
            };
            // A fresh state each time puts the divisor back at 16 for every key sequence.
            state = RunDisplayState();
            run();
            EXPECT_EQ(board.chip[0x3005], start);
            // Every step moved the word by the same amount, either way.
            std::vector<std::uint32_t> sizes;
            for (size_t i = 1; i < words.size(); ++i) {
                // The difference is taken modulo 2^32 and read as signed, so a step across the
                // signed limit still counts as small.
                const auto change = static_cast<std::int32_t>(words[i] - words[i - 1]);
                if (change != 0) sizes.push_back(static_cast<std::uint32_t>(std::abs(change)));
            }
            ASSERT_FALSE(sizes.empty());
            // All non-zero changes must be the same size, so right and left steps cancel word for
            // word.
            EXPECT_EQ(std::count(sizes.begin(), sizes.end(), sizes[0]),
                      static_cast<long>(sizes.size()));
        }
    }
}

TEST(NcoStep, NearestWholeWordAndItsHertz) {
    const double rate = 65e6;
    const double word = rate / 4294967296.0;
    // (1083333.3 / 16) / (65e6 / 2^32) is about 4473924.1, which rounds to 4473924.
    EXPECT_EQ(ncoStepWord(1083333.3 / 16, rate), 4473924u);  // 67708.33 Hz
    // 2.4 steps round down to 2 and 2.6 steps round up to 3: the nearest word, not a truncated
    // one.
    EXPECT_EQ(ncoStepWord(2.4 * word, rate), 2u);
    EXPECT_EQ(ncoStepWord(2.6 * word, rate), 3u);
    // A rate of zero yields word 0.
    EXPECT_EQ(ncoStepWord(1000.0, 0.0), 0u);
    EXPECT_NEAR(ncoStepHz(4473924u, rate), 67708.33, 0.01);
    // Converting a word to Hz and dividing by one step gives back the rounded word count for 1
    // MHz.
    EXPECT_DOUBLE_EQ(ncoStepHz(ncoStepWord(1e6, rate), rate) / word,
                     std::round(1e6 / word));
}

TEST_F(RunDisplayTest, SyncAbsentEndsTheRunWithItsMessage) {
    board.syncPresent = false;
    // Without sync the run still returns 100 after one message, with no frame and the window never
    // shown.
    EXPECT_EQ(run(), 100);
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "SYNCD not present");
    EXPECT_FALSE(plot.visible());
    EXPECT_EQ(frames, 0);
}

TEST_F(RunDisplayTest, OutputWithoutDataEndsTheRunWithItsMessage) {
    // The capture never fills, so the run must end on its message before any frame; exitAfter only
    // matters if it did not.
    board.captureFills = false;
    exitAfter(3);  // only if the run went on regardless
    EXPECT_EQ(run(), 100);
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "Capture data not present");
    EXPECT_EQ(console.messageBoxes()[0].text,
              "Samples did not arrive on output SD1D.\n"
              "Verify device configuration and try again.");
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(plot.visible());
    // No sample of the block that never came was read.
    EXPECT_EQ(board.counter, 0x0100);
}

TEST_F(RunDisplayTest, KeysAreAnsweredWhileABlockIsAwaited) {
    struct Case {
        std::string name;
        std::function<void()> pressNine;
    };
    const std::vector<Case> cases = {
        {"Window", [this] { plot.keySlot = '9'; }},
        {"Console", [this] { console.addKey('9'); }},
        // A script's next line is the next frame's key, not the window's.
        {"WindowWhileAScriptLineWaits",
         [this] {
             console.linesAreKeys = true;
             console.addLine("next frame");
             plot.keySlot = '9';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board.captureFills = false;
        board.statusReads = 0;
        constexpr int kPressedAt = 50;
        // At the 50th status read, 9 is pressed through the case's path while the block is still
        // awaited.
        board.onStatusRead = [&](int reads) {
            if (reads == kPressedAt) c.pressNine();
        };
        EXPECT_EQ(run(), 100);
        EXPECT_TRUE(console.messageBoxes().empty());
        EXPECT_EQ(frames, 0);
        // Taken before the next poll of the board, one millisecond later.
        EXPECT_EQ(board.statusReads, kPressedAt);
        // With linesAreKeys the waiting line stays in the script, since the abort poll ignores
        // lines.
        EXPECT_EQ(console.scriptEmpty(), !console.linesAreKeys);
    }
}

TEST_F(RunDisplayTest, FailingBoardEndsTheRunWithOneMessage) {
    faults.deadHandshake = true;
    EXPECT_EQ(run(), 100);
    // A dead handshake gives exactly one message and sets the board error latch.
    EXPECT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_TRUE(access.boardErrorLatch());
    EXPECT_FALSE(plot.visible());
}

TEST_F(RunDisplayTest, ConsoleKeyNineEndsAndPendingKeysAreDiscarded) {
    console.addKey('9');
    run();
    // A console 9 before the first frame ends the run at once, without showing the window.
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(plot.visible());
    console.addKey('x');
    console.addKey('y');
    console.addLine("menu");
    exitAfter(1);
    run();
    // The second run discards the pending keys x and y, but the queued line is still there for
    // readLine afterwards.
    EXPECT_EQ(console.readLine(80), "menu");
}

TEST_F(RunDisplayTest, SecondRunKeepsTracesAndAgcButStartsAfresh) {
    // Back on D before leaving: the next run, on D again, continues its traces.
    onFrame = [](int frame, MemoryPlotSurface& surface) {
        // Frame keys: 1 turns peak hold on, 6 selects AGC for D, B and then D switch away and
        // back, Down sets the divisor to 32, and 9 exits.
        const int keys[] = {'1', '6', 'B', 'D', kPlotKeyDown, '9'};
        if (frame >= 1 && frame <= 6) surface.keySlot = keys[frame - 1];
    };
    run();
    EXPECT_TRUE(state.spectrum.showPeak);
    EXPECT_TRUE(state.agcSelect[3]);
    double peak = state.spectrum.peakDb[10];

    frames = 0;
    exitAfter(1);
    run();
    EXPECT_TRUE(state.spectrum.showPeak);
    EXPECT_TRUE(state.agcSelect[3]);
    EXPECT_TRUE(state.agcApplied[3]);
    // Back on D, the held peak carries on from the first run and can only rise.
    EXPECT_GE(state.spectrum.peakDb[10], peak);
    EXPECT_EQ(state.selectedOutput, 3);
    // The divisor returns to 16 and the waterfall restarts at row 0 even though the other settings
    // are kept.
    EXPECT_EQ(state.stepDivisor, 16);
    EXPECT_EQ(state.spectrum.waterfallRow, 0);
}

TEST_F(RunDisplayTest, SaveKeyWritesBothFilesFromTheNextBlock) {
    onFrame = [](int frame, MemoryPlotSurface& surface) {
        // S during frame 1's repaint saves from the block of frame 2.
        if (frame == 1) surface.keySlot = 'S';
        if (frame == 3) surface.keySlot = '9';
    };
    run();
    EXPECT_TRUE(std::filesystem::exists(directory / "output.dat"));
    EXPECT_TRUE(std::filesystem::exists(directory / "spectrum.dat"));
    EXPECT_FALSE(state.saveRequest);
}

// S may come at any moment of a frame: before it starts, or after the frame
// has begun (here during its sync wait, before its block is awaited), from
// the window or the console. Whenever it comes, the block that completes
// next writes all four files, and none of them is written before.
TEST_F(RunDisplayTest, SaveKeyWritesAllFilesFromOneBlockWheneverItComes) {
    const std::vector<std::string> files = {"output.dat", "spectrum.dat", "measurements.txt",
                                            "spectrum.csv"};
    struct Case {
        std::string name;
        bool duringTheFrame;
        std::function<void()> press;
    };
    const std::vector<Case> cases = {
        {"WindowBeforeTheFrame", false, [this] { plot.keySlot = 'S'; }},
        {"WindowDuringTheFrame", true, [this] { plot.keySlot = 'S'; }},
        {"ConsoleDuringTheFrame", true, [this] { console.addKey('S'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : files) std::filesystem::remove(directory / f);
        frames = 0;
        bool pressed = false;
        std::vector<int> present;  // how many of the files each frame left
        // The during-the-frame cases press S from a status read once frame 1 has been painted, so
        // the press lands while frame 2 is under way.
        board.onStatusRead = [&](int) {
            if (c.duringTheFrame && frames == 1 && !pressed) {
                pressed = true;
                c.press();
            }
        };
        onFrame = [&](int frame, MemoryPlotSurface& surface) {
            int n = 0;
            for (const auto& f : files) n += std::filesystem::exists(directory / f);
            present.push_back(n);
            // The other case presses S inside frame 1's repaint, before frame 2 begins.
            if (frame == 1 && !c.duringTheFrame) c.press();
            if (frame == 3) surface.keySlot = '9';
        };
        EXPECT_EQ(run(), 100);
        // Frame 1's repaint sees no files, and frame 2's sees all four, so the whole save comes
        // from a single block.
        EXPECT_EQ(present, (std::vector<int>{0, 4, 4}));
        EXPECT_FALSE(state.saveRequest);
    }
}

// The default configuration on the simulated chip, as the datasheet shows it.
class RunDisplayOnSimTest : public test::SimBoardFixture {
  protected:
    int run(std::function<void(int, MemoryPlotSurface&)> onFrame) {
        plot.onRepaint = [&](MemoryPlotSurface& surface) {
            ++frames;
            onFrame(frames, surface);
            // The current trace is stored after onFrame runs, so spectra[i] belongs to frame i +
            // 1.
            spectra.push_back(state.spectrum.currentDb);
        };
        RunDisplayConfig config{common, channels, registerImage};
        RunDisplayDevices devices{console, *access, plot, directory};
        return runAndDisplay(state, config, devices);
    }
    static int peakBin(const std::array<double, kSpectrumLength>& db) {
        // Index of the first maximum.
        return static_cast<int>(std::max_element(db.begin(), db.end()) - db.begin());
    }

    MemoryPlotSurface plot;
    RunDisplayState state;
    int frames = 0;
    std::vector<std::array<double, kSpectrumLength>> spectra;
};

TEST_F(RunDisplayOnSimTest, DefaultsShowTheInputWordTenKilohertzAboveCentre) {
    programDefaults(1, 888);
    run([](int frame, MemoryPlotSurface& surface) {
        if (frame == 2) surface.keySlot = kPlotKeyRight;
        if (frame == 4) surface.keySlot = '9';
    });
    ASSERT_GE(spectra.size(), 4u);
    EXPECT_TRUE(console.messageBoxes().empty());
    EXPECT_NEAR(state.span, 1083333.3, 0.1);
    const auto& before = spectra[1];
    // Frame 2's spectrum has the input word at bin 2 (-9.40 dB), with bin 3 at -10.60 dB and every
    // bin more than 3 away below -50 dB.
    EXPECT_NEAR(before[2], -9.40, 0.1);
    EXPECT_NEAR(before[3], -10.60, 0.1);
    for (int k = 0; k < kSpectrumLength; ++k) {
        // Circular distance, as the bins wrap at 256.
        int distance = std::min(std::abs(k - 2), 256 - std::abs(k - 2));
        if (distance > 3) {
            EXPECT_LT(before[k], -50.0) << k;
        }
    }
    // Cursor right raises the centre by span / 16: the tone moves 16 bins left.
    const auto& after = spectra[3];
    // A right step of span / 16 moves the tone 16 bins down: 2 - 16 = -14, which is bin 242, and
    // 243 is accepted as well.
    int bin = peakBin(after);
    EXPECT_TRUE(bin == 242 || bin == 243) << bin;
}

// Key R draws, in its own colour, the level a full-scale tone of the kind
// the channel's input carries would show: the default input is real, so
// the chain's -2.80 dB around the carrier less 6.02 dB (half a real tone's
// amplitude lies at +f, half at -f). Off at start; R again hides it.
TEST_F(RunDisplayOnSimTest, ResponseKeyOverlaysThePredictedLevel) {
    programDefaults(1, 888);
    std::vector<bool> overlaid;
    run([&](int frame, MemoryPlotSurface& surface) {
        // Bin 2 maps to column 504 + 2, as in the bin-to-column mapping.
        const int column = 504 + 2;  // bin 2, 8.5 kHz above the carrier
        const int row = spectrumRow(-2.80 - 6.02);
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || surface.backBuffer().pixel(column, row + dy) == kPlotResponse;
        overlaid.push_back(found);
        if (frame == 2 || frame == 4) surface.keySlot = 'R';
        if (frame == 6) surface.keySlot = '9';
    });
    ASSERT_GE(overlaid.size(), 6u);
    // R is pressed after the checks of frames 2 and 4, so frame 2 shows no overlay, frame 4 shows
    // it, and frame 6 no longer does.
    EXPECT_FALSE(overlaid[1]);
    EXPECT_TRUE(overlaid[3]);
    EXPECT_FALSE(overlaid[5]);
    EXPECT_NEAR(state.spectrum.responseDb[2], -2.80 - 6.02, 0.01);
    EXPECT_NEAR(state.spectrum.responseDb[0], -2.80 - 6.02, 0.01);
    // At the output's band edges HB5 is some 6 dB down beside the CIC's droop
    // (-13.38 dB at 541.67 kHz); the real taps make both edges alike.
    EXPECT_NEAR(state.spectrum.responseDb[127], -13.0 - 6.02, 0.5);
    // The response is expected to be the same at both band edges: bin 129 equals bin 127.
    EXPECT_NEAR(state.spectrum.responseDb[129], state.spectrum.responseDb[127], 1e-9);
}

}  // namespace
}  // namespace qrx
