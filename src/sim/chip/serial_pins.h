// The serial output pins as the board sees them: frames the channels'
// serializers have scheduled (SD1, SD2, SYNC bit by bit period), OR'ed per
// pin, with the pin test overrides of 0xF800 on top.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qrx::sim {

struct SerialFrame {
    std::int64_t firstPeriod = 0;        // bit period of the first data bit
    unsigned bits1 = 0, bits2 = 0;       // number of bits on output 1 and 2
    std::array<std::uint64_t, 4> sd1{};  // bit k of the frame = MSB-first stream bit k
    std::array<std::uint64_t, 4> sd2{};
    // Sync activity per period relative to firstPeriod - 1 (index 0 = the
    // period before the first bit).
    std::array<std::uint64_t, 4> sync{};
    unsigned syncPeriods = 0;
    std::int64_t endPeriod() const { return firstPeriod + (bits1 > bits2 ? bits1 : bits2); }
};

// A channel's frames in time order. Frames nobody looks at (no capture
// running) must not pile up: beyond kCapacity the oldest is dropped. A ring,
// so the steady push and drop allocate nothing. Each queue has a cache line
// of its own: the channels push on different cores.
class alignas(64) FrameQueue {
  public:
    static constexpr std::size_t kCapacity = 8192;  // a power of two

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const SerialFrame& operator[](std::size_t i) const { return ring_[(head_ + i) & kMask]; }
    const SerialFrame& front() const { return ring_[head_]; }
    void push(const SerialFrame& f) {
        if (ring_.empty()) ring_.resize(kCapacity);
        if (size_ == kCapacity) popFront();
        ring_[(head_ + size_) & kMask] = f;
        ++size_;
    }
    void popFront() {
        head_ = (head_ + 1) & kMask;
        --size_;
    }
    void clear() { head_ = size_ = 0; }

    // Frames that end at or before this bit period will not be looked at
    // (no capture runs, and the pins are pruned to the present before anyone
    // reads them): the formatter need not build them.
    std::int64_t unwatchedThrough = std::numeric_limits<std::int64_t>::min();
    bool wanted(std::int64_t endPeriod) const { return endPeriod > unwatchedThrough; }

  private:
    static constexpr std::size_t kMask = kCapacity - 1;
    std::vector<SerialFrame> ring_;
    std::size_t head_ = 0, size_ = 0;
};

struct PinLevels {
    bool sd1 = false, sd2 = false, sync = false;
};

class SerialPins {
  public:
    // Clocks per bit period (0: no serial clock).
    unsigned clocksPerPeriod = 0;
    // Per channel: pin routing and sync polarity, as the channel's reg 20 says.
    std::array<unsigned, 4> sd1Mask{}, sd2Mask{};
    std::array<bool, 4> syncActiveLow{};
    std::array<FrameQueue, 4> frames;
    // Pin override (0xF800) state: levels forced when enabled.
    bool overrideEnabled = false;
    bool overrideSd2 = false;
    std::uint32_t overrideWord = 0;

    // Levels of output X (0 = A .. 3 = D) during bit period p.
    PinLevels levels(unsigned output, std::int64_t period) const;
    // Drops frames that ended before period p.
    void pruneBefore(std::int64_t period);
    void clear(unsigned channel) { frames[channel].clear(); }
};

}  // namespace qrx::sim
