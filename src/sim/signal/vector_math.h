// Kernels the input generators run over whole blocks of clocks, vectorised
// where the CPU has AVX-512 or AVX2 and FMA (plain code otherwise; see
// vector_isa.h).
//
// The trigonometry is fast but not bit-equal to libm: each result is within
// kFastTrigError (per unit of scale) of the true value, so callers can tell
// when a rounded result is certain and ask libm otherwise. Arguments beyond
// kFastTrigMaxArgument, and NaN, come back as NaN.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qrx::sim {

constexpr double kFastTrigError = 1e-14;
// Relative error of fastNormalRadii.
constexpr double kFastRadiusError = 1e-14;
constexpr double kFastTrigMaxArgument = 1e12;

// Error of toneCosines per unit of amplitude.
constexpr double kFastToneError = 2e-13;

// out[k] = amplitude * cos(omega * ((n0 + k) / clkHz) + phase): a tone over
// consecutive clocks, its arguments rounded exactly as that expression is in
// scalar code, within kFastToneError * |amplitude| of libm's values (NaN
// beyond kFastTrigMaxArgument).
void toneCosines(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                 double* out, unsigned n);

// out[k] = scale * cos(x[k]).
void fastCosines(const double* x, double scale, double* out, unsigned n);
void fastSinCos(const double* x, double* sinOut, double* cosOut, unsigned n);

// r[k] = sqrt(-2 ln(1 - u[k])) for 0 <= u[k] < 1 (the radius of the polar
// method for normal numbers), within kFastRadiusError relative.
void fastNormalRadii(const double* u, double* r, unsigned n);

// Normal numbers in pairs by the polar method from Mersenne Twister words,
// four per pair (w0, w1 make u1, w2, w3 make u2, each (w >> 5) 2^26 + (w' >> 6)
// over 2^53): with angle = u1 2 pi and u2 rounded as scalar code rounds them,
// z[2j] = cos(angle) r and z[2j + 1] = sin(angle) r with r = sqrt(-2 ln(1 - u2)),
// within (kFastTrigError + kFastRadiusError) r_max of libm's values
// (r_max = 8.6).
void fastNormalPairs(const std::uint32_t* words, unsigned pairs, double* z);

// A chirp's phase argument at time t, as the scalar code has it.
inline double chirpArgument(double t, double period, double f0, double df, double twoPeriod) {
    double tau = std::fmod(t, period);
    return 2.0 * 3.14159265358979323846 * (f0 * tau + df * tau * tau / twoPeriod);
}

// A chirp's phase argument: out[k] = 2.0 * pi * (f0 * tau + df * tau * tau /
// twoPeriod) with tau = fmod((n0 + k) / clkHz, period), rounded exactly as
// that expression is in scalar code (period > 0).
void chirpArguments(std::int64_t n0, double clkHz, double period, double f0, double df,
                    double twoPeriod, double* out, unsigned n);

// cosOut[k] = nearbyint(amplitude * cos(index[k] * step)), sinOut likewise
// (index[k] < 2^31): rounded sine and cosine tables computed instead of looked
// up. Within 1e-13 of libm before rounding (shorter series than the other
// kernels), so they equal a table built with libm wherever no entry lies that
// near a rounding tie (callers check that).
void roundedSinCos(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                   double* sinOut, unsigned n);

// The mixer on rounded sine and cosine values: with C, S as roundedSinCos
// gives them for index[k], outIQ[2k] = floor((u[k] C + 2^16) / 2^17) and
// outIQ[2k + 1] likewise with S. Exact for |u| < kMixInputLimit (the
// products stay integers below 2^53).
constexpr std::int64_t kMixInputLimit = std::int64_t{1} << 34;
void mixRounded(const std::uint32_t* index, const std::int64_t* u, double step, double amplitude,
                std::int64_t* outIQ, unsigned n);

// mixRounded for inputs u[k] = 8 * (int16)(word[k] ^ flip) at indices
// index[k] = (phase + k * advance) >> 12 (32-bit phase arithmetic): an input
// port's fixed-point words on consecutive clocks, with the NCO advancing.
void mixRoundedWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                     std::uint32_t advance, double step, double amplitude, std::int64_t* outIQ,
                     unsigned n);

// The fixed-point input word round(32768 s) saturated to 16 bits, for s - bound
// and s + bound. Where both give the same word it is stored; the other clocks
// k (and those of NaN) are unsure: listed in unsureAt, in order, which must
// have room for n. Returns the number of unsure clocks.
unsigned encodeFixedWithin(const double* s, double bound, std::uint16_t* word,
                           std::uint32_t* unsureAt, unsigned n);
// The same for k in [from, to) and s[k] = 0 + scales[0] terms[0][k] +
// scales[1] terms[1][k] + ..., summed in that order (so without a pass over
// a sum array); word and unsureAt hold clocks k as well (room for to - from).
unsigned encodeSumWithin(const double* const* terms, const double* scales, unsigned termCount,
                         unsigned from, unsigned to, double bound, std::uint16_t* word,
                         std::uint32_t* unsureAt);
// One twist of a Mersenne Twister state (624 words) and its tempered
// outputs out[k] = temper(state[k]): MersenneTwister's own steps, by vectors.
void mersenneTwist(std::uint32_t* state);
void mersenneTemper(const std::uint32_t* state, std::uint32_t* out, std::size_t n);

// round(32768 s) saturated to 16 bits, for one value.
std::uint16_t encodeFixed(double s);

}  // namespace qrx::sim
