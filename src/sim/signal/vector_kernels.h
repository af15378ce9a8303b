// The block kernels of vector_math.h, written once over a lane type V
// (lanes_avx2.h: four doubles a vector, lanes_avx512.h: eight). Each
// instruction set's translation unit includes this inside its target region,
// so everything here is internal to that unit.
//
// Each lane computes exactly what the same lane of the other width computes,
// except where a kernel moves on by rotation: its step spans V::kLanes clocks,
// so the values differ within the stated error bounds.
#pragma once

namespace qrx::sim::simd {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Runs body(first index, lanes) over n values a vector at a time, the last
// vector with the lanes that are left.
template <class V, class Body>
inline void forBlocks(unsigned n, Body body) {
    unsigned i = 0;
    for (; i + V::kLanes <= n; i += V::kLanes) body(i, V::kLanes);
    if (i < n) body(i, n - i);
}

// x = k (pi/2) + r, |r| <= pi/4, with pi/2 in three parts (Cody-Waite with
// fused steps); then Taylor series of sin r and cos r, whose truncation
// error at pi/4 is below 1e-19.
template <class V>
struct Reduced {
    typename V::D sinR, cosR;
    typename V::I quadrant;  // k mod 4 in the low bits of each 64-bit lane
    typename V::M outOfRange;
};

// Short: for rounded tables, which need less (the NCO's within 2e-11): two
// parts of pi/2 and series up to r^13 and r^14, an error near 2e-14.
template <class V, bool Short = false>
inline Reduced<V> reduce(typename V::D x) {
    using D = typename V::D;
    const D twoOverPi = V::splat(0.636619772367581343075535053490057448);
    const D p1 = V::splat(1.57079632679489655800e+00);
    const D p2 = V::splat(6.12323399573676603587e-17);
    const D p3 = V::splat(-1.49738490485916983294e-33);
    const D shifter = V::splat(6755399441055744.0);  // 1.5 * 2^52
    Reduced<V> out;
    out.outOfRange = V::aboveOrNaN(V::abs(x), V::splat(kFastTrigMaxArgument));
    D k = V::nearest(V::mul(x, twoOverPi));
    out.quadrant = V::asInt(V::add(k, shifter));
    D r = V::fnmadd(k, p1, x);
    r = V::fnmadd(k, p2, r);
    if constexpr (!Short) r = V::fnmadd(k, p3, r);
    D r2 = V::mul(r, r);
    // sin r = r + r^3 (-1/3! + r^2 (1/5! - ...)), up to r^17.
    D ps;
    if constexpr (Short) {
        ps = V::splat(1.0 / 6227020800.0);
    } else {
        ps = V::splat(1.0 / 355687428096000.0);
        ps = V::fmadd(ps, r2, V::splat(-1.0 / 1307674368000.0));
        ps = V::fmadd(ps, r2, V::splat(1.0 / 6227020800.0));
    }
    ps = V::fmadd(ps, r2, V::splat(-1.0 / 39916800.0));
    ps = V::fmadd(ps, r2, V::splat(1.0 / 362880.0));
    ps = V::fmadd(ps, r2, V::splat(-1.0 / 5040.0));
    ps = V::fmadd(ps, r2, V::splat(1.0 / 120.0));
    ps = V::fmadd(ps, r2, V::splat(-1.0 / 6.0));
    out.sinR = V::fmadd(V::mul(ps, r2), r, r);
    // cos r = 1 - r^2/2 + r^4 (1/4! - ...), up to r^18.
    D pc;
    if constexpr (Short) {
        pc = V::splat(-1.0 / 87178291200.0);
    } else {
        pc = V::splat(-1.0 / 6402373705728000.0);
        pc = V::fmadd(pc, r2, V::splat(1.0 / 20922789888000.0));
        pc = V::fmadd(pc, r2, V::splat(-1.0 / 87178291200.0));
    }
    pc = V::fmadd(pc, r2, V::splat(1.0 / 479001600.0));
    pc = V::fmadd(pc, r2, V::splat(-1.0 / 3628800.0));
    pc = V::fmadd(pc, r2, V::splat(1.0 / 40320.0));
    pc = V::fmadd(pc, r2, V::splat(-1.0 / 720.0));
    pc = V::fmadd(pc, r2, V::splat(1.0 / 24.0));
    D r4 = V::mul(r2, r2);
    out.cosR = V::fmadd(pc, r4, V::fnmadd(V::splat(0.5), r2, V::splat(1.0)));
    return out;
}

template <class V, bool Short = false>
inline void sinCosLanes(typename V::D x, typename V::D& s, typename V::D& c) {
    Reduced<V> red = reduce<V, Short>(x);
    auto odd = V::hasBit(red.quadrant, 1);
    auto two = V::hasBit(red.quadrant, 2);
    // cos x: q0 cos r, q1 -sin r, q2 -cos r, q3 sin r.
    // sin x: q0 sin r, q1 cos r, q2 -sin r, q3 -cos r.
    auto cosSel = V::select(odd, red.cosR, red.sinR);
    auto sinSel = V::select(odd, red.sinR, red.cosR);
    c = V::negateWhere(cosSel, V::differ(odd, two));
    s = V::negateWhere(sinSel, two);
    const auto nan = V::splat(std::numeric_limits<double>::quiet_NaN());
    c = V::select(red.outOfRange, c, nan);
    s = V::select(red.outOfRange, s, nan);
}

template <class V>
void cosines(const double* x, double scale, double* out, unsigned n) {
    const auto a = V::splat(scale);
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        typename V::D s, c;
        sinCosLanes<V>(V::load(x + i, lanes), s, c);
        V::store(out + i, V::mul(a, c), lanes);
    });
}

