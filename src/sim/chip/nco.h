// Carrier NCO table and the complex mixer (multiplication by e^(+j phi)).
#pragma once

#include <cstdint>

namespace qrx::sim {

struct Phasor {
    std::int32_t cos;
    std::int32_t sin;
};

// round((2^17 - 1) cos(2 pi i / 2^20)) for i = 0 .. 2^18, in half the memory
// of plain 32-bit entries (the front ends read it at random every clock, so
// it should stay in the core's cache): the low 16 bits per entry, and bit 16,
// which is set exactly on the entries before `highEnd` (cos falls monotonically).
struct NcoQuarter {
    const std::uint16_t* low;
    unsigned highEnd;

    std::int32_t operator[](unsigned i) const {
        return static_cast<std::int32_t>(low[i] | (i < highEnd ? 0x10000u : 0u));
    }
};
const NcoQuarter& ncoQuarterTable();
// The table entry computed straight from its definition.
std::int32_t ncoTableEntryDirect(unsigned idx, bool sine);

inline std::int32_t ncoCos(const NcoQuarter& quarter, unsigned idx) {
    constexpr unsigned kQ = 1u << 18;
    // Without branches: the quadrant changes every few clocks at high
    // carrier frequencies. Quadrants 1 and 3 read mirrored, 1 and 2 negated.
    unsigned r = idx & (kQ - 1);
    unsigned quadrant = (idx >> 18) & 3u;
    unsigned mirror = quadrant & 1u;
    std::int32_t negate = static_cast<std::int32_t>(((quadrant + 1) >> 1) & 1u);
    std::int32_t v = quarter[mirror ? kQ - r : r];
    return (v ^ -negate) + negate;
}

// The table's cosine and sine for indices idx[k] (phase[31:12], < 2^20),
// computed rather than read: in a chunk of clocks that is faster than
// reading a table the size of the core's cache at random. Use only when
// ncoComputedExact(), which compares every index with the table once.
void ncoComputed(const std::uint32_t* idx, unsigned n, double* cosOut, double* sinOut);
bool ncoComputedExact();
// mixReal of u[k] with the computed phasor of idx[k], for |u[k]| < kMixInputLimit,
// into iq[2k] (I) and iq[2k + 1] (Q).
void ncoMixComputed(const std::uint32_t* idx, const std::int64_t* u, unsigned n, std::int64_t* iq);
// The same for fixed-point port words on consecutive enabled clocks: u[k] =
// 8 (int16)(word[k] ^ flip) at the phases phase + k advance.
void ncoMixWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                 std::uint32_t advance, unsigned n, std::int64_t* iq);

// Table entry for a 32-bit phase (index = phase[31:12]); amplitude 2^17 - 1.
inline Phasor ncoPhasor(std::uint32_t phase) {
    static const NcoQuarter& quarter = ncoQuarterTable();
    unsigned idx = phase >> 12;
    return {ncoCos(quarter, idx), ncoCos(quarter, (idx - (1u << 18)) & 0xFFFFFu)};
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
