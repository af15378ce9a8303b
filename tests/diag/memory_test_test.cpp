/*
 * Tests the memory diagnostic on the simulated board. Healthy boards of both models must print a
 * fixed transcript of okay lines. Injected faults (a wrong ROM word, a stuck instruction bit, a
 * missing board) must print exact error lines instead. runMemoryTestOn queues the one key that
 * answers the closing "Press a key", runs the test and returns the console transcript. Most
 * benches stop the chip clock so that the many register and memory accesses finish quickly.
 */
#include "diag/memory_test.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_bench.h"

namespace qrx::test {
namespace {

// Qrx has no channel data RAMs, so its transcript lacks the four channel lines that the Qrv
// transcript has.
const std::string kQrxAllOkay =
    "Testing...\n  Instruction RAMs okay\n\n  Coefficient RAMs okay\n\n  Pointer RAMs Okay\n"
    "\n  Coefficient ROMs okay\nPress a key";

const std::string kQrvAllOkay =
    "Testing...\n  Instruction RAMs okay\n\n  Coefficient RAMs okay\n\n  Pointer RAMs Okay\n"
    "\n  Channel 0 data RAM Okay\n\n  Channel 1 data RAM Okay\n"
    "\n  Channel 2 data RAM Okay\n\n  Channel 3 data RAM Okay\n"
    "\n  Coefficient ROMs okay\nPress a key";

// The single queued key answers the final "Press a key"; scriptEmpty then shows the test waited
// for exactly one key.
std::string runMemoryTestOn(SimBench& bench) {
    bench.console.addKey('x');
    DiagTarget target = bench.target();
    runMemoryTest(target);
    EXPECT_TRUE(bench.console.scriptEmpty());
    return bench.console.transcript();
}

struct HealthyCase {
    const char* name;
    sim::ChipType chip;
    std::int16_t port;
    ChipClock chipClock;
    const std::string* expected;
};

const HealthyCase kHealthyCases[] = {
    {"QrxLpt", sim::ChipType::Qrx74310, kLpt1, ChipClock::Stopped, &kQrxAllOkay},
    {"QrvUsb", sim::ChipType::Qrv7431, kUsbBoard0, ChipClock::Stopped, &kQrvAllOkay},
};

class HealthyMemoryTest : public ::testing::TestWithParam<HealthyCase> {};

TEST_P(HealthyMemoryTest, PrintsEveryOkayLineOfTheModelAndNothingElse) {
    SimBench bench(GetParam().chip, {}, GetParam().port, GetParam().chipClock);
    EXPECT_EQ(runMemoryTestOn(bench), *GetParam().expected);
    // The data memories are walked behind a mode bit; it must be off again
    // or the registers stay out of reach.
    EXPECT_EQ(bench.board->readChip(0xF800), 0u);
    EXPECT_TRUE(bench.console.messageBoxes().empty());
    // The engines are held first, or a running engine would move the
    // pointer words under the test.
    ASSERT_FALSE(bench.board->writeLog().empty());
    EXPECT_EQ(bench.board->writeLog().front().address, 0xF00A);
    EXPECT_EQ(bench.board->writeLog().front().value & 0x80000000u, 0x80000000u);
}

INSTANTIATE_TEST_SUITE_P(Models, HealthyMemoryTest, ::testing::ValuesIn(kHealthyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the 128 lines expected when instruction words 0x100 to 0x17F of one channel read back 0
// after the pattern was written. A channel's addresses start at channel * 0x1000, so channel 2
// gives 0x2100 to 0x217F. "%4X" pads with spaces, which is why channel 0 shows "0x 100".
std::string instructionErrors(int channel, unsigned pattern) {
    std::string lines;
    for (unsigned offset = 0x100; offset < 0x180; ++offset) {
        char line[96];
        std::snprintf(line, sizeof line, "R/W error: ch=%i addr=0x%4X  0x%X written, 0x0 read\n",
                      channel, channel * 0x1000 + offset, pattern);
        lines += line;
    }
    return lines;
}

TEST(MemoryTestFaults, WrongRomWordPrintsItsLineInEveryChannel) {
    sim::SimFaults faults;
    faults.wrongRomAddress = 300;  // resampler word 12, 0x00FCB000
    faults.wrongRomWord = 0x12345678;
    SimBench bench(sim::ChipType::Qrx74310, faults, kUsbBoard0, ChipClock::Stopped);

    // Address 300 is 0x12C; each channel adds 0x1000, giving 0x112C, 0x212C and 0x312C. The
    // pointer line is followed directly by the errors, with no ROM okay line.
    EXPECT_EQ(runMemoryTestOn(bench),
              "Testing...\n  Instruction RAMs okay\n\n  Coefficient RAMs okay\n"
              "\n  Pointer RAMs Okay\n"
              "R/W error: ch=0 addr=0x 12C  0x12345678 read vs 0xFCB000 \n"
              "R/W error: ch=1 addr=0x112C  0x12345678 read vs 0xFCB000 \n"
              "R/W error: ch=2 addr=0x212C  0x12345678 read vs 0xFCB000 \n"
              "R/W error: ch=3 addr=0x312C  0x12345678 read vs 0xFCB000 \n"
              "Press a key");
}

TEST(MemoryTestFaults, MirroredResamplerWordIsCheckedToo) {
    sim::SimFaults faults;
    // 479 - 12 = 467 = 0x1D3, so channel 3 reports it at 0x3000 + 0x1D3 = 0x31D3.
    faults.wrongRomAddress = 479 - 12;  // the mirror of word 12
    faults.wrongRomWord = 0;
    SimBench bench(sim::ChipType::Qrx74310, faults, kUsbBoard0, ChipClock::Stopped);

    const std::string transcript = runMemoryTestOn(bench);
    EXPECT_NE(transcript.find("R/W error: ch=3 addr=0x31D3  0x0 read vs 0xFCB000 \n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("Coefficient ROMs okay"), std::string::npos);
}

// A failure early on suppresses every later okay line, but the later tests
// still run: the ROM error after it is printed.
TEST(MemoryTestFaults, InstructionFaultSuppressesLaterOkayLinesWhileTestsRunOn) {
    sim::SimFaults faults;
    faults.stuckInstructionChannel = 2;
    faults.stuckInstructionBit = 20;
    faults.stuckInstructionLevel = 0;
    // ROM word 5 should hold 0x40000000; the injected word differs only in bit 0, so all four
    // channels report it.
    faults.wrongRomAddress = 5;
    faults.wrongRomWord = 0x40000001;
    SimBench bench(sim::ChipType::Qrv7431, faults, kUsbBoard0, ChipClock::Stopped);

    // No okay line appears after the channel 2 instruction errors, neither for the coefficient,
    // pointer and data RAMs nor for the ROMs.
    EXPECT_EQ(runMemoryTestOn(bench),
              "Testing..." + instructionErrors(2, 1u << 20) +
                  "R/W error: ch=0 addr=0x   5  0x40000001 read vs 0x40000000 \n"
                  "R/W error: ch=1 addr=0x1005  0x40000001 read vs 0x40000000 \n"
                  "R/W error: ch=2 addr=0x2005  0x40000001 read vs 0x40000000 \n"
                  "R/W error: ch=3 addr=0x3005  0x40000001 read vs 0x40000000 \n"
                  "Press a key");
    // The data memories were still walked and left unreachable again.
    EXPECT_EQ(bench.board->readChip(0xF800), 0u);
}

TEST(MemoryTestFaults, StuckHighInstructionBitFailsTheZeroCheckToo) {
    sim::SimFaults faults;
    faults.stuckInstructionChannel = 0;
    faults.stuckInstructionBit = 31;
    // With bit 31 stuck high, the first channel 0 word (0x100) is not zero after initialization.
    // Each walking pattern also reads back with 0x80000000 added, for example 0x1 reads as
    // 0x80000001.
    faults.stuckInstructionLevel = 1;
    SimBench bench(sim::ChipType::Qrx74310, faults, kUsbBoard0, ChipClock::Stopped);

    const std::string transcript = runMemoryTestOn(bench);
    // rfind with position 0 returns 0 only when the transcript starts with this text.
    EXPECT_EQ(
        transcript.rfind("Testing...Error:  ch=0 addr=0x 100  Did not initialize to zero\n", 0), 0u)
        << transcript.substr(0, 200);
    EXPECT_NE(transcript.find("R/W error: ch=0 addr=0x 17F  0x1 written, 0x80000001 read\n"),
              std::string::npos);
    // Every pattern but bit 31 itself fails on channel 0; the others pass.
    EXPECT_EQ(transcript.find("0x80000000 written"), std::string::npos);
    EXPECT_EQ(transcript.find("ch=1"), std::string::npos);
    EXPECT_EQ(transcript.find("okay"), std::string::npos);
    EXPECT_EQ(transcript.find("Okay"), std::string::npos);
}

// Without a board every read fails: the test still runs to its end, with
// one error box for the whole command and no okay line.
TEST(MemoryTestFaults, MissingBoardRunsToTheEndWithOneErrorBox) {
    // The LPT front is used here; with noBoard set, every access fails.
    SimBench bench(sim::ChipType::Qrx74310, {}, kLpt1, ChipClock::Stopped);
    bench.transportFaults.noBoard = true;

    const std::string transcript = runMemoryTestOn(bench);

    EXPECT_EQ(bench.console.messageBoxes().size(), 1u);
    EXPECT_EQ(transcript.find("okay"), std::string::npos);
    EXPECT_EQ(transcript.find("Okay"), std::string::npos);
    // "Press a key" is exactly 11 characters, so this checks that the transcript ends with it.
    EXPECT_EQ(transcript.substr(transcript.size() - 11), "Press a key");
}

}  // namespace
}  // namespace qrx::test
