#include "sim/signal/vector_math.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/signal/mersenne_twister.h"

namespace qrx::sim {

std::uint16_t encodeFixed(double s) {
    // Inside the range the floor is taken by truncation (exact there);
    // outside it with floor(). NaN (a sample that is no number) gives 0:
    // casting it would be undefined.
    double v = s * 32768.0 + 0.5;
    if (v > -40000.0 && v < 40000.0) {
        std::int32_t r = static_cast<std::int32_t>(v);
        if (static_cast<double>(r) > v) --r;
        if (r > 32767) r = 32767;
        if (r < -32768) r = -32768;
        return static_cast<std::uint16_t>(r);
    }
    double r = std::floor(v);
    if (std::isnan(r)) return 0;
    if (r > 32767.0) r = 32767.0;
    if (r < -32768.0) r = -32768.0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(r));
}

namespace {

// Without AVX2 and FMA: libm itself (error 0) and scalar loops.
void cosinesPortable(const double* x, double scale, double* out, unsigned n) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::fabs(x[i]) <= kFastTrigMaxArgument ? scale * std::cos(x[i]) : nan;
}

void sinCosPortable(const double* x, double* sinOut, double* cosOut, unsigned n) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < n; ++i) {
        bool ok = std::fabs(x[i]) <= kFastTrigMaxArgument;
        sinOut[i] = ok ? std::sin(x[i]) : nan;
        cosOut[i] = ok ? std::cos(x[i]) : nan;
    }
}

constexpr double kPi = 3.14159265358979323846;

double chirpArgument(double t, double period, double f0, double df, double twoPeriod) {
    double tau = std::fmod(t, period);
    return 2.0 * kPi * (f0 * tau + df * tau * tau / twoPeriod);
}

void chirpArgumentsPortable(std::int64_t n0, double clkHz, double period, double f0, double df,
                            double twoPeriod, double* out, unsigned n) {
    for (unsigned k = 0; k < n; ++k)
        out[k] = chirpArgument(static_cast<double>(n0 + k) / clkHz, period, f0, df, twoPeriod);
}

void radiiPortable(const double* u, double* r, unsigned n) {
    for (unsigned k = 0; k < n; ++k) r[k] = std::sqrt(-2.0 * std::log(1.0 - u[k]));
}

void normalPairsPortable(const std::uint32_t* words, unsigned pairs, double* angle, double* u2,
                         double* z) {
    for (unsigned j = 0; j < pairs; ++j) {
        const std::uint32_t* w = words + 4 * j;
        angle[j] = MersenneTwister::uniform53(w[0], w[1]) * 2.0 * kPi;
        u2[j] = MersenneTwister::uniform53(w[2], w[3]);
        double r, s, c;
        radiiPortable(u2 + j, &r, 1);
        sinCosPortable(angle + j, &s, &c, 1);
        z[2 * j] = c * r;
        z[2 * j + 1] = s * r;
    }
}

void toneCosinesPortable(std::int64_t n0, double clkHz, double omega, double phase,
                         double amplitude, double* out, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        double x = omega * (static_cast<double>(n0 + k) / clkHz) + phase;
        out[k] = std::fabs(x) <= kFastTrigMaxArgument ? amplitude * std::cos(x)
                                                      : std::numeric_limits<double>::quiet_NaN();
    }
}

void roundedSinCosPortable(const std::uint32_t* index, double step, double amplitude,
                           double* cosOut, double* sinOut, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        double x = static_cast<double>(index[k]) * step;
        cosOut[k] = std::nearbyint(amplitude * std::cos(x));
        sinOut[k] = std::nearbyint(amplitude * std::sin(x));
    }
}

void mixRoundedPortable(const std::uint32_t* index, const std::int64_t* u, double step,
                        double amplitude, std::int64_t* outIQ, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        double c, s;
        roundedSinCosPortable(index + k, step, amplitude, &c, &s, 1);
        outIQ[2 * k] = (u[k] * static_cast<std::int64_t>(c) + 65536) >> 17;
        outIQ[2 * k + 1] = (u[k] * static_cast<std::int64_t>(s) + 65536) >> 17;
    }
}

void mixRoundedWordsPortable(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                             std::uint32_t advance, double step, double amplitude,
                             std::int64_t* outIQ, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        std::uint32_t index = (phase + k * advance) >> 12;
        std::int64_t u = static_cast<std::int16_t>(word[k] ^ flip) * 8;
        mixRoundedPortable(&index, &u, step, amplitude, outIQ + 2 * k, 1);
    }
}

