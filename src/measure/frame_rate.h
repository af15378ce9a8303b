// Frames per second over the last few frames, from the times they ended.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

class FrameRateMeter {
  public:
    // A frame ended at this time of day (microseconds; wraps at midnight).
    void frameDone(std::int64_t microsOfDay);
    // Frames per second over the frames kept; 0 until two have ended.
    double framesPerSecond() const;
    void restart() { count_ = 0; }

  private:
    static constexpr int kFramesKept = 16;
    // Times since the first frame, unwrapped across midnight.
    std::array<std::int64_t, kFramesKept> ends_{};
    int count_ = 0;  // frames seen since the restart
    std::int64_t lastMicrosOfDay_ = 0;
    std::int64_t elapsed_ = 0;
};

}  // namespace qrx
