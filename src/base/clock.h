// Time of day for everything that measures elapsed time (sync waits, USB
// check intervals, the simulated board's time). Tests inject their own.
#pragma once

#include <cstdint>

namespace qrx {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since local midnight; wraps at midnight like a wall clock.
    virtual std::int64_t microsOfDay() = 0;
    // The same with nanoseconds, for the simulated board: a clock without a
    // finer reading gives whole microseconds.
    virtual std::int64_t nanosOfDay() { return microsOfDay() * 1000; }
    virtual void sleepMs(int milliseconds) = 0;
    // Calendar time in seconds since 1970 (UTC), for dates written in files.
    virtual std::int64_t secondsSinceEpoch();
    // A transport access to the board just took this long. Real time passes
    // by itself; a virtual clock advances by it.
    virtual void accessTook(std::int64_t /*nanoseconds*/) {}
};

inline constexpr std::int64_t kNanosPerDay = 86'400'000'000'000LL;

// The real clock (platform-independent enough to live here: std::chrono).
Clock& systemClock();

}  // namespace qrx
