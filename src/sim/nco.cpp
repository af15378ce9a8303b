/*
 * Builds a 2^20-entry table of cos and sin over one full turn, once on first call, scaled by 2^17
 * - 1 and rounded. The function-local static keeps the returned pointer valid for the rest of the
 * program.
 */
#include "sim/nco.h"

#include <cmath>
#include <vector>

namespace qrx::sim {

const Phasor* ncoTable() {
    static const std::vector<Phasor> table = [] {
        constexpr double kPi = 3.14159265358979323846;
        constexpr unsigned kSize = 1u << 20;
        constexpr double kAmplitude = (1 << 17) - 1;
        std::vector<Phasor> t(kSize);
        for (unsigned idx = 0; idx < kSize; ++idx) {
            double angle = 2.0 * kPi * idx / kSize;
            // std::round rounds halves away from zero.
            t[idx].cos = static_cast<std::int32_t>(std::round(kAmplitude * std::cos(angle)));
            t[idx].sin = static_cast<std::int32_t>(std::round(kAmplitude * std::sin(angle)));
        }
        return t;
    }();
    return table.data();
}

}  // namespace qrx::sim