unsigned encodeSumPortable(const double* const* terms, const double* scales, unsigned termCount,
                           unsigned from, unsigned to, double bound, std::uint16_t* word,
                           std::uint8_t* sure) {
    unsigned unsure = 0;
    for (unsigned k = from; k < to; ++k) {
        double s = 0;
        for (unsigned j = 0; j < termCount; ++j) s += scales[j] * terms[j][k];
        bool ok = std::isfinite(s);
        if (ok) {
            word[k] = encodeFixed(s - bound);
            ok = word[k] == encodeFixed(s + bound);
        }
        sure[k] = ok;
        unsure += !ok;
    }
    return unsure;
}

// The vector code is compiled for AVX2 and FMA and only called when the CPU
// has them. Fused operations appear only where written as such (the library
// is built without contraction), so the plain products and sums round as
// the scalar formulas do.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// x = k (pi/2) + r, |r| <= pi/4, with pi/2 in three parts (Cody-Waite with
// fused steps); then Taylor series of sin r and cos r, whose truncation
// error at pi/4 is below 1e-19.
struct Reduced {
    __m256d sinR, cosR;
    __m256i quadrant;  // k mod 4 in the low bits of each 64-bit lane
    __m256d outOfRange;
};

inline __m256d splat(double v) {
    return _mm256_set1_pd(v);
}

// Short: for rounded tables, which need less (the NCO's within 2e-11): two
// parts of pi/2 and series up to r^13 and r^14, an error near 2e-14.
template <bool Short = false>
inline Reduced reduce(__m256d x) {
    const __m256d twoOverPi = splat(0.636619772367581343075535053490057448);
    const __m256d p1 = splat(1.57079632679489655800e+00);
    const __m256d p2 = splat(6.12323399573676603587e-17);
    const __m256d p3 = splat(-1.49738490485916983294e-33);
    const __m256d shifter = splat(6755399441055744.0);  // 1.5 * 2^52
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    Reduced out;
    out.outOfRange =
        _mm256_cmp_pd(_mm256_and_pd(x, absMask), splat(kFastTrigMaxArgument), _CMP_NLE_UQ);
    __m256d k =
        _mm256_round_pd(_mm256_mul_pd(x, twoOverPi), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    out.quadrant = _mm256_castpd_si256(_mm256_add_pd(k, shifter));
    __m256d r = _mm256_fnmadd_pd(k, p1, x);
    r = _mm256_fnmadd_pd(k, p2, r);
    if constexpr (!Short) r = _mm256_fnmadd_pd(k, p3, r);
    __m256d r2 = _mm256_mul_pd(r, r);
    // sin r = r + r^3 (-1/3! + r^2 (1/5! - ...)), up to r^17.
    __m256d ps;
    if constexpr (Short) {
        ps = splat(1.0 / 6227020800.0);
    } else {
        ps = splat(1.0 / 355687428096000.0);
        ps = _mm256_fmadd_pd(ps, r2, splat(-1.0 / 1307674368000.0));
        ps = _mm256_fmadd_pd(ps, r2, splat(1.0 / 6227020800.0));
    }
    ps = _mm256_fmadd_pd(ps, r2, splat(-1.0 / 39916800.0));
    ps = _mm256_fmadd_pd(ps, r2, splat(1.0 / 362880.0));
    ps = _mm256_fmadd_pd(ps, r2, splat(-1.0 / 5040.0));
    ps = _mm256_fmadd_pd(ps, r2, splat(1.0 / 120.0));
    ps = _mm256_fmadd_pd(ps, r2, splat(-1.0 / 6.0));
    out.sinR = _mm256_fmadd_pd(_mm256_mul_pd(ps, r2), r, r);
    // cos r = 1 - r^2/2 + r^4 (1/4! - ...), up to r^18.
    __m256d pc;
    if constexpr (Short) {
        pc = splat(-1.0 / 87178291200.0);
    } else {
        pc = splat(-1.0 / 6402373705728000.0);
        pc = _mm256_fmadd_pd(pc, r2, splat(1.0 / 20922789888000.0));
        pc = _mm256_fmadd_pd(pc, r2, splat(-1.0 / 87178291200.0));
    }
    pc = _mm256_fmadd_pd(pc, r2, splat(1.0 / 479001600.0));
    pc = _mm256_fmadd_pd(pc, r2, splat(-1.0 / 3628800.0));
    pc = _mm256_fmadd_pd(pc, r2, splat(1.0 / 40320.0));
    pc = _mm256_fmadd_pd(pc, r2, splat(-1.0 / 720.0));
    pc = _mm256_fmadd_pd(pc, r2, splat(1.0 / 24.0));
    __m256d r4 = _mm256_mul_pd(r2, r2);
    out.cosR = _mm256_fmadd_pd(pc, r4, _mm256_fnmadd_pd(splat(0.5), r2, splat(1.0)));
    return out;
}

// Lanes whose quadrant has bit `bit` set, as a full-lane mask.
inline __m256d quadrantMask(__m256i q, long long bit) {
    __m256i b = _mm256_set1_epi64x(bit);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(q, b), b));
}

