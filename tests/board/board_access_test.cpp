// Layer-level behaviour: the sync check with its minute wrap, and the choice
// of transport by port code.
#include <gtest/gtest.h>

#include "board_fixture.h"

namespace qrx::testing {
namespace {

// Drives the status register from the fixture's manual clock, so waitForSync's polling sees the
// pulses appear at an exact simulated time.
class WaitForSyncTest : public BoardFixture {
  protected:
    // Status bit 2 set until the clock reaches `presentAtMs` after start.
    void syncAfter(std::int64_t startMicros, std::int64_t presentAtMs) {
        clock.set(startMicros);
        // Each read is counted. Bit 2 (0x4) reads as set until presentAtMs milliseconds after the
        // start and as clear from then on, so a clear bit 2 means the pulses are present.
        board.statusRegister = [this, startMicros, presentAtMs] {
            ++statusReads;
            return clock.microsOfDay() - startMicros >= presentAtMs * 1000 ? std::uint16_t{0}
                                                                           : std::uint16_t{0x4};
        };
    }
    int statusReads = 0;
};

TEST_F(WaitForSyncTest, ReturnsAsSoonAsThePulsesArePresent) {
    struct Case {
        std::int16_t port;
        std::int64_t presentAtMs;
    };
    // Port 888 goes over the parallel port and port 0 over USB. Pulses that appear after up to
    // 2999 ms stay inside the 3000 ms limit.
    for (const Case& c : {Case{888, 0}, Case{888, 1200}, Case{0, 0}, Case{0, 2999}}) {
        SCOPED_TRACE(c.presentAtMs);
        access.readBoardRegister(c.port, 0, 0);  // opens a USB board beforehand
        // The start is 10 hours plus 5 ms, in microseconds of the day.
        const std::int64_t start = 10 * 3600 * 1000000LL + 5000;
        syncAfter(start, c.presentAtMs);
        EXPECT_EQ(access.waitForSync(c.port, 0, 3000), 0);
        // The call returns no more than 1 ms after the bit clears, so polling does not overshoot
        // the moment the pulses appear.
        EXPECT_LE(clock.microsOfDay() - start, (c.presentAtMs + 1) * 1000);
        EXPECT_TRUE(console.messageBoxes().empty());
    }
}

TEST_F(WaitForSyncTest, TimesOutAfterTheLimitAlsoAcrossTheMinute) {
    // The starts are 12 minutes plus 5 s, 59.5 s and 58 s. The last two make the 3000 ms window
    // run into the next minute, so the elapsed time must still count correctly across that
    // boundary.
    for (std::int64_t startMs : {12 * 60000 + 5000, 12 * 60000 + 59500, 12 * 60000 + 58000}) {
        SCOPED_TRACE(startMs);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, ports, usb);
        // Pulses due after 1000000 ms keep bit 2 set for the whole wait.
        syncAfter(startMs * 1000, 1000000);
        EXPECT_EQ(a.waitForSync(888, 0, 3000), 1);
        const std::int64_t waitedMs = (clock.microsOfDay() - startMs * 1000) / 1000;
        // The time-out lands just past 3000 ms and no later than 3002 ms.
        EXPECT_GT(waitedMs, 3000);
        EXPECT_LE(waitedMs, 3002);
        ASSERT_EQ(boxes.messageBoxes().size(), 1u);
        EXPECT_EQ(boxes.messageBoxes()[0].caption, "SYNCD not present");
        EXPECT_EQ(boxes.messageBoxes()[0].text,
                  "Sync pulses are not present on output SD1D.\n"
                  "Verify device configuration and try again.");
        // A missing sync shows its message box but does not set the board error latch.
        EXPECT_FALSE(a.boardErrorLatch());
    }
}

// A limit of 65536 + 100 acts as 100 ms, so the wait ends within 102 ms.
TEST_F(WaitForSyncTest, TimeOutIsTakenModulo65536) {
    syncAfter(5000 * 1000, 1000000);
    EXPECT_EQ(access.waitForSync(888, 0, 65536 + 100), 1);
    EXPECT_LE(clock.microsOfDay() - 5000 * 1000, 102 * 1000);
}

// With no board, both calls report 1, but the two calls together show only one box, and it is a
// board error rather than the sync message.
TEST_F(WaitForSyncTest, BoardErrorIsNoSync) {
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        SCOPED_TRACE(port);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, ports, usb);
        faults.noBoard = true;
        EXPECT_EQ(a.waitForSync(port, 0, 3000), 1);
        EXPECT_EQ(a.waitForSync(port, 0, 3000), 1);
        ASSERT_EQ(boxes.messageBoxes().size(), 1u);
        EXPECT_NE(boxes.messageBoxes()[0].caption, "SYNCD not present");
        faults.noBoard = false;
    }
}

TEST_F(WaitForSyncTest, ReadsStatusWithTheGivenSelect) {
    lptPort().recordCycles(true);
    syncAfter(0, 0);
    access.waitForSync(888, 2, 3000);
    // With select 2, the fourth recorded port cycle is a write of 0x81 at offset 0.
    EXPECT_EQ(lptPort().cycles()[3], (sim::PortCycle{true, 0, 0x81}));
}

}  // namespace
}  // namespace qrx::testing
