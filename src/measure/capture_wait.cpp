/*
 * Bounds and runs the wait for an armed capture to fill the board's sample memory, and reports a
 * capture that did not fill. captureWaitLimitMs turns a sample count and rate into a number of
 * polls. waitForCaptureComplete spends at most that many polls reading the status register. A
 * timed-out wait is what the caller reports through reportCaptureNotFilled.
 */
#include "measure/capture_wait.h"

#include <cmath>
#include <string>

namespace qrx {

namespace {

constexpr long kSyncAllowanceMs = 3000;
// A day: beyond any capture the sample memory holds, and far from overflow.
constexpr double kLongestWaitMs = 86400000.0;
constexpr std::uint16_t kCaptureComplete = 0x2;

}  // namespace

long captureWaitLimitMs(double samples, double sampleRate) {
    double extra = 0.0;
    // Example: 1000 samples at 1000 samples per second give extra = 2000 ms, so the limit is 5000.
    if (sampleRate > 0.0 && samples > 0.0) extra = 2.0 * samples / sampleRate * 1000.0;
    // Written as a negated comparison so that an infinite or not-a-number extra is also clamped to
    // a day.
    if (!(extra < kLongestWaitMs)) extra = kLongestWaitMs;
    return kSyncAllowanceMs + static_cast<long>(std::ceil(extra));
}

CaptureWaitResult waitForCaptureComplete(BoardAccess& board, std::int16_t port, std::int16_t select,
                                         long limitMs, const std::function<bool()>& interrupted) {
    for (long poll = 0;; ++poll) {
        if (interrupted && interrupted()) return CaptureWaitResult::Interrupted;
        const std::uint16_t status = board.readBoardRegister(port, select, BoardAccess::kRegStatus);
        // Checked after the read, so a status read while the latch is set is never taken as
        // completion.
        if (board.boardErrorLatch()) return CaptureWaitResult::BoardFailed;
        if (status & kCaptureComplete) return CaptureWaitResult::Complete;
        // Tested after the completion check, so a capture that completes on the last poll still
        // counts as Complete. TimedOut comes after limitMs + 1 reads.
        if (poll >= limitMs) return CaptureWaitResult::TimedOut;
        board.clock().sleepMs(1);
    }
}

void reportCaptureNotFilled(Console& console, int outputMask) {
    std::string outputs;
    int count = 0;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(outputMask & (1 << bit))) continue;
        if (count > 0) outputs += ", ";
        outputs += "SD1";
        // Bit 0 names SD1D and bit 3 names SD1A; with mask 3 the text reads "outputs SD1D, SD1C".
        outputs += static_cast<char>('D' - bit);
        ++count;
    }
    const std::string text = "Samples did not arrive on " +
                             std::string(count == 1 ? "output " : "outputs ") + outputs +
                             ".\nVerify device configuration and try again.";
    console.messageBox("Capture data not present", text, MessageIcon::Error);
}

}  // namespace qrx