inline __m256d negateWhere(__m256d v, __m256d mask) {
    return _mm256_xor_pd(v, _mm256_and_pd(mask, splat(-0.0)));
}

template <bool Short = false>
inline void sinCos4(__m256d x, __m256d& s, __m256d& c) {
    Reduced red = reduce<Short>(x);
    __m256d odd = quadrantMask(red.quadrant, 1);
    __m256d two = quadrantMask(red.quadrant, 2);
    // cos x: q0 cos r, q1 -sin r, q2 -cos r, q3 sin r.
    // sin x: q0 sin r, q1 cos r, q2 -sin r, q3 -cos r.
    __m256d cosSel = _mm256_blendv_pd(red.cosR, red.sinR, odd);
    __m256d sinSel = _mm256_blendv_pd(red.sinR, red.cosR, odd);
    c = negateWhere(cosSel, _mm256_xor_pd(odd, two));
    s = negateWhere(sinSel, two);
    const __m256d nan = splat(std::numeric_limits<double>::quiet_NaN());
    c = _mm256_blendv_pd(c, nan, red.outOfRange);
    s = _mm256_blendv_pd(s, nan, red.outOfRange);
}

// Runs f(first index, lanes) over n values four at a time; the tail is
// padded through a small buffer by the caller's lambda.
template <class Body>
inline void forBlocksOf4(unsigned n, Body body) {
    unsigned i = 0;
    for (; i + 4 <= n; i += 4) body(i, 4u);
    if (i < n) body(i, n - i);
}

inline __m256d loadPartial(const double* p, unsigned lanes) {
    if (lanes == 4) return _mm256_loadu_pd(p);
    alignas(32) double b[4] = {0, 0, 0, 0};
    for (unsigned j = 0; j < lanes; ++j) b[j] = p[j];
    return _mm256_load_pd(b);
}

inline void storePartial(double* p, __m256d v, unsigned lanes) {
    if (lanes == 4) return _mm256_storeu_pd(p, v);
    alignas(32) double b[4];
    _mm256_store_pd(b, v);
    for (unsigned j = 0; j < lanes; ++j) p[j] = b[j];
}

void cosinesAvx2(const double* x, double scale, double* out, unsigned n) {
    const __m256d a = splat(scale);
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d s, c;
        sinCos4(loadPartial(x + i, lanes), s, c);
        storePartial(out + i, _mm256_mul_pd(a, c), lanes);
    });
}

void sinCosAvx2(const double* x, double* sinOut, double* cosOut, unsigned n) {
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d s, c;
        sinCos4(loadPartial(x + i, lanes), s, c);
        storePartial(sinOut + i, s, lanes);
        storePartial(cosOut + i, c, lanes);
    });
}

// Clock numbers n, n + 1, n + 2, n + 3 as doubles, four on with every
// take(): by adding 4, exact below 2^53 (the board's time stays far below),
// by converting each beyond.
class ClockCounts {
  public:
    ClockCounts(std::int64_t first, unsigned count)
        : next_(first), adding_(first >= 0 && first + count + 8 < (std::int64_t{1} << 53)) {
        v_ = convert(first);
    }
    __m256d take() {
        __m256d r = adding_ ? v_ : convert(next_);
        v_ = _mm256_add_pd(v_, splat(4.0));
        next_ += 4;
        return r;
    }

  private:
    static __m256d convert(std::int64_t n) {
        return _mm256_set_pd(static_cast<double>(n + 3), static_cast<double>(n + 2),
                             static_cast<double>(n + 1), static_cast<double>(n));
    }
    std::int64_t next_;
    bool adding_;
    __m256d v_;
};

inline __m128i loadIndices(const std::uint32_t* index, unsigned lanes) {
    if (lanes == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(index));
    alignas(16) std::uint32_t idx[4] = {0, 0, 0, 0};
    for (unsigned j = 0; j < lanes; ++j) idx[j] = index[j];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(idx));
}

// Rounded amplitude cos and sin of index * step; indices below 2^31
// convert exactly through the signed conversion.
inline void roundedSinCos4(__m128i index, __m256d step, __m256d amplitude, __m256d& c, __m256d& s) {
    __m256d x = _mm256_mul_pd(_mm256_cvtepi32_pd(index), step);
    sinCos4<true>(x, s, c);
    const int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    c = _mm256_round_pd(_mm256_mul_pd(amplitude, c), nearest);
    s = _mm256_round_pd(_mm256_mul_pd(amplitude, s), nearest);
}

