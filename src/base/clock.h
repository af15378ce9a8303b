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
    virtual void sleepMs(int milliseconds) = 0;
};

// The real clock (platform-independent enough to live here: std::chrono).
Clock& systemClock();

}  // namespace qrx