template <class V>
void sinCos(const double* x, double* sinOut, double* cosOut, unsigned n) {
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        typename V::D s, c;
        sinCosLanes<V>(V::load(x + i, lanes), s, c);
        V::store(sinOut + i, s, lanes);
        V::store(cosOut + i, c, lanes);
    });
}

// Clock numbers n, n + 1, ... as doubles, a vector on with every take(): by
// adding, exact below 2^53 (the board's time stays far below), by
// converting each beyond.
template <class V>
class ClockCounts {
  public:
    ClockCounts(std::int64_t first, unsigned count)
        : next_(first),
          adding_(first >= 0 && first + count + 2 * V::kLanes < (std::int64_t{1} << 53)) {
        v_ = V::counts(first);
    }
    typename V::D take() {
        typename V::D r = adding_ ? v_ : V::counts(next_);
        v_ = V::add(v_, V::splat(V::kLanes));
        next_ += V::kLanes;
        return r;
    }

  private:
    std::int64_t next_;
    bool adding_;
    typename V::D v_;
};

// Rounded amplitude cos and sin of index * step; indices below 2^31
// convert exactly through the signed conversion.
template <class V>
inline void roundedSinCosLanes(typename V::H index, typename V::D step, typename V::D amplitude,
                               typename V::D& c, typename V::D& s) {
    sinCosLanes<V, true>(V::mul(V::toDouble(index), step), s, c);
    c = V::nearest(V::mul(amplitude, c));
    s = V::nearest(V::mul(amplitude, s));
}

template <class V>
void roundedSinCos(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                   double* sinOut, unsigned n) {
    const auto st = V::splat(step), a = V::splat(amplitude);
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        typename V::D c, s;
        roundedSinCosLanes<V>(V::load32(index + i, lanes), st, a, c, s);
        V::store(cosOut + i, c, lanes);
        V::store(sinOut + i, s, lanes);
    });
}

// Integers below 2^51 in magnitude to and from doubles: added to 1.5 * 2^52
// they sit in the low bits of the mantissa.
template <class V>
inline typename V::D int64ToDouble(typename V::I v) {
    const auto magic = V::splat(6755399441055744.0);
    return V::sub(V::asDouble(V::add64(v, V::asInt(magic))), magic);
}

template <class V>
inline typename V::I doubleToInt64(typename V::D v) {
    const auto magic = V::splat(6755399441055744.0);
    return V::sub64(V::asInt(V::add(v, magic)), V::asInt(magic));
}