void roundedSinCosAvx2(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                       double* sinOut, unsigned n) {
    const __m256d st = splat(step), a = splat(amplitude);
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d c, s;
        roundedSinCos4(loadIndices(index + i, lanes), st, a, c, s);
        storePartial(cosOut + i, c, lanes);
        storePartial(sinOut + i, s, lanes);
    });
}

// Integers below 2^51 in magnitude to and from doubles: added to 1.5 * 2^52
// they sit in the low bits of the mantissa.
inline __m256d int64ToDouble(__m256i v) {
    const __m256d magic = splat(6755399441055744.0);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(v, _mm256_castpd_si256(magic))),
                         magic);
}

inline __m256i doubleToInt64(__m256d v) {
    const __m256d magic = splat(6755399441055744.0);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, magic)),
                            _mm256_castpd_si256(magic));
}

// floor((u C + 2^16) / 2^17) and the same with S, stored as I, Q pairs.
// Products, the rounding half and the power-of-two scaling are all exact.
inline void storeMixed(__m256d ud, __m256d c, __m256d s, std::int64_t* to, unsigned lanes) {
    const __m256d half = splat(65536.0), scale = splat(1.0 / 131072.0);
    __m256d mi = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ud, c), half), scale));
    __m256d mq = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ud, s), half), scale));
    __m256i ri = doubleToInt64(mi), rq = doubleToInt64(mq);
    // I, Q pairs: (i0 q0 i1 q1) (i2 q2 i3 q3).
    __m256i lo = _mm256_unpacklo_epi64(ri, rq), hi = _mm256_unpackhi_epi64(ri, rq);
    __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
    __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
    if (lanes == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4), second);
        return;
    }
    alignas(32) std::int64_t b[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b + 4), second);
    for (unsigned j = 0; j < 2 * lanes; ++j) to[j] = b[j];
}

void mixRoundedAvx2(const std::uint32_t* index, const std::int64_t* u, double step,
                    double amplitude, std::int64_t* outIQ, unsigned n) {
    const __m256d st = splat(step), a = splat(amplitude);
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d c, s;
        roundedSinCos4(loadIndices(index + i, lanes), st, a, c, s);
        __m256i uv;
        if (lanes == 4) {
            uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i));
        } else {
            alignas(32) std::int64_t b[4] = {0, 0, 0, 0};
            for (unsigned j = 0; j < lanes; ++j) b[j] = u[i + j];
            uv = _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
        }
        storeMixed(int64ToDouble(uv), c, s, outIQ + 2 * i, lanes);
    });
}

// The cosines and sines here advance by rotation: each lane is four clocks
// on from the last, a step of (advance * 4) >> 12 table indices or one more,
// and the two rotations are computed once with libm. Every kAnchorGroups
// groups the values are computed directly again, which keeps their error
// below 4e-14 (start 2e-14, each rotation about 5e-16).
void mixRoundedWordsAvx2(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                         std::uint32_t advance, double step, double amplitude, std::int64_t* outIQ,
                         unsigned n) {
    constexpr unsigned kAnchorGroups = 32;
    const __m256d st = splat(step), a = splat(amplitude);
    const __m128i flipV = _mm_set1_epi16(static_cast<short>(flip));
    const std::uint32_t advance4 = advance * 4u;
    const std::uint32_t d = advance4 >> 12;
    const double turn0 = static_cast<double>(d) * step, turn1 = static_cast<double>(d + 1) * step;
    const __m256d rotCos0 = splat(std::cos(turn0)), rotSin0 = splat(std::sin(turn0));
    const __m256d rotCos1 = splat(std::cos(turn1)), rotSin1 = splat(std::sin(turn1));
    const __m256i carried = _mm256_set1_epi64x(static_cast<long long>((d + 1) & 0xFFFFFu));
    // Phases of four consecutive clocks, then four clocks on.
    __m128i ph = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int>(phase)),
        _mm_mullo_epi32(_mm_set1_epi32(static_cast<int>(advance)), _mm_setr_epi32(0, 1, 2, 3)));
    const __m128i step4 = _mm_set1_epi32(static_cast<int>(advance4));
    const int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    __m256d c = _mm256_setzero_pd(), s = _mm256_setzero_pd();
    unsigned group = 0;
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m128i index = _mm_srli_epi32(ph, 12);
        if (group++ % kAnchorGroups == 0)
            sinCos4<true>(_mm256_mul_pd(_mm256_cvtepi32_pd(index), st), s, c);
        __m256d pc = _mm256_round_pd(_mm256_mul_pd(a, c), nearest);
        __m256d ps = _mm256_round_pd(_mm256_mul_pd(a, s), nearest);
        // On to the next group: rotate each lane by its step.
        ph = _mm_add_epi32(ph, step4);
        __m256i moved =
            _mm256_and_si256(_mm256_cvtepu32_epi64(_mm_sub_epi32(_mm_srli_epi32(ph, 12), index)),
                             _mm256_set1_epi64x(0xFFFFF));
        __m256d one = _mm256_castsi256_pd(_mm256_cmpeq_epi64(moved, carried));
        __m256d rc = _mm256_blendv_pd(rotCos0, rotCos1, one);
        __m256d rs = _mm256_blendv_pd(rotSin0, rotSin1, one);
        __m256d nc = _mm256_fmsub_pd(c, rc, _mm256_mul_pd(s, rs));
        s = _mm256_fmadd_pd(s, rc, _mm256_mul_pd(c, rs));
        c = nc;
        __m128i w;
        if (lanes == 4) {
            w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(word + i));
        } else {
            alignas(16) std::uint16_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (unsigned j = 0; j < lanes; ++j) b[j] = word[i + j];
            w = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        }
        __m128i v = _mm_slli_epi32(_mm_cvtepi16_epi32(_mm_xor_si128(w, flipV)), 3);
        storeMixed(_mm256_cvtepi32_pd(v), pc, ps, outIQ + 2 * i, lanes);
    });
}

