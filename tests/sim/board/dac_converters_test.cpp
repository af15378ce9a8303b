// The board's D/A converters follow the output board register 0 bits 5-4
// select, taking its SD1 and SD2 words as a two-byte capture would.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/board/sim_eval_board.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

using testing::ManualClock;

// Channels 0 and 3 on a DC input (the uP register) with the NCO at 0 Hz:
// a steady output I = 0x2E5908, Q = 0 (24 bits). Each channel drives its own
// pins; channel 0 sends Q on SD1 and I on SD2, channel 3 the other way round.
std::unique_ptr<SimEvalBoard> steadyOutputs(ManualClock& clock) {
    auto board = makeSimEvalBoard(clock);
    testing::programCommon(*board);
    for (unsigned c : {0u, 3u}) {
        testing::ChannelSetup s;  // the uP input on every clock
        s.reg20 = 0x00200000 | (1u << (16 + c)) | (1u << (12 + c));
        testing::programChannel(*board, c, s);
        auto a = [c](unsigned reg) { return static_cast<std::uint16_t>((c << 12) | reg); };
        board->writeChip(a(21), c == 0 ? 0xC2 : 0xC1);
        board->writeChip(a(23), c == 0 ? 0x41 : 0x42);
    }
    board->writeChip(0xF809, 0);
    return board;
}

struct SourceCase {
    std::uint16_t control;  // board register 0
    std::uint16_t i, q;     // TP5, TP6
    bool flows;             // the selected output sends samples
};

class DacSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(DacSource, ConvertersShowTheSelectedOutputsWords) {
    const SourceCase& c = GetParam();
    ManualClock clock;
    auto board = steadyOutputs(clock);
    board->watchDacs(true);
    board->writeRegister(0, c.control);
    board->idle(1000);  // settled
    board->takeDacSamples();
    board->idle(1000);
    auto words = board->takeDacSamples();
    EXPECT_EQ(board->dacs().i(), c.i);
    EXPECT_EQ(board->dacs().q(), c.q);
    if (!c.flows) {
        EXPECT_TRUE(words.empty());
        return;
    }
    // One word per output sample: every 60 clocks (the FIFO read period).
    EXPECT_NEAR(static_cast<double>(words.size()), 1000e-6 * 65e6 / 60, 1);
    for (std::size_t k = 1; k < words.size(); ++k) {
        EXPECT_EQ(words[k].boardTime - words[k - 1].boardTime, 60) << k;
        EXPECT_EQ(words[k].i, c.i);
        EXPECT_EQ(words[k].q, c.q);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, DacSource,
                         ::testing::Values(SourceCase{0xC3, 0x2E59, 0x0000, true},     // D
                                           SourceCase{0xF3, 0x0000, 0x2E59, true},     // A
                                           SourceCase{0xE3, 0x0000, 0x0000, false}));  // B

TEST(DacConverters, ConvertNothingUnwatched) {
    ManualClock clock;
    auto board = steadyOutputs(clock);
    board->idle(2000);
    EXPECT_TRUE(board->takeDacSamples().empty());
    EXPECT_EQ(board->dacs().i(), 0);
}

}  // namespace
}  // namespace qrx::sim