// floor((u C + 2^16) / 2^17) and the same with S, stored as I, Q pairs.
// Products, the rounding half and the power-of-two scaling are all exact.
template <class V>
inline void storeMixed(typename V::D u, typename V::D c, typename V::D s, std::int64_t* to,
                       unsigned lanes) {
    const auto half = V::splat(65536.0), scale = V::splat(1.0 / 131072.0);
    auto mi = V::floor(V::mul(V::add(V::mul(u, c), half), scale));
    auto mq = V::floor(V::mul(V::add(V::mul(u, s), half), scale));
    V::storePairs(to, doubleToInt64<V>(mi), doubleToInt64<V>(mq), lanes);
}

template <class V>
void mixRounded(const std::uint32_t* index, const std::int64_t* u, double step, double amplitude,
                std::int64_t* outIQ, unsigned n) {
    const auto st = V::splat(step), a = V::splat(amplitude);
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        typename V::D c, s;
        roundedSinCosLanes<V>(V::load32(index + i, lanes), st, a, c, s);
        storeMixed<V>(int64ToDouble<V>(V::load64(u + i, lanes)), c, s, outIQ + 2 * i, lanes);
    });
}

// The cosines and sines here advance by rotation: each lane is a vector's
// worth of clocks on from the last, a step of (advance * lanes) >> 12 table
// indices or one more, and the two rotations are computed once with libm.
// Every 128 clocks the values are computed directly again, which keeps their
// error below 4e-14 (start 2e-14, each rotation about 5e-16).
template <class V>
void mixRoundedWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                     std::uint32_t advance, double step, double amplitude, std::int64_t* outIQ,
                     unsigned n) {
    constexpr unsigned kAnchorGroups = 128 / V::kLanes;
    const auto st = V::splat(step), a = V::splat(amplitude);
    const std::uint32_t advanceAll = advance * V::kLanes;
    const std::uint32_t d = advanceAll >> 12;
    const double turn0 = static_cast<double>(d) * step, turn1 = static_cast<double>(d + 1) * step;
    const auto rotCos0 = V::splat(std::cos(turn0)), rotSin0 = V::splat(std::sin(turn0));
    const auto rotCos1 = V::splat(std::cos(turn1)), rotSin1 = V::splat(std::sin(turn1));
    const auto carried = V::splat64(static_cast<long long>((d + 1) & 0xFFFFFu));
    // Phases of consecutive clocks, then a vector's worth of clocks on.
    auto ph = V::add32(V::splat32(phase), V::mul32(V::splat32(advance), V::laneNumbers()));
    const auto stepAll = V::splat32(advanceAll);
    typename V::D c = V::zero(), s = V::zero();
    unsigned group = 0;
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        auto index = V::shiftRight32(ph, 12);
        if (group++ % kAnchorGroups == 0)
            sinCosLanes<V, true>(V::mul(V::toDouble(index), st), s, c);
        auto pc = V::nearest(V::mul(a, c));
        auto ps = V::nearest(V::mul(a, s));
        // On to the next group: rotate each lane by its step.
        ph = V::add32(ph, stepAll);
        auto moved = V::and64(V::widenUnsigned(V::sub32(V::shiftRight32(ph, 12), index)),
                              V::splat64(0xFFFFF));
        auto one = V::equal64(moved, carried);
        auto rc = V::select(one, rotCos0, rotCos1);
        auto rs = V::select(one, rotSin0, rotSin1);
        auto nc = V::fmsub(c, rc, V::mul(s, rs));
        s = V::fmadd(s, rc, V::mul(c, rs));
        c = nc;
        auto u = V::shiftLeft32(V::loadWords(word + i, flip, lanes), 3);
        storeMixed<V>(V::toDouble(u), pc, ps, outIQ + 2 * i, lanes);
    });
}

