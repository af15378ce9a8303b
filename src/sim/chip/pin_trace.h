// Clock-exact history of the output pins that change inside a run rather
// than at its accesses or bit periods, kept only while the board records its
// pins: the Intrpt pulses, and on QRV7431 the NCO accumulator MSB that
// 0xF800 bits 4-7 put on the SD2 pins.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qrx::sim {

struct PinTrace {
    bool enabled = false;
    // Clocks on which Intrpt pulses (high for that clock only).
    std::vector<std::int64_t> intrpt;
    // Per channel, the clocks from which its NCO MSB shows a new level; the
    // level before the first is that of accumulator bit 31 at the run's start.
    std::array<std::vector<std::int64_t>, 4> ncoMsbChanges;

    void clear() {
        intrpt.clear();
        for (auto& v : ncoMsbChanges) v.clear();
    }
};

}  // namespace qrx::sim
