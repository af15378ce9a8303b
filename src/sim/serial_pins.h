// The serial output pins as the board sees them: frames the channels'
// serializers have scheduled (SD1, SD2, SYNC bit by bit period), OR'ed per
// pin, with the pin test overrides of 0xF800 on top.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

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
    std::array<std::deque<SerialFrame>, 4> frames;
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
