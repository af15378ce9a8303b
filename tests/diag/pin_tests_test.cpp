/*
 * Tests the input pin monitor and the marching-one diagnostics on the simulated board of each
 * model. The console's idle polls set how many refreshes or passes run before the queued key ends
 * the loop. The write log, cleared just before each run, then shows exactly the chip writes of
 * that run. One test records the pins into a VCD temp file and reads it back. It checks that each
 * marching step leaves only its own pin high and that on QRV7431 the SD2 pins toggle at CLK/2
 * through CLK/16.
 */
#include "diag/pin_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sim/board/pin_recorder.h"
#include "sim/vcd_reader.h"
#include "sim_bench.h"

namespace qrx::test {
namespace {

TEST(InputPinMonitor, ShowsSamplesAndControlPinsUntilAKey) {
    SimBench bench(sim::ChipType::Qrv7431);
    bench.console.setIdlePolls(2);  // two refreshes, then the key
    bench.console.addKey('q');
    // Clearing the log drops the writes made while the bench was built, so only the monitor's own
    // writes are compared.
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    runInputPinMonitor(target);

    EXPECT_EQ(bench.console.text(2, 4, 23), "Press any key to return");
    EXPECT_EQ(bench.console.rowText(5), "     Ain  Bin  Cin  Din  RSTb ENIA ENIB ENIC ENID SyncI");
    // DIN is silent on the simulated board, the chip is out of reset, every
    // enable pin is high and SyncI low.
    const std::string values = bench.console.rowText(7);
    EXPECT_TRUE(std::regex_match(values, std::regex("     [0-9A-F]{4} [0-9A-F]{4} [0-9A-F]{4} 0000"
                                                    "  1    1    1    1    1    0")))
        << values;
    // Each refresh points the detector at A, B, C, D in turn.
    EXPECT_EQ(writesTo(*bench.board, 0xF804),
              (std::vector<std::uint32_t>{0, 0x2000, 0x4000, 0x6000, 0, 0x2000, 0x4000, 0x6000}));
    EXPECT_TRUE(bench.console.scriptEmpty());
}

// With the key already queued and no idle polls, the monitor returns before its first board
// access, so the write log stays empty.
TEST(InputPinMonitor, KeyAlreadyWaitingEndsItBeforeAnyAccess) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.console.addKey('q');
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    runInputPinMonitor(target);

    EXPECT_TRUE(bench.board->writeLog().empty());
    EXPECT_TRUE(bench.console.scriptEmpty());
}

TEST(InputPinMonitor, ShowsTheChipHeldInReset) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.board->writeRegister(0, 0xC2);  // reset line low
    bench.console.setIdlePolls(1);
    bench.console.addKey('q');
    DiagTarget target = bench.target();

    runInputPinMonitor(target);

    // The held chip shows all four sample words as 0000 and a 0 in the RSTb column.
    EXPECT_EQ(bench.console.text(5, 7, 26), " 0000 0000 0000 0000  0   ");
}

// The words written to 0xF800, one per step in step order. Qrx has 15 and Qrv 11; index k matches
// pin k of marchingPins.
std::vector<std::uint32_t> marchingWords(sim::ChipType chip) {
    return chip == sim::ChipType::Qrx74310
               ? std::vector<std::uint32_t>{0x20010001, 0x02010001, 0x00210001, 0x00030001,
                                            0x04010001, 0x00410001, 0x00050001, 0x08010001,
                                            0x00810001, 0x00090001, 0x10010001, 0x01010001,
                                            0x00110001, 0x80010001, 0x40010001}
               : std::vector<std::uint32_t>{0x200100F0, 0x020100F0, 0x002100F0, 0x040100F0,
                                            0x004100F0, 0x080100F0, 0x008100F0, 0x100100F0,
                                            0x010100F0, 0x800100F0, 0x400100F0};
}

struct MarchingCase {
    const char* name;
    sim::ChipType chip;
    ChipWrites setUp;  // before the first pass
    bool listsSd2Pins;
};

// Both models write 2 to 0xF803 first. Qrv then writes one distinct top bit into word 5 of
// channels 0 to 3 and a 0 to 0xF006 before the passes start.
const MarchingCase kMarchingCases[] = {
    {"Qrx", sim::ChipType::Qrx74310, {{0xF803, 2}}, true},
    {"Qrv",
     sim::ChipType::Qrv7431,
     {{0xF803, 2},
      {0x0005, 0x80000000},
      {0x1005, 0x40000000},
      {0x2005, 0x20000000},
      {0x3005, 0x10000000},
      {0xF006, 0}},
     false},
};

class MarchingOne : public ::testing::TestWithParam<MarchingCase> {};

TEST_P(MarchingOne, WalksThePinsInTableOrderUntilAKey) {
    const MarchingCase& c = GetParam();
    SimBench bench(c.chip);
    bench.console.setIdlePolls(2);  // two passes
    bench.console.addKey('q');
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    runMarchingOne(target);

    // The expected writes are the setup followed by two full copies of the word table, one for
    // each pass.
    ChipWrites expected = c.setUp;
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t word : marchingWords(c.chip)) expected.emplace_back(0xF800, word);
    EXPECT_EQ(chipWrites(*bench.board), expected);
    EXPECT_TRUE(bench.console.scriptEmpty());

    const std::string& screen = bench.console.transcript();
    // The screen must start with the prompt and the marching header, with SERCLK first.
    EXPECT_EQ(
        screen.rfind("Press any key to return \n Marching Order\n  SERCLK  (J6-3, 7, 11, 15)\n", 0),
        0u);
    // Qrx lists SD2A as a marching pin; Qrv instead prints the clock divisions of its four SD2
    // pins, so exactly one of these two checks finds its text.
    EXPECT_EQ(screen.find("  SD2A    (J6-18)\n") != std::string::npos, c.listsSd2Pins);
    EXPECT_EQ(screen.find("\n  SD2A = CLK / 2\n  SD2B = CLK / 4\n  SD2C = CLK / 8\n"
                          "  SD2D = CLK / 16\n") != std::string::npos,
              !c.listsSd2Pins);
}

