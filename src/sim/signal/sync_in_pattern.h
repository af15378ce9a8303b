// The level the board's generator puts on the chip's SyncI pin, clock by
// clock: low, one pulse, or a pulse every R clocks. A rising edge is a
// SyncIn for the chip.
#pragma once

#include <cstdint>
#include <limits>

namespace qrx::sim {

struct SyncInPattern {
    enum class Kind { Off, At, Every };
    Kind kind = Kind::Off;
    std::int64_t at = 0;     // At: the clock the pulse starts on
    std::int64_t every = 2;  // Every: period R in clocks
    std::int64_t phase = 0;  // Every: pulses start on clocks n with (n - phase) mod R = 0
    std::int64_t width = 1;  // clocks high per pulse (Every: fewer than R)

    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    // Level during clock n (n >= 0; the pin is low before clock 0).
    bool high(std::int64_t n) const {
        switch (kind) {
            case Kind::At:
                return n >= at && n - at < width;
            case Kind::Every:
                return n >= 0 && offset(n) < width;
            case Kind::Off:
                break;
        }
        return false;
    }

    // First clock at or after n on which a pulse starts (kNever: none).
    std::int64_t nextRise(std::int64_t n) const {
        if (n < 0) n = 0;
        switch (kind) {
            case Kind::At:
                return at >= n ? at : kNever;
            case Kind::Every: {
                std::int64_t o = offset(n);
                return o == 0 ? n : n + (every - o);
            }
            case Kind::Off:
                break;
        }
        return kNever;
    }

    // First clock at or after n on which the level differs from that of
    // clock n - 1 (kNever: none).
    std::int64_t nextChange(std::int64_t n) const {
        if (n < 0) n = 0;
        switch (kind) {
            case Kind::At:
                return n <= at ? at : n <= at + width ? at + width : kNever;
            case Kind::Every: {
                std::int64_t start = n - offset(n);  // of the latest pulse period
                if (start == n) return n;
                return start + width >= n ? start + width : start + every;
            }
            case Kind::Off:
                break;
        }
        return kNever;
    }

  private:
    std::int64_t offset(std::int64_t n) const {
        std::int64_t o = (n - phase) % every;
        return o < 0 ? o + every : o;
    }
};

}  // namespace qrx::sim