// ln y for normal y > 0: y = 2^e m with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, by its series up to
// s^23 (truncation below 1e-17 relative); e ln 2 with ln 2 in two parts.
template <class V>
inline typename V::D logLanes(typename V::D y) {
    const auto bits = V::asInt(y);
    auto m = V::asDouble(V::or64(V::and64(bits, V::splat64(0x000FFFFFFFFFFFFFLL)),
                                 V::splat64(0x3FF0000000000000LL)));
    auto e = V::sub64(V::shiftRight64(bits, 52), V::splat64(1023));
    auto big = V::greater(m, V::splat(1.41421356237309504880));
    m = V::select(big, m, V::mul(m, V::splat(0.5)));
    auto ed = V::add(int64ToDouble<V>(e), V::select(big, V::zero(), V::splat(1.0)));
    auto f = V::sub(m, V::splat(1.0));
    auto s = V::div(f, V::add(f, V::splat(2.0)));
    auto s2 = V::mul(s, s);
    auto p = V::splat(1.0 / 23);
    for (int k = 21; k >= 3; k -= 2) p = V::fmadd(p, s2, V::splat(1.0 / k));
    // ln m = 2 s + 2 s s2 p
    auto twoS = V::add(s, s);
    auto lnm = V::fmadd(V::mul(twoS, s2), p, twoS);
    const auto ln2Hi = V::splat(6.93147180369123816490e-01),
               ln2Lo = V::splat(1.90821492927058770002e-10);
    return V::fmadd(ed, ln2Hi, V::fmadd(ed, ln2Lo, lnm));
}

template <class V>
inline typename V::D radiusLanes(typename V::D u) {
    return V::sqrt(V::mul(V::splat(-2.0), logLanes<V>(V::sub(V::splat(1.0), u))));
}

template <class V>
void normalRadii(const double* u, double* r, unsigned n) {
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        V::store(r + i, radiusLanes<V>(V::load(u + i, lanes)), lanes);
    });
}

template <class V>
inline typename V::D clockArguments(typename V::D nk, typename V::D clk, typename V::D omega,
                                    typename V::D phase) {
    return V::add(V::mul(omega, V::div(nk, clk)), phase);
}

// A tone's cosines by rotation: each lane moves on by its own argument
// difference d = x(k + lanes) - x(k), which differs from the first group's d0
// only by roundings of x (e, a few ulps of x); the rotation by d comes from
// that of d0 by the series cos(d0 + e) = cos d0 (1 - e^2/2) - sin d0 e, whose
// neglected e^3/6 stays below 2e-16 while |e| <= kMaxSlip, and d itself
// rounds by less than 4e-15 while |d| <= kMaxStep. Every 128 clocks, and
// wherever a slip is larger (arguments beyond some 1e10), the values are
// computed directly. Error: 2e-14 at an anchor, 3e-15 to 5e-15 per rotation
// (the difference's rounding, the series, the products), below 1.2e-13 in all.
template <class V>
void toneCosines(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                 double* out, unsigned n) {
    using D = typename V::D;
    constexpr unsigned kAnchorGroups = 128 / V::kLanes;
    constexpr double kMaxSlip = 1e-5;
    // Radians per vector of clocks: below Nyquist at most pi a clock.
    constexpr double kMaxStep = 4.0 * V::kLanes;
    const D clk = V::splat(clkHz), w = V::splat(omega), ph = V::splat(phase),
            a = V::splat(amplitude);
    ClockCounts<V> counts(n0, n);
    D x = clockArguments<V>(counts.take(), clk, w, ph);
    D c = V::zero(), s = V::zero();
    D rotCos = V::splat(1.0), rotSin = V::splat(0.0), d0 = V::splat(0.0);
    bool haveD0 = false, rotating = true;
    unsigned group = 0;
    auto outOfRange = V::none();
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        if (group++ % kAnchorGroups == 0) {
            sinCosLanes<V>(x, s, c);
            outOfRange = V::aboveOrNaN(V::abs(x), V::splat(kFastTrigMaxArgument));
        }
        V::store(out + i, V::mul(a, c), lanes);
        D next = clockArguments<V>(counts.take(), clk, w, ph);
        D d = V::sub(next, x);
        x = next;
        if (!haveD0) {
            const double first = V::first(d);
            d0 = V::splat(first);
            rotCos = V::splat(std::cos(first));
            rotSin = V::splat(std::sin(first));
            haveD0 = true;
            // A step this long (a tone far above the clock rate) would carry
            // the rounding of its own length: direct values all through.
            rotating = std::fabs(first) <= kMaxStep;
        }
        if (!rotating) {
            group = 0;
            return;
        }
        D e = V::sub(d, d0);
        auto slip = V::aboveOrNaN(V::abs(e), V::splat(kMaxSlip));
        if (V::bits(V::either(slip, outOfRange)) != 0) {
            group = 0;  // the next group starts from direct values
            return;
        }
        D half = V::fnmadd(V::mul(e, e), V::splat(0.5), V::splat(1.0));
        D rc = V::fnmadd(rotSin, e, V::mul(rotCos, half));
        D rs = V::fmadd(rotCos, e, V::mul(rotSin, half));
        D nc = V::fmsub(c, rc, V::mul(s, rs));
        s = V::fmadd(s, rc, V::mul(c, rs));
        c = nc;
    });
}

