// Status register 1 of the board's capture engine, clock by clock: the board
// runs at 1 MHz and a frozen host clock, so every access is exactly one clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/board/sim_eval_board.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

using testing::ManualClock;

constexpr std::uint16_t kNoSyncD = 4;

struct SyncDCase {
    unsigned serialClockCode;  // 0xF803: bit period of 2^(code-1) clocks
    unsigned bytes;            // capture bytes per sample
    bool captureD;             // output D among the captured outputs
};

class SyncDStatus : public ::testing::TestWithParam<SyncDCase> {};

// A sync start on SYNCD clears status bit 2 only once the board has taken its
// word in: 8 x bytes bit periods after the sync period, not at the sync period.
TEST_P(SyncDStatus, ClearsAfterTheWordPeriodsOfTheFirstSyncStart) {
    const SyncDCase& c = GetParam();
    ManualClock clock;
    SimBoardOptions options;
    options.signal.clocks.oscillatorHz = 1e6;
    auto board = makeSimEvalBoard(clock, options);
    const unsigned q = 1u << (c.serialClockCode - 1);
    board->writeChip(0xF803, c.serialClockCode);
    board->writeRegister(2, 99);
    board->writeRegister(
        3, static_cast<std::uint16_t>(((c.bytes - 1) << 4) | (c.captureD ? 0x0400 : 0x2000)));
    board->writeRegister(1, 0);
    board->writeRegister(1, 1);
    // Start from the beginning of a bit period, then force SYNCD high.
    while (board->boardTime() % q != 0) board->readRegister(1);
    ASSERT_TRUE(board->readRegister(1) & kNoSyncD);
    board->writeChip(0xF800, 0x02010000);
    // The write acts before clock boardTime(): the board has not looked at
    // that clock's bit period yet, and sees the pin high from it on.
    const std::int64_t syncPeriod = board->boardTime() / q;
    const std::int64_t taken = (syncPeriod + 8 * c.bytes + 1) * q;

    std::int64_t clearedAt = -1;
    while (board->boardTime() < taken + 4 * q) {
        std::uint16_t status = board->readRegister(1);
        if (!(status & kNoSyncD)) {
            clearedAt = board->boardTime();
            break;
        }
    }
    EXPECT_EQ(clearedAt, taken) << "sync period " << syncPeriod;
}

INSTANTIATE_TEST_SUITE_P(Periods, SyncDStatus,
                         ::testing::Values(SyncDCase{1, 1, true}, SyncDCase{1, 3, true},
                                           SyncDCase{2, 2, false}, SyncDCase{3, 3, true}),
                         [](const auto& info) {
                             return "q" + std::to_string(1u << (info.param.serialClockCode - 1)) +
                                    "_b" + std::to_string(info.param.bytes) +
                                    (info.param.captureD ? "_capturingD" : "_capturingB");
                         });

}  // namespace
}  // namespace qrx::sim