// ln y for normal y > 0: y = 2^e m with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, by its series up to
// s^23 (truncation below 1e-17 relative); e ln 2 with ln 2 in two parts.
inline __m256d log4(__m256d y) {
    const __m256i bits = _mm256_castpd_si256(y);
    const __m256i mantissa = _mm256_set1_epi64x(0x000FFFFFFFFFFFFFLL);
    const __m256i one = _mm256_set1_epi64x(0x3FF0000000000000LL);
    __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, mantissa), one));
    __m256i e = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
    __m256d big = _mm256_cmp_pd(m, splat(1.41421356237309504880), _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, splat(0.5)), big);
    __m256d ed = _mm256_add_pd(int64ToDouble(e), _mm256_and_pd(big, splat(1.0)));
    __m256d f = _mm256_sub_pd(m, splat(1.0));
    __m256d s = _mm256_div_pd(f, _mm256_add_pd(f, splat(2.0)));
    __m256d s2 = _mm256_mul_pd(s, s);
    __m256d p = splat(1.0 / 23);
    for (int k = 21; k >= 3; k -= 2) p = _mm256_fmadd_pd(p, s2, splat(1.0 / k));
    // ln m = 2 s + 2 s s2 p
    __m256d twoS = _mm256_add_pd(s, s);
    __m256d lnm = _mm256_fmadd_pd(_mm256_mul_pd(twoS, s2), p, twoS);
    const __m256d ln2Hi = splat(6.93147180369123816490e-01),
                  ln2Lo = splat(1.90821492927058770002e-10);
    return _mm256_fmadd_pd(ed, ln2Hi, _mm256_fmadd_pd(ed, ln2Lo, lnm));
}

void radiiAvx2(const double* u, double* r, unsigned n) {
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d y = _mm256_sub_pd(splat(1.0), loadPartial(u + i, lanes));
        __m256d v = _mm256_sqrt_pd(_mm256_mul_pd(splat(-2.0), log4(y)));
        storePartial(r + i, v, lanes);
    });
}

inline __m256d clockArguments4(__m256d nk, __m256d clk, __m256d omega, __m256d phase) {
    return _mm256_add_pd(_mm256_mul_pd(omega, _mm256_div_pd(nk, clk)), phase);
}