// Uniforms (w >> 5) 2^26 + (w' >> 6) over 2^53 of pairs of words.
template <class V>
inline typename V::D uniforms(typename V::H hi, typename V::H lo) {
    auto a = V::toDouble(V::shiftRight32(hi, 5));
    auto b = V::toDouble(V::shiftRight32(lo, 6));
    return V::mul(V::add(V::mul(a, V::splat(67108864.0)), b), V::splat(1.0 / 9007199254740992.0));
}

template <class V>
void normalPairs(const std::uint32_t* words, unsigned pairs, double* z) {
    forBlocks<V>(pairs, [&](unsigned j, unsigned lanes) {
        typename V::H w0, w1, w2, w3;
        V::loadQuads(words + 4 * j, lanes, w0, w1, w2, w3);
        auto u1 = uniforms<V>(w0, w1);
        auto v2 = uniforms<V>(w2, w3);
        auto x = V::mul(V::mul(u1, V::splat(2.0)), V::splat(kPi));
        auto r = radiusLanes<V>(v2);
        typename V::D s, c;
        sinCosLanes<V>(x, s, c);
        V::storePairs(z + 2 * j, V::mul(c, r), V::mul(s, r), lanes);
    });
}

template <class V>
void chirpArguments(std::int64_t n0, double clkHz, double period, double f0, double df,
                    double twoPeriod, double* out, unsigned n) {
    const auto clk = V::splat(clkHz), tc = V::splat(period), a = V::splat(f0), d = V::splat(df);
    const auto two = V::splat(twoPeriod), twoPi = V::splat(2.0 * kPi), zero = V::zero();
    const auto inverse = V::splat(1.0 / period);
    ClockCounts<V> counts(n0, n);
    forBlocks<V>(n, [&](unsigned i, unsigned lanes) {
        auto t = V::div(counts.take(), clk);
        // fmod: with the right quotient q, t - q period is exact in one fused
        // step. A quotient one off (t / period next to an integer, or the
        // product with the inverse rounding the other way) leaves the
        // remainder outside [0, period); those lanes take fmod itself.
        auto q = V::floor(V::mul(t, inverse));
        auto tau = V::fnmadd(q, tc, t);
        auto ok = V::both(V::greaterEqual(tau, zero), V::less(tau, tc));
        auto x = V::add(V::mul(a, tau), V::div(V::mul(V::mul(d, tau), tau), two));
        const auto arg = V::mul(twoPi, x);
        unsigned good = V::bits(ok);
        if (good == (1u << V::kLanes) - 1) return V::store(out + i, arg, lanes);
        alignas(64) double b[V::kLanes];
        V::store(b, arg, V::kLanes);
        for (unsigned j = 0; j < lanes; ++j) {
            out[i + j] = (good >> j) & 1 ? b[j]
                                         : chirpArgument(static_cast<double>(n0 + i + j) / clkHz,
                                                         period, f0, df, twoPeriod);
        }
    });
}

