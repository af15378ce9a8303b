// The SyncI input pin: pulsed from the signal file's [BOARD] section, seen in
// board register 19 bit 6, and a SyncIn for the chip on its rising edges. The
// board runs at 1 MHz on a frozen host clock: every access is one clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/sim_eval_board.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

using testing::ManualClock;

std::unique_ptr<SimEvalBoard> boardWithSignal(ManualClock& clock, const std::string& board) {
    SimBoardOptions options;
    std::string error;
    EXPECT_TRUE(parseSignalSettings("[BOARD]\noscillator 1e6\n" + board, options.signal, error))
        << error;
    return makeSimEvalBoard(clock, options);
}

struct PinCase {
    const char* line;
    std::vector<std::int64_t> highClocks;  // among clocks 1-20
};

class SyncInPin : public ::testing::TestWithParam<PinCase> {};

TEST_P(SyncInPin, Register19Bit6FollowsTheSignalFile) {
    ManualClock clock;
    auto board = boardWithSignal(clock, GetParam().line);
    std::vector<std::int64_t> high;
    while (board->boardTime() < 20) {
        std::uint16_t pins = board->readRegister(19);
        if (pins & 0x40) high.push_back(board->boardTime());
        // The other pins stay as they were: out of reset, every enable high.
        EXPECT_EQ(pins & ~0x40, 0xF80);
    }
    EXPECT_EQ(high, GetParam().highClocks);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SyncInPin,
    ::testing::Values(PinCase{"", {}}, PinCase{"synci off", {}}, PinCase{"synci at 6", {6}},
                      PinCase{"synci at 6 3", {6, 7, 8}},
                      PinCase{"synci every 5 2 2", {2, 3, 7, 8, 12, 13, 17, 18}},
                      PinCase{"synci every 7", {7, 14}}));

TEST(SyncInSettings, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"synci", "line 2: synci needs: off, at CLOCK [WIDTH] or every R [PHASE [WIDTH]]"},
        {"synci at -1", "line 2: synci at needs a clock >= 0"},
        {"synci at 5 0", "line 2: synci at: the width is a number of clocks >= 1"},
        {"synci every 1", "line 2: synci every needs a period >= 2"},
        {"synci every 4 0 4", "line 2: synci every: the width is 1 to R - 1 clocks"},
        {"synci every 4 x", "line 2: synci every: bad phase"},
    };
    for (const Case& c : cases) {
        SignalSettings s;
        std::string error;
        EXPECT_FALSE(parseSignalSettings(std::string("[BOARD]\n") + c.line, s, error)) << c.line;
        EXPECT_EQ(error, c.error);
    }
}

struct EdgeCase {
    const char* what;
    std::uint32_t syncControl;  // 0xF802
    std::uint32_t reg4;
    bool loads;
};

class SyncInEdge : public ::testing::TestWithParam<EdgeCase> {};

// A rising edge on SyncI is a SyncIn before its clock: here the reaction that
// loads the pending NCO word (0xF802 bits 6 and 5 with register 4 bit 3).
TEST_P(SyncInEdge, ActsOnTheClockItRisesOn) {
    const EdgeCase& c = GetParam();
    ManualClock clock;
    auto board = boardWithSignal(clock, "synci at 40 5");
    board->writeChip(0xF802, c.syncControl);
    board->writeChip(0x0004, c.reg4);
    board->writeChip(0x0005, 0x12345678);  // pending, not strobed
    std::int64_t loadedAt = -1;
    while (board->boardTime() < 60) {
        std::uint32_t active = board->readChip(0x0006);
        if (active == 0x12345678 && loadedAt < 0) loadedAt = board->boardTime();
    }
    // An access at board time 40 comes before clock 40, the edge's.
    EXPECT_EQ(loadedAt, c.loads ? 41 : -1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Reactions, SyncInEdge,
    ::testing::Values(EdgeCase{"channel 0 responds and loads", 0x60000000, 0x08, true},
                      EdgeCase{"channel 0 does not respond", 0x20000000, 0x08, false},
                      EdgeCase{"register 4 does not allow the load", 0x60000000, 0x00, false},
                      EdgeCase{"only channel 1 responds", 0x00600000, 0x08, false}));

}  // namespace
}  // namespace qrx::sim