std::vector<std::string> marchingPins(sim::ChipType chip) {
    return chip == sim::ChipType::Qrx74310
               ? std::vector<std::string>{"SERCLK", "SYNCD", "SD1D",  "SD2D",   "SYNCC",
                                          "SD1C",   "SD2C",  "SYNCB", "SD1B",   "SD2B",
                                          "SYNCA",  "SD1A",  "SD2A",  "Intrpt", "SyncO"}
               : std::vector<std::string>{"SERCLK", "SYNCD", "SD1D", "SYNCC",  "SD1C", "SYNCB",
                                          "SD1B",   "SYNCA", "SD1A", "Intrpt", "SyncO"};
}

// Rewinds so that reading starts at the beginning whatever position the writes left, then appends
// 64 KiB chunks until fread returns 0.
std::string fileText(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// The pin record shows what the marching one is for: after each write
// exactly the step's pin is high until the next (the SD2 pins on QRV7431
// carry the NCO MSBs, square waves at CLK/2, /4, /8, /16).
TEST_P(MarchingOne, PinRecordShowsOnePinHighPerStep) {
    const MarchingCase& c = GetParam();
    SimBench bench(c.chip);
    // tmpfile's file is removed automatically when it is closed.
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(file);
    const std::int64_t start = bench.board->boardTime();
    bench.board->recordPins(std::make_unique<sim::PinRecorder>(file, sim::PinRecorder::Limits{}));
    bench.console.setIdlePolls(1);
    bench.console.addKey('q');
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    runMarchingOne(target);
    bench.board->finishPinRecording();
    ASSERT_TRUE(bench.board->pinRecorder()->limitReached().empty());
    const sim::testing::VcdRecord vcd = sim::testing::readVcd(fileText(file));
    std::fclose(file);
    ASSERT_TRUE(vcd.headerEnded);

    const double clockHz = bench.board->clockHz();
    // Converts board ticks since start to picoseconds as ticks * 1e12 / clockHz, rounded; at 1
    // MHz, 3 ticks become 3,000,000.
    auto ps = [&](std::int64_t n) {
        return static_cast<std::uint64_t>(
            std::llround(static_cast<double>(n - start) * 1e12 / clockHz));
    };
    std::vector<std::uint64_t> stepTimes;
    for (const sim::ChipWrite& w : bench.board->writeLog())
        if (w.address == 0xF800) stepTimes.push_back(ps(w.boardTime));
    const std::vector<std::string> pins = marchingPins(c.chip);
    ASSERT_EQ(stepTimes.size(), pins.size());
    // The last recorded VCD time closes the final step, so that step also has an end bound.
    stepTimes.push_back(vcd.times.back());
    for (std::size_t k = 0; k < pins.size(); ++k) {
        std::set<std::string> high;
        for (const std::string& pin : pins) {
            // A pin counts as high if its value at the step's write time is "1". Any change
            // strictly between this step's write and the next step's write fails the test.
            if (vcd.valueAt(pin, stepTimes[k]) == "1") high.insert(pin);
            for (const auto& [t, value] : vcd.changes.at(pin))
                EXPECT_FALSE(t > stepTimes[k] && t < stepTimes[k + 1])
                    << pin << " changes during the step of " << pins[k];
        }
        EXPECT_EQ(high, std::set<std::string>{pins[k]}) << "step " << k;
    }

    if (c.chip != sim::ChipType::Qrv7431) return;
    // Time between the changes of each SD2 pin during the marching.
    for (unsigned x = 0; x < 4; ++x) {
        const std::string pin = std::string("SD2") + static_cast<char>('A' + x);
        // SD2 pin x changes every 2^x clocks: SD2A every clock (CLK/2) and SD2D every 8 clocks
        // (CLK/16), converted to picoseconds.
        const double halfPeriod = static_cast<double>(1u << x) * 1e12 / clockHz;
        std::vector<std::uint64_t> toggles;
        for (const auto& [t, value] : vcd.changes.at(pin))
            if (t > stepTimes.front()) toggles.push_back(t);
        // Throughout the marching, from the first step to the end.
        const double span = static_cast<double>(stepTimes.back() - stepTimes.front());
        // Allows two fewer toggles than span / halfPeriod for the partial periods at both ends;
        // each gap must match the half period within 1 ps.
        ASSERT_GE(static_cast<double>(toggles.size()), span / halfPeriod - 2) << pin;
        for (std::size_t k = 1; k < toggles.size(); ++k)
            ASSERT_NEAR(static_cast<double>(toggles[k] - toggles[k - 1]), halfPeriod, 1.0)
                << pin << " at " << toggles[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Models, MarchingOne, ::testing::ValuesIn(kMarchingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrx::test
