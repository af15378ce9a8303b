#include "sim/chip/nco.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/signal/vector_math.h"

namespace qrx::sim {

namespace {

constexpr unsigned kQuarter = 1u << 18;

}  // namespace

std::int32_t ncoTableEntryDirect(unsigned idx, bool sine) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kAmplitude = (1 << 17) - 1;
    double angle = 2.0 * kPi * idx / (1u << 20);
    // std::round rounds halves away from zero.
    return static_cast<std::int32_t>(
        std::round(kAmplitude * (sine ? std::sin(angle) : std::cos(angle))));
}

// A quarter wave is enough: no entry lies near a rounding tie, so the
// symmetric entries round to the same integers as the direct formula (the
// tests compare every entry).
const NcoQuarter& ncoQuarterTable() {
    static std::vector<std::uint16_t> low(kQuarter + 1);
    static const NcoQuarter table = [] {
        unsigned highEnd = 0;
        for (unsigned i = 0; i <= kQuarter; ++i) {
            std::int32_t v = ncoTableEntryDirect(i, false);
            low[i] = static_cast<std::uint16_t>(v & 0xFFFF);
            if (v >= 0x10000) highEnd = i + 1;
        }
        return NcoQuarter{low.data(), highEnd};
    }();
    return table;
}

namespace {

// (2 pi / 2^20) idx rounds exactly as the definition's (2 pi idx) / 2^20:
// the powers of two only move the exponent.
constexpr double kStep = 2.0 * 3.14159265358979323846 / (1u << 20);
constexpr double kAmplitude = (1 << 17) - 1;

}  // namespace

void ncoComputed(const std::uint32_t* idx, unsigned n, double* cosOut, double* sinOut) {
    roundedSinCos(idx, kStep, kAmplitude, cosOut, sinOut, n);
}

void ncoMixComputed(const std::uint32_t* idx, const std::int64_t* u, unsigned n, std::int64_t* iq) {
    mixRounded(idx, u, kStep, kAmplitude, iq, n);
}

void ncoMixWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                 std::uint32_t advance, unsigned n, std::int64_t* iq) {
    // A silent port (every word zero) mixes to zeros whatever the carrier:
    // the scan costs a small part of the mixing it saves.
    std::uint16_t any = 0;
    for (unsigned k = 0; k < n; ++k) any |= static_cast<std::uint16_t>(word[k] ^ flip);
    if (any == 0) {
        std::fill(iq, iq + 2 * std::size_t{n}, std::int64_t{0});
        return;
    }
    mixRoundedWords(word, flip, phase, advance, kStep, kAmplitude, iq, n);
}

bool ncoComputedExact() {
    static const bool exact = [] {
        const NcoQuarter& quarter = ncoQuarterTable();
        constexpr unsigned kPiece = 4096;
        std::vector<std::uint32_t> idx(kPiece);
        std::vector<double> c(kPiece), s(kPiece);
        for (unsigned base = 0; base < (1u << 20); base += kPiece) {
            for (unsigned k = 0; k < kPiece; ++k) idx[k] = base + k;
            ncoComputed(idx.data(), kPiece, c.data(), s.data());
            for (unsigned k = 0; k < kPiece; ++k) {
                unsigned i = base + k;
                if (c[k] != ncoCos(quarter, i) ||
                    s[k] != ncoCos(quarter, (i - (1u << 18)) & 0xFFFFFu))
                    return false;
            }
        }
        return true;
    }();
    return exact;
}

}  // namespace qrx::sim
