/*
 * Turns frame end times of day into a running elapsed time, keeps the last 16 ends, and gives
 * frames per second over them.
 */
#include "measure/frame_rate.h"

namespace qrx {

namespace {
constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;
}

void FrameRateMeter::frameDone(std::int64_t microsOfDay) {
    if (count_ == 0) {
        elapsed_ = 0;
    } else {
        std::int64_t step = microsOfDay - lastMicrosOfDay_;
        if (step < 0) step += kMicrosPerDay;
        elapsed_ += step;
    }
    lastMicrosOfDay_ = microsOfDay;
    ends_[count_ % kFramesKept] = elapsed_;
    ++count_;
}

double FrameRateMeter::framesPerSecond() const {
    if (count_ < 2) return 0.0;
    int kept = count_ < kFramesKept ? count_ : kFramesKept;
    std::int64_t oldest = ends_[(count_ - kept) % kFramesKept];
    std::int64_t span = elapsed_ - oldest;
    // Kept ends bound kept-1 intervals: 16 ends over 500000 µs give 15 * 1e6 / 500000 = 30 per
    // second.
    return span > 0 ? (kept - 1) * 1e6 / static_cast<double>(span) : 0.0;
}

}  // namespace qrx