// A tone's cosines by rotation: each lane moves on by its own argument
// difference d = x(k + 4) - x(k), which differs from the first group's d0 only
// by roundings of x (e, a few ulps of x); the rotation by d comes from that
// of d0 by the series cos(d0 + e) = cos d0 (1 - e^2/2) - sin d0 e, whose
// neglected e^3/6 stays below 2e-16 while |e| <= kMaxSlip, and d itself
// rounds by less than 2e-15 while |d| <= kMaxStep. Every
// kAnchorGroups groups, and wherever a slip is larger (arguments beyond some
// 1e10), the values are computed directly. Error: 2e-14 at an anchor, about
// 3e-15 per rotation (the difference's rounding, the series, the products),
// below 1.1e-13 in all.
void toneCosinesAvx2(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                     double* out, unsigned n) {
    constexpr unsigned kAnchorGroups = 32;
    constexpr double kMaxSlip = 1e-5;
    constexpr double kMaxStep = 16;  // radians per four clocks: below Nyquist it is at most 4 pi
    const __m256d clk = splat(clkHz), w = splat(omega), ph = splat(phase), a = splat(amplitude);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    ClockCounts counts(n0, n);
    __m256d x = clockArguments4(counts.take(), clk, w, ph);
    __m256d c = _mm256_setzero_pd(), s = _mm256_setzero_pd();
    __m256d rotCos = splat(1.0), rotSin = splat(0.0), d0 = splat(0.0);
    bool haveD0 = false, rotating = true;
    unsigned group = 0;
    __m256d outOfRange = _mm256_setzero_pd();
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        if (group++ % kAnchorGroups == 0) {
            sinCos4(x, s, c);
            outOfRange =
                _mm256_cmp_pd(_mm256_and_pd(x, absMask), splat(kFastTrigMaxArgument), _CMP_NLE_UQ);
        }
        storePartial(out + i, _mm256_mul_pd(a, c), lanes);
        __m256d next = clockArguments4(counts.take(), clk, w, ph);
        __m256d d = _mm256_sub_pd(next, x);
        x = next;
        if (!haveD0) {
            alignas(32) double first[4];
            _mm256_store_pd(first, d);
            d0 = splat(first[0]);
            rotCos = splat(std::cos(first[0]));
            rotSin = splat(std::sin(first[0]));
            haveD0 = true;
            // A step this long (a tone far above the clock rate) would carry
            // the rounding of its own length: direct values all through.
            rotating = std::fabs(first[0]) <= kMaxStep;
        }
        if (!rotating) {
            group = 0;
            return;
        }
        __m256d e = _mm256_sub_pd(d, d0);
        __m256d slip = _mm256_cmp_pd(_mm256_and_pd(e, absMask), splat(kMaxSlip), _CMP_NLE_UQ);
        if (_mm256_movemask_pd(_mm256_or_pd(slip, outOfRange)) != 0) {
            group = 0;  // the next group starts from direct values
            return;
        }
        __m256d half = _mm256_fnmadd_pd(_mm256_mul_pd(e, e), splat(0.5), splat(1.0));
        __m256d rc = _mm256_fnmadd_pd(rotSin, e, _mm256_mul_pd(rotCos, half));
        __m256d rs = _mm256_fmadd_pd(rotCos, e, _mm256_mul_pd(rotSin, half));
        __m256d nc = _mm256_fmsub_pd(c, rc, _mm256_mul_pd(s, rs));
        s = _mm256_fmadd_pd(s, rc, _mm256_mul_pd(c, rs));
        c = nc;
    });
}

// Uniforms (w >> 5) 2^26 + (w' >> 6) over 2^53 of four pairs of words.
inline __m256d uniforms4(__m128i hi, __m128i lo) {
    __m256d a = _mm256_cvtepi32_pd(_mm_srli_epi32(hi, 5));
    __m256d b = _mm256_cvtepi32_pd(_mm_srli_epi32(lo, 6));
    return _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(a, splat(67108864.0)), b),
                         splat(1.0 / 9007199254740992.0));
}

void normalPairsAvx2(const std::uint32_t* words, unsigned pairs, double* angle, double* u2,
                     double* z) {
    const __m256i group = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    forBlocksOf4(pairs, [&](unsigned j, unsigned lanes) {
        __m256i a, b;
        if (lanes == 4) {
            a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * j));
            b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * j + 8));
        } else {
            alignas(32) std::uint32_t w[16] = {};
            for (unsigned k = 0; k < 4 * lanes; ++k) w[k] = words[4 * j + k];
            a = _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
            b = _mm256_load_si256(reinterpret_cast<const __m256i*>(w + 8));
        }
        // (w0 w1 w2 w3) of pairs 0, 1 and 2, 3 into w0 | w2 and w1 | w3 of all four.
        a = _mm256_permutevar8x32_epi32(a, group);
        b = _mm256_permutevar8x32_epi32(b, group);
        __m256i w02 = _mm256_unpacklo_epi64(a, b), w13 = _mm256_unpackhi_epi64(a, b);
        __m256d u1 = uniforms4(_mm256_castsi256_si128(w02), _mm256_castsi256_si128(w13));
        __m256d v2 = uniforms4(_mm256_extracti128_si256(w02, 1), _mm256_extracti128_si256(w13, 1));
        __m256d x = _mm256_mul_pd(_mm256_mul_pd(u1, splat(2.0)), splat(kPi));
        storePartial(angle + j, x, lanes);
        storePartial(u2 + j, v2, lanes);
        __m256d r = _mm256_sqrt_pd(_mm256_mul_pd(splat(-2.0), log4(_mm256_sub_pd(splat(1.0), v2))));
        __m256d s, c;
        sinCos4(x, s, c);
        __m256d zc = _mm256_mul_pd(c, r), zs = _mm256_mul_pd(s, r);
        // Pairs (cos r, sin r) in order.
        __m256d lo = _mm256_unpacklo_pd(zc, zs), hi = _mm256_unpackhi_pd(zc, zs);
        __m256d first = _mm256_permute2f128_pd(lo, hi, 0x20);
        __m256d second = _mm256_permute2f128_pd(lo, hi, 0x31);
        double* to = z + 2 * j;
        if (lanes == 4) {
            _mm256_storeu_pd(to, first);
            _mm256_storeu_pd(to + 4, second);
            return;
        }
        alignas(32) double out[8];
        _mm256_store_pd(out, first);
        _mm256_store_pd(out + 4, second);
        for (unsigned k = 0; k < 2 * lanes; ++k) to[k] = out[k];
    });
}

