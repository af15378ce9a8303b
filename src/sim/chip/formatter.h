// Output formatter (CORDIC magnitude and phase, dp/dt, slot sources,
// monitor latches) and the serializer that turns a formatter sample into a
// serial frame on the pins (slots, widths, rounding, sync, holding register).
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip/serial_pins.h"

namespace qrx::sim {

struct FormatterConfig {
    bool dpdt = false;
    unsigned dpdtDelay = 1;
    unsigned phaseGain = 0;
    unsigned magGain = 0;
    unsigned outputDelay = 0;
    bool late = false, coincident = false;
    std::array<std::uint8_t, 7> slots1{}, slots2{};
    unsigned bits1 = 0, bits2 = 0;  // a frame's length on each output

    static FormatterConfig fromRegisters(const std::uint32_t* reg);
};

struct FormatterInput {
    std::int32_t i, q;    // after the AGC
    std::int32_t i2, q2;  // before the AGC
    std::uint16_t agcCode;
    bool serial;
};

class Formatter {
  public:
    void reset();           // soft reset, reset: history and serializer cleared
    void idleSerializer();  // output reset: serializer idle

    void sample(const FormatterConfig& cfg, const FormatterInput& in, std::int64_t t,
                unsigned clocksPerPeriod, FrameQueue& frames);
    // A held sample whose frame may start by clock `to`.
    void flush(const FormatterConfig& cfg, std::int64_t to, unsigned clocksPerPeriod,
               FrameQueue& frames);

    // The monitor latches of the last sample.
    std::array<std::uint16_t, 8> monitor() const;

  private:
    // A sample waiting for its frame. The CORDIC's magnitude and phase are
    // worked out only for slots that send them (the usual I and Q slots do
    // not), from what they depended on when the sample was formed.
    struct Pending {
        std::array<std::uint32_t, 8> source;  // slot source words by type (3, 4 on demand)
        std::int32_t i = 0, q = 0;
        bool hasOlder = false;  // the sample dpdt looks back to
        std::int32_t olderI = 0, olderQ = 0;
        bool dpdt = false;
        unsigned phaseGain = 0, magGain = 0;
    };
    static void polarSlots(const Pending& p, std::uint32_t& magSlot, std::uint32_t& phaseSlot);
    void startFrame(const FormatterConfig& cfg, const Pending& p, std::int64_t t,
                    unsigned clocksPerPeriod, FrameQueue& frames);

    // I and Q of the last eight samples, for dpdt.
    std::array<std::int32_t, 8> historyI_{}, historyQ_{};
    unsigned formed_ = 0;
    bool haveLast_ = false;
    std::int32_t lastI_ = 0, lastQ_ = 0;
    std::int64_t busyUntil_ = 0;
    bool haveHeld_ = false;
    Pending held_{};
    std::array<std::uint16_t, 8> monitor_{};
};

// Slot word of width w from a 32-bit source of the given type.
std::uint32_t slotValue(unsigned type, unsigned width, std::uint32_t src);

}  // namespace qrx::sim
