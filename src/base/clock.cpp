/*
 * Provides the real Clock: SystemClock reads std::chrono::system_clock and converts it to local
 * time of day, and systemClock hands out one shared instance.
 */
#include "base/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace qrx {

namespace {

class SystemClock final : public Clock {
public:
    // Truncates the nanosecond reading to whole microseconds.
    std::int64_t microsOfDay() override { return nanosOfDay() / 1000; }
    std::int64_t nanosOfDay() override {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t t = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&t, &local);
        auto nanos = duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000;
        // Example: 01:02:03.5 local gives (1·3600 + 2·60 + 3)·1e9 + 5e8 = 3 723 500 000 000 ns.
        return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1'000'000'000LL +
               nanos;
    }
    void sleepMs(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

std::int64_t Clock::secondsSinceEpoch() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

Clock& systemClock() {
    // Built on first call; C++ makes that initialisation thread-safe.
    static SystemClock clock;
    return clock;
}

}  // namespace qrx
