/*
 * Builds the simulated evaluation board for a library test double from environment variables, and
 * supplies the clock that board runs on. makeDoubleBoard reads the fault list, cold start, clock
 * rate and dump path, and stops the process through stopWithMisuse on any malformed value. It then
 * creates the board on the double's own SkippingClock, and dump later writes the chip's registers
 * to the file that was named.
 */
#include "double_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sim/board/sim_fault_option.h"
#include "sim/chip/chip_dump.h"

namespace qrx::doubles {

// With a step limit, the first reading counts as a step of zero. After that, each real step is
// capped: with a limit of 1000 and readings of 5000 then 9000, counted time goes from 5000 to
// 6000. Skipped sleep time is added on top, and the sum is wrapped to a day.
std::int64_t SkippingClock::microsOfDay() {
    constexpr std::int64_t kDay = 86'400'000'000;
    const std::int64_t real = systemClock().microsOfDay();
    if (stepLimit_ <= 0) return (real + skippedMicros_) % kDay;
    if (lastReal_ < 0) counted_ = real;
    std::int64_t step = lastReal_ < 0 ? 0 : real - lastReal_;
    // The clock wrapped between readings: a previous reading of 86,399,999,000 and a new one of
    // 500 give a step of -86,399,998,500, and adding kDay makes it 1,500.
    if (step < 0) step += kDay;  // midnight
    counted_ += std::min(step, stepLimit_);
    lastReal_ = real;
    return (counted_ + skippedMicros_) % kDay;
}

std::string environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

void stopWithMisuse(const char* who, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", who, what.c_str());
    std::fflush(stderr);
    std::abort();
}

void DoubleBoard::dump() const {
    if (dumpPath.empty() || !board) return;
    std::string error;
    if (!sim::writeChipDump(board->chip(), dumpPath, error))
        std::fprintf(stderr, "test double: %s\n", error.c_str());
}

std::unique_ptr<DoubleBoard> makeDoubleBoard(const std::string& prefix,
                                             std::int64_t stepLimitMicros) {
    auto result = std::make_unique<DoubleBoard>(stepLimitMicros);
    sim::SimBoardOptions options;
    options.excludeOwnRunTime = true;
    std::istringstream faults(environmentValue(prefix + "_SIM_FAULTS"));
    // Each name goes to both the double's transport faults and the board options; a non-empty
    // reason from applySimFault stops the process.
    for (std::string name; std::getline(faults, name, ',');) {
        if (std::string why = sim::applySimFault(name, result->faults, options.faults);
            !why.empty())
            stopWithMisuse(prefix.c_str(), why);
    }
    const std::string cold = environmentValue(prefix + "_COLD");
    if (!cold.empty() && cold != "0" && cold != "1")
        stopWithMisuse(prefix.c_str(), prefix + "_COLD takes 0 or 1");
    // Only "1" starts the board cold; "0" and an unset variable both leave it configured.
    options.cold = cold == "1";
    if (const std::string hz = environmentValue(prefix + "_CLOCK"); !hz.empty()) {
        char* end = nullptr;
        const double rate = std::strtod(hz.c_str(), &end);
        // The whole string must parse. NaN fails the range test too, because every comparison with
        // NaN is false.
        if (end == hz.c_str() || *end != '\0' || !(rate >= 1e3 && rate <= 1e9))
            stopWithMisuse(prefix.c_str(), prefix + "_CLOCK takes a rate in Hz, 1e3 to 1e9");
        // One rate is used for the oscillator and both clock inputs.
        options.signal.clocks = {rate, rate, rate};
    }
    result->dumpPath = environmentValue(prefix + "_DUMP");
    // The board is handed result->clock; clock is declared before board in DoubleBoard, so the
    // board is destroyed before the clock it uses.
    result->board = sim::makeSimEvalBoard(result->clock, options);
    return result;
}

}  // namespace qrx::doubles