void chirpArgumentsAvx2(std::int64_t n0, double clkHz, double period, double f0, double df,
                        double twoPeriod, double* out, unsigned n) {
    const __m256d clk = splat(clkHz), tc = splat(period), a = splat(f0), d = splat(df);
    const __m256d two = splat(twoPeriod), twoPi = splat(2.0 * kPi), zero = splat(0.0);
    const __m256d inverse = splat(1.0 / period);
    ClockCounts counts(n0, n);
    forBlocksOf4(n, [&](unsigned i, unsigned lanes) {
        __m256d t = _mm256_div_pd(counts.take(), clk);
        // fmod: with the right quotient q, t - q period is exact in one fused
        // step. A quotient one off (t / period next to an integer, or the
        // product with the inverse rounding the other way) leaves the
        // remainder outside [0, period); those lanes take fmod itself.
        __m256d q = _mm256_floor_pd(_mm256_mul_pd(t, inverse));
        __m256d tau = _mm256_fnmadd_pd(q, tc, t);
        __m256d ok =
            _mm256_and_pd(_mm256_cmp_pd(tau, zero, _CMP_GE_OQ), _mm256_cmp_pd(tau, tc, _CMP_LT_OQ));
        __m256d x = _mm256_add_pd(_mm256_mul_pd(a, tau),
                                  _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(d, tau), tau), two));
        __m256d arg = _mm256_mul_pd(twoPi, x);
        alignas(32) double b[4];
        _mm256_store_pd(b, arg);
        int good = _mm256_movemask_pd(ok);
        for (unsigned j = 0; j < lanes; ++j) {
            out[i + j] = (good >> j) & 1 ? b[j]
                                         : chirpArgument(static_cast<double>(n0 + i + j) / clkHz,
                                                         period, f0, df, twoPeriod);
        }
    });
}

unsigned encodeSumAvx2(const double* const* terms, const double* scales, unsigned termCount,
                       unsigned from, unsigned to, double bound, std::uint16_t* word,
                       std::uint8_t* sure) {
    const __m256d scale = splat(32768.0), half = splat(0.5), b = splat(bound);
    const __m256d lo = splat(-32768.0), hi = splat(32767.0);
    unsigned unsure = 0;
    auto encode = [&](__m256d v) {
        __m256d r = _mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(v, scale), half));
        return _mm256_min_pd(_mm256_max_pd(r, lo), hi);
    };
    // The sure flags of four lanes as bytes, by the lanes' bit mask.
    static constexpr auto kFlags = [] {
        std::array<std::uint32_t, 16> t{};
        for (unsigned m = 0; m < 16; ++m)
            for (unsigned j = 0; j < 4; ++j) t[m] |= ((m >> j) & 1u) << (8 * j);
        return t;
    }();
    // One or two terms are the usual case: their scales stay in registers.
    const __m256d scale0 = splat(termCount > 0 ? scales[0] : 0.0);
    const __m256d scale1 = splat(termCount > 1 ? scales[1] : 0.0);
    forBlocksOf4(to - from, [&](unsigned at, unsigned lanes) {
        unsigned i = from + at;
        __m256d v = _mm256_setzero_pd();
        if (termCount > 0)
            v = _mm256_add_pd(v, _mm256_mul_pd(scale0, loadPartial(terms[0] + i, lanes)));
        if (termCount > 1)
            v = _mm256_add_pd(v, _mm256_mul_pd(scale1, loadPartial(terms[1] + i, lanes)));
        for (unsigned j = 2; j < termCount; ++j)
            v = _mm256_add_pd(v, _mm256_mul_pd(splat(scales[j]), loadPartial(terms[j] + i, lanes)));
        __m256d a = encode(_mm256_sub_pd(v, b));
        __m256d c = encode(_mm256_add_pd(v, b));
        // Unsure where the two differ or v is NaN or infinite.
        __m256d same = _mm256_cmp_pd(a, c, _CMP_EQ_OQ);
        __m256d finite = _mm256_cmp_pd(_mm256_sub_pd(v, v), splat(0.0), _CMP_EQ_OQ);
        int ok = _mm256_movemask_pd(_mm256_and_pd(same, finite));
        // Both ends are floored and clamped, so the words fit 16 bits.
        __m128i w = _mm_packs_epi32(_mm256_cvttpd_epi32(a), _mm_setzero_si128());
        if (lanes == 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(word + i), w);
            std::memcpy(sure + i, &kFlags[static_cast<unsigned>(ok)], 4);
            unsure += 4 - static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(ok)));
            return;
        }
        alignas(16) std::int16_t part[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), w);
        for (unsigned j = 0; j < lanes; ++j) {
            bool good = (ok >> j) & 1;
            word[i + j] = static_cast<std::uint16_t>(part[j]);
            sure[i + j] = good;
            unsure += !good;
        }
    });
    return unsure;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool haveAvx2Fma() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

}  // namespace

