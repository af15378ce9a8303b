// Host time that passes only when the program accesses the board or waits:
// each access advances it by what the real transport would take, a wait by
// its length, without sleeping. A script then sees the same board on every
// run and machine, and runs as fast as the simulator computes.
#pragma once

#include <atomic>

#include "base/clock.h"

namespace qrx {

class VirtualClock final : public Clock {
  public:
    // Starts at noon, so that a long run does not wrap at midnight, on a
    // fixed day: dates written in files are the same on every run too.
    static constexpr std::int64_t kStartNanos = 12LL * 3600 * 1'000'000'000;
    static constexpr std::int64_t kDayStartSeconds = 946'684'800;  // 2000-01-01 UTC

    std::int64_t microsOfDay() override { return nanosOfDay() / 1000; }
    std::int64_t nanosOfDay() override { return nanos_.load() % kNanosPerDay; }
    std::int64_t secondsSinceEpoch() override {
        return kDayStartSeconds + nanos_.load() / 1'000'000'000;
    }
    void sleepMs(int milliseconds) override {
        if (milliseconds > 0) nanos_ += static_cast<std::int64_t>(milliseconds) * 1'000'000;
    }
    void accessTook(std::int64_t nanoseconds) override {
        if (nanoseconds > 0) nanos_ += nanoseconds;
    }

  private:
    std::atomic<std::int64_t> nanos_{kStartNanos};
};

}  // namespace qrx
