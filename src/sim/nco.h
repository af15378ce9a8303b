// Carrier NCO table and the complex mixer (multiplication by e^(+j phi)).
#pragma once

#include <cstdint>

namespace qrx::sim {

struct Phasor {
    std::int32_t cos;
    std::int32_t sin;
};

// Table entry for a 32-bit phase (index = phase[31:12]); amplitude 2^17 - 1.
const Phasor* ncoTable();
inline Phasor ncoPhasor(std::uint32_t phase) {
    return ncoTable()[phase >> 12];
}

// rnd_k(v) = (v + 2^(k-1)) >> k, arithmetic.
inline std::int64_t roundShift(std::int64_t v, unsigned k) {
    return (v + (std::int64_t{1} << (k - 1))) >> k;
}

inline std::int64_t saturate(std::int64_t v, unsigned bits) {
    std::int64_t hi = (std::int64_t{1} << (bits - 1)) - 1, lo = -(std::int64_t{1} << (bits - 1));
    return v > hi ? hi : v < lo ? lo : v;
}

// Mixer: real input u or complex (uI, uQ) times the phasor.
inline void mixReal(std::int64_t u, Phasor p, std::int64_t& i, std::int64_t& q) {
    i = roundShift(u * p.cos, 17);
    q = roundShift(u * p.sin, 17);
}
inline void mixComplex(std::int64_t ui, std::int64_t uq, Phasor p, std::int64_t& i,
                       std::int64_t& q) {
    i = roundShift(ui * p.cos - uq * p.sin, 17);
    q = roundShift(ui * p.sin + uq * p.cos, 17);
}

}  // namespace qrx::sim
