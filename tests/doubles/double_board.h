// The simulated evaluation board behind a test double of a system library,
// set up from environment variables with a common prefix:
//   <PREFIX>_SIM_FAULTS  comma-separated fault names as --sim-fault takes them
//   <PREFIX>_COLD=1      the board starts with its FPGA unconfigured
//   <PREFIX>_CLOCK=HZ    the oscillator and both clock inputs (default 65 MHz):
//                        a slow clock keeps a long command's chip work small
//   <PREFIX>_DUMP=FILE   receives the chip's registers (register value file
//                        lines) when the double is finished with the board
// A mistake in these stops the process: a test must not pass on a board it
// did not ask for.
#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_transport_faults.h"

namespace qrx::doubles {

// Host time as the board sees it: waits cost nothing. A time-out inside the
// simulated board passes at once instead of holding the program up. With a
// step limit, real time between two readings counts up to that limit only:
// a program that was not scheduled for a while (a loaded machine) does not
// make the board simulate that while, which would cost more time still.
class SkippingClock final : public Clock {
  public:
    explicit SkippingClock(std::int64_t stepLimitMicros = 0) : stepLimit_(stepLimitMicros) {}
    std::int64_t microsOfDay() override;
    void sleepMs(int milliseconds) override { skippedMicros_ += std::int64_t{milliseconds} * 1000; }

  private:
    std::int64_t stepLimit_;
    std::int64_t skippedMicros_ = 0;
    std::int64_t lastReal_ = -1;
    std::int64_t counted_ = 0;
};

struct DoubleBoard {
    explicit DoubleBoard(std::int64_t stepLimitMicros) : clock(stepLimitMicros) {}
    SkippingClock clock;
    sim::TransportFaults faults;
    std::unique_ptr<sim::SimEvalBoard> board;
    std::string dumpPath;

    // Writes the chip's registers to dumpPath, if one was given.
    void dump() const;
};

// stepLimitMicros: see SkippingClock (0: real time counts in full).
std::unique_ptr<DoubleBoard> makeDoubleBoard(const std::string& envPrefix,
                                             std::int64_t stepLimitMicros = 0);

// The variable's value; empty when unset.
std::string environmentValue(const std::string& name);

// Prints "<who>: <what>" and aborts.
[[noreturn]] void stopWithMisuse(const char* who, const std::string& what);

}  // namespace qrx::doubles
