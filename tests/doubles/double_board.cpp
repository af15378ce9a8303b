#include "double_board.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sim/chip/chip_dump.h"
#include "sim/board/sim_fault_option.h"

namespace qrx::doubles {

std::int64_t SkippingClock::microsOfDay() {
    constexpr std::int64_t kDay = 86'400'000'000;
    return (systemClock().microsOfDay() + skippedMicros_) % kDay;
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

std::unique_ptr<DoubleBoard> makeDoubleBoard(const std::string& prefix) {
    auto result = std::make_unique<DoubleBoard>();
    sim::SimBoardOptions options;
    options.excludeOwnRunTime = true;
    std::istringstream faults(environmentValue(prefix + "_SIM_FAULTS"));
    for (std::string name; std::getline(faults, name, ',');) {
        if (std::string why = sim::applySimFault(name, result->faults, options.faults);
            !why.empty())
            stopWithMisuse(prefix.c_str(), why);
    }
    const std::string cold = environmentValue(prefix + "_COLD");
    if (!cold.empty() && cold != "0" && cold != "1")
        stopWithMisuse(prefix.c_str(), prefix + "_COLD takes 0 or 1");
    options.cold = cold == "1";
    result->dumpPath = environmentValue(prefix + "_DUMP");
    result->board = sim::makeSimEvalBoard(result->clock, options);
    return result;
}

}  // namespace qrx::doubles