void fastCosines(const double* x, double scale, double* out, unsigned n) {
    if (haveAvx2Fma())
        cosinesAvx2(x, scale, out, n);
    else
        cosinesPortable(x, scale, out, n);
}

void fastSinCos(const double* x, double* sinOut, double* cosOut, unsigned n) {
    if (haveAvx2Fma())
        sinCosAvx2(x, sinOut, cosOut, n);
    else
        sinCosPortable(x, sinOut, cosOut, n);
}

void chirpArguments(std::int64_t n0, double clkHz, double period, double f0, double df,
                    double twoPeriod, double* out, unsigned n) {
    if (haveAvx2Fma())
        chirpArgumentsAvx2(n0, clkHz, period, f0, df, twoPeriod, out, n);
    else
        chirpArgumentsPortable(n0, clkHz, period, f0, df, twoPeriod, out, n);
}

void toneCosines(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                 double* out, unsigned n) {
    if (haveAvx2Fma())
        toneCosinesAvx2(n0, clkHz, omega, phase, amplitude, out, n);
    else
        toneCosinesPortable(n0, clkHz, omega, phase, amplitude, out, n);
}

void fastNormalPairs(const std::uint32_t* words, unsigned pairs, double* angle, double* u2,
                     double* z) {
    if (haveAvx2Fma())
        normalPairsAvx2(words, pairs, angle, u2, z);
    else
        normalPairsPortable(words, pairs, angle, u2, z);
}

void fastNormalRadii(const double* u, double* r, unsigned n) {
    if (haveAvx2Fma())
        radiiAvx2(u, r, n);
    else
        radiiPortable(u, r, n);
}

void roundedSinCos(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                   double* sinOut, unsigned n) {
    if (haveAvx2Fma())
        roundedSinCosAvx2(index, step, amplitude, cosOut, sinOut, n);
    else
        roundedSinCosPortable(index, step, amplitude, cosOut, sinOut, n);
}

void mixRounded(const std::uint32_t* index, const std::int64_t* u, double step, double amplitude,
                std::int64_t* outIQ, unsigned n) {
    if (haveAvx2Fma())
        mixRoundedAvx2(index, u, step, amplitude, outIQ, n);
    else
        mixRoundedPortable(index, u, step, amplitude, outIQ, n);
}

void mixRoundedWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                     std::uint32_t advance, double step, double amplitude, std::int64_t* outIQ,
                     unsigned n) {
    if (haveAvx2Fma())
        mixRoundedWordsAvx2(word, flip, phase, advance, step, amplitude, outIQ, n);
    else
        mixRoundedWordsPortable(word, flip, phase, advance, step, amplitude, outIQ, n);
}

unsigned encodeSumWithin(const double* const* terms, const double* scales, unsigned termCount,
                         unsigned from, unsigned to, double bound, std::uint16_t* word,
                         std::uint8_t* sure) {
    return haveAvx2Fma() ? encodeSumAvx2(terms, scales, termCount, from, to, bound, word, sure)
                         : encodeSumPortable(terms, scales, termCount, from, to, bound, word, sure);
}

unsigned encodeFixedWithin(const double* s, double bound, std::uint16_t* word, std::uint8_t* sure,
                           unsigned n) {
    const double one = 1.0;
    return encodeSumWithin(&s, &one, 1, 0, n, bound, word, sure);
}

}  // namespace qrx::sim