template <class V>
unsigned encodeSum(const double* const* terms, const double* scales, unsigned termCount,
                   unsigned from, unsigned to, double bound, std::uint16_t* word,
                   std::uint32_t* unsureAt) {
    using D = typename V::D;
    const D scale = V::splat(32768.0), half = V::splat(0.5), b = V::splat(bound);
    const D lo = V::splat(-32768.0), hi = V::splat(32767.0);
    unsigned unsure = 0;
    auto encode = [&](D v) {
        return V::min(V::max(V::floor(V::add(V::mul(v, scale), half)), lo), hi);
    };
    // One or two terms are the usual case: their scales stay in registers.
    const D scale0 = V::splat(termCount > 0 ? scales[0] : 0.0);
    const D scale1 = V::splat(termCount > 1 ? scales[1] : 0.0);
    forBlocks<V>(to - from, [&](unsigned at, unsigned lanes) {
        unsigned i = from + at;
        D v = V::zero();
        if (termCount > 0) v = V::add(v, V::mul(scale0, V::load(terms[0] + i, lanes)));
        if (termCount > 1) v = V::add(v, V::mul(scale1, V::load(terms[1] + i, lanes)));
        for (unsigned j = 2; j < termCount; ++j)
            v = V::add(v, V::mul(V::splat(scales[j]), V::load(terms[j] + i, lanes)));
        D low = encode(V::sub(v, b));
        D high = encode(V::add(v, b));
        // Unsure where the two differ or v is NaN or infinite.
        auto finite = V::equal(V::sub(v, v), V::zero());
        auto ok = V::both(V::equal(low, high), finite);
        // Both ends are floored and clamped, so the words fit 16 bits.
        V::storeWords(word + i, low, lanes);
        // The unsure clocks are rare: listed one by one.
        for (unsigned missing = ~V::bits(ok) & ((1u << lanes) - 1); missing != 0;
             missing &= missing - 1)
            unsureAt[unsure++] = i + static_cast<unsigned>(__builtin_ctz(missing));
    });
    return unsure;
}

// MersenneTwister::twistState by vectors of words. A vector's words depend
// on words kM on (still old) or kM - kN on (new already, more than a vector
// back), never on each other.
template <class V>
void mersenneTwist(std::uint32_t* mt) {
    using MT = MersenneTwister;
    constexpr std::size_t N = MT::kN, M = MT::kM, L = V::kWords;
    const auto upper = V::splatW(MT::kUpperMask), lower = V::splatW(MT::kLowerMask);
    const auto matrix = V::splatW(MT::kMatrixA), one = V::splatW(1), zero = V::splatW(0);
    auto vectorAt = [&](std::size_t i, std::size_t far) {
        auto y = V::orW(V::andW(V::loadW(mt + i), upper), V::andW(V::loadW(mt + i + 1), lower));
        auto odd = V::subW(zero, V::andW(y, one));
        V::storeW(mt + i,
                  V::xorW(V::loadW(mt + far), V::xorW(V::shiftRightW(y, 1), V::andW(odd, matrix))));
    };
    std::size_t i = 0;
    for (; i + L <= N - M; i += L) vectorAt(i, i + M);
    for (; i < N - M; ++i) mt[i] = MT::twisted(mt[i], mt[i + 1], mt[i + M]);
    for (; i + L <= N - 1; i += L) vectorAt(i, i + M - N);
    for (; i < N - 1; ++i) mt[i] = MT::twisted(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = MT::twisted(mt[N - 1], mt[0], mt[M - 1]);
}

template <class V>
void mersenneTemper(const std::uint32_t* state, std::uint32_t* out, std::size_t n) {
    using MT = MersenneTwister;
    const auto b = V::splatW(MT::kTemperB), c = V::splatW(MT::kTemperC);
    std::size_t k = 0;
    for (; k + V::kWords <= n; k += V::kWords) {
        auto y = V::loadW(state + k);
        y = V::xorW(y, V::shiftRightW(y, 11));
        y = V::xorW(y, V::andW(V::shiftLeftW(y, 7), b));
        y = V::xorW(y, V::andW(V::shiftLeftW(y, 15), c));
        y = V::xorW(y, V::shiftRightW(y, 18));
        V::storeW(out + k, y);
    }
    for (; k < n; ++k) out[k] = MT::temper(state[k]);
}

template <class V>
constexpr VectorKernels kernelsFor() {
    VectorKernels k{};
    k.cosines = &cosines<V>;
    k.sinCos = &sinCos<V>;
    k.chirpArguments = &chirpArguments<V>;
    k.toneCosines = &toneCosines<V>;
    k.normalPairs = &normalPairs<V>;
    k.normalRadii = &normalRadii<V>;
    k.roundedSinCos = &roundedSinCos<V>;
    k.mixRounded = &mixRounded<V>;
    k.mixRoundedWords = &mixRoundedWords<V>;
    k.mersenneTwist = &mersenneTwist<V>;
    k.mersenneTemper = &mersenneTemper<V>;
    k.encodeSum = &encodeSum<V>;
    return k;
}

}  // namespace
}  // namespace qrx::sim::simd
