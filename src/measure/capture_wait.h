// Waiting for an armed capture to fill the board's sample memory. Board
// register 1 says so: bit 0 while the capture runs, bit 1 once it is
// complete. Samples are read out only after that, so no read ever waits
// on a word the board has not captured, and none that it has not is
// written anywhere.
#pragma once

#include <cstdint>
#include <functional>

#include "board/board_access.h"
#include "ui/console.h"

namespace qrx {

enum class CaptureWaitResult { Complete, TimedOut, Interrupted, BoardFailed };

// Longest wait for `samples` at `sampleRate` samples per second: the 3 s the
// sync is given, plus twice the time the samples take. A rate that is not a
// positive number adds nothing.
long captureWaitLimitMs(double samples, double sampleRate);

// Polls register 1 once per millisecond until the capture is complete, for
// at most limitMs polls. Counted in polls, not read off the clock: each poll
// lets the board run at least a millisecond, also a simulated board that
// runs slower than the host's clock. `interrupted` is asked before every
// poll; true ends the wait.
CaptureWaitResult waitForCaptureComplete(BoardAccess& board, std::int16_t port, std::int16_t select,
                                         long limitMs, const std::function<bool()>& interrupted);

// The message box of a capture that did not fill, naming its outputs (mask
// bits as readSamples takes them: bit 0 = D ... bit 3 = A).
void reportCaptureNotFilled(Console& console, int outputMask);

}  // namespace qrx
