/*
 * Runs each block kernel through one table of function pointers, picked on first use as the widest
 * instruction set the CPU reports (AVX-512, then AVX2 with FMA, then scalar code). Every public
 * entry point looks the table up afresh, so a later useVectorIsa switch applies from the next call
 * on. The scalar table loops over the single-value formulas with libm, and the fixed-point
 * encoding checks rest on encodeFixed.
 */
#include "sim/signal/vector_math.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/signal/mersenne_twister.h"
#include "sim/signal/vector_isa.h"

namespace qrx::sim {

std::uint16_t encodeFixed(double s) {
    // Inside the range the floor is taken by truncation (exact there);
    // outside it with floor(). NaN (a sample that is no number) gives 0:
    // casting it would be undefined.
    double v = s * 32768.0 + 0.5;
    // v = 32768 s + 0.5 and floor(v) rounds half up: s = 0.5 gives v = 16384.5 and word 16384,
    // while s = -1 gives v = -32767.5, which truncates to -32767 > v, so the decrement makes it
    // -32768.
    if (v > -40000.0 && v < 40000.0) {
        std::int32_t r = static_cast<std::int32_t>(v);
        if (static_cast<double>(r) > v) --r;
        if (r > 32767) r = 32767;
        if (r < -32768) r = -32768;
        // Negative results wrap into the unsigned word as two's complement bits, e.g. -1 becomes
        // 0xFFFF and -32768 becomes 0x8000.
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
    // NaN inputs fail the fabs test and so come out as NaN too, as do arguments beyond
    // kFastTrigMaxArgument.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::fabs(x[i]) <= kFastTrigMaxArgument ? scale * std::cos(x[i]) : nan;
}

void sinCosPortable(const double* x, double* sinOut, double* cosOut, unsigned n) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < n; ++i) {
        // The same range test guards both outputs, so sine and cosine are either both values or
        // both NaN.
        bool ok = std::fabs(x[i]) <= kFastTrigMaxArgument;
        sinOut[i] = ok ? std::sin(x[i]) : nan;
        cosOut[i] = ok ? std::cos(x[i]) : nan;
    }
}

constexpr double kPi = 3.14159265358979323846;

// Each clock's time (n0 + k) / clkHz goes through the same inline chirpArgument as scalar code, so
// the results round identically.
void chirpArgumentsPortable(std::int64_t n0, double clkHz, double period, double f0, double df,
                            double twoPeriod, double* out, unsigned n) {
    for (unsigned k = 0; k < n; ++k)
        out[k] = chirpArgument(static_cast<double>(n0 + k) / clkHz, period, f0, df, twoPeriod);
}

void radiiPortable(const double* u, double* r, unsigned n) {
    // For u in [0, 1) the log argument 1 - u lies in (0, 1], so u = 0 gives r = 0 and log(0) is
    // never taken.
    for (unsigned k = 0; k < n; ++k) r[k] = std::sqrt(-2.0 * std::log(1.0 - u[k]));
}

// Each pair takes four words (w advances by 4 per pair) and writes two outputs, so z needs room
// for 2 * pairs values; the one-element calls reuse the scalar radius and sine/cosine kernels.
void normalPairsPortable(const std::uint32_t* words, unsigned pairs, double* z) {
    for (unsigned j = 0; j < pairs; ++j) {
        const std::uint32_t* w = words + 4 * j;
        const double angle = pairAngle(w);
        const double u2 = pairUniform(w);
        double r, s, c;
        radiiPortable(&u2, &r, 1);
        sinCosPortable(&angle, &s, &c, 1);
        z[2 * j] = c * r;
        z[2 * j + 1] = s * r;
    }
}

void toneCosinesPortable(std::int64_t n0, double clkHz, double omega, double phase,
                         double amplitude, double* out, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        // The argument is formed in the header's order (multiply, then add phase), and it gets the
        // same NaN rule as cosinesPortable.
        double x = omega * (static_cast<double>(n0 + k) / clkHz) + phase;
        out[k] = std::fabs(x) <= kFastTrigMaxArgument ? amplitude * std::cos(x)
                                                      : std::numeric_limits<double>::quiet_NaN();
    }
}

void roundedSinCosPortable(const std::uint32_t* index, double step, double amplitude,
                           double* cosOut, double* sinOut, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        double x = static_cast<double>(index[k]) * step;
        // nearbyint rounds in the current rounding mode, which by default sends ties to even; this
        // kernel makes no range check on x.
        cosOut[k] = std::nearbyint(amplitude * std::cos(x));
        sinOut[k] = std::nearbyint(amplitude * std::sin(x));
    }
}

void mixRoundedPortable(const std::uint32_t* index, const std::int64_t* u, double step,
                        double amplitude, std::int64_t* outIQ, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        double c, s;
        roundedSinCosPortable(index + k, step, amplitude, &c, &s, 1);
        // C and S are whole numbers after nearbyint, so the casts are exact; adding 2^16 and
        // shifting right by 17 floors toward minus infinity: uC = 65536 gives 1, 65535 gives 0,
        // -65537 gives -1.
        outIQ[2 * k] = (u[k] * static_cast<std::int64_t>(c) + 65536) >> 17;
        outIQ[2 * k + 1] = (u[k] * static_cast<std::int64_t>(s) + 65536) >> 17;
    }
}

void mixRoundedWordsPortable(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                             std::uint32_t advance, double step, double amplitude,
                             std::int64_t* outIQ, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        // k * advance and the sum wrap modulo 2^32, and the shift keeps the top 20 phase bits as
        // the index.
        std::uint32_t index = (phase + k * advance) >> 12;
        // XOR with flip, then reinterpretation as int16: word 0x0000 with flip 0x8000 becomes
        // -32768, times 8 gives -262144.
        std::int64_t u = static_cast<std::int16_t>(word[k] ^ flip) * 8;
        mixRoundedPortable(&index, &u, step, amplitude, outIQ + 2 * k, 1);
    }
}

// Writes word[k] and unsure entries at the absolute clock k, not k - from, and returns how many
// clocks went to unsureAt.
unsigned encodeSumPortable(const double* const* terms, const double* scales, unsigned termCount,
                           unsigned from, unsigned to, double bound, std::uint16_t* word,
                           std::uint32_t* unsureAt) {
    unsigned unsure = 0;
    for (unsigned k = from; k < to; ++k) {
        double s = 0;
        for (unsigned j = 0; j < termCount; ++j) s += scales[j] * terms[j][k];
        bool ok = std::isfinite(s);
        if (ok) {
            // encodeFixed never decreases as its input grows, so equal words at s - bound and s +
            // bound mean every value within bound of s encodes the same.
            word[k] = encodeFixed(s - bound);
            ok = word[k] == encodeFixed(s + bound);
        }
        // A sum that is not finite skips encoding and leaves word[k] as it was; a finite
        // sure-failing clock keeps the word computed from s - bound.
        if (!ok) unsureAt[unsure++] = k;
    }
    return unsure;
}

void mersenneTemperPortable(const std::uint32_t* state, std::uint32_t* out, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[k] = MersenneTwister::temper(state[k]);
}

const simd::VectorKernels& portableKernels() {
    // Designated initializers must follow VectorKernels' field order; the twist entry uses
    // MersenneTwister's own scalar step directly.
    static constexpr simd::VectorKernels kKernels{
        .cosines = &cosinesPortable,
        .sinCos = &sinCosPortable,
        .chirpArguments = &chirpArgumentsPortable,
        .toneCosines = &toneCosinesPortable,
        .normalPairs = &normalPairsPortable,
        .normalRadii = &radiiPortable,
        .roundedSinCos = &roundedSinCosPortable,
        .mixRounded = &mixRoundedPortable,
        .mixRoundedWords = &mixRoundedWordsPortable,
        .mersenneTwist = &MersenneTwister::twistState,
        .mersenneTemper = &mersenneTemperPortable,
        .encodeSum = &encodeSumPortable,
    };
    return kKernels;
}

const simd::VectorKernels& kernelsOf(VectorIsa isa) {
    // Any value outside the listed enumerators falls through to the scalar table.
    switch (isa) {
        case VectorIsa::avx512:
            return simd::avx512Kernels();
        case VectorIsa::avx2:
            return simd::avx2Kernels();
        case VectorIsa::portable:
            break;
    }
    return portableKernels();
}

VectorIsa widestSupported() {
    if (vectorIsaSupported(VectorIsa::avx512)) return VectorIsa::avx512;
    if (vectorIsaSupported(VectorIsa::avx2)) return VectorIsa::avx2;
    return VectorIsa::portable;
}

// Members initialize in declaration order, so isa is set before kernels reads it.
struct ActiveKernels {
    std::atomic<VectorIsa> isa{widestSupported()};
    std::atomic<const simd::VectorKernels*> kernels{&kernelsOf(isa.load())};
};

ActiveKernels& active() {
    // Built on the first call, which is when the CPU check runs; concurrent first calls are
    // serialized by the language's static initialization.
    static ActiveKernels a;
    return a;
}

const simd::VectorKernels& kernels() {
    // Every stored pointer refers to a static table that lives for the whole program, so any
    // pointer a relaxed load sees stays usable.
    return *active().kernels.load(std::memory_order_relaxed);
}

}  // namespace

bool vectorIsaSupported(VectorIsa isa) {
    switch (isa) {
        case VectorIsa::avx512:
            // AVX-512 also requires AVX2 and FMA, since the AVX-512 kernels are compiled with
            // those enabled as well.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                   vectorIsaSupported(VectorIsa::avx2);
        case VectorIsa::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case VectorIsa::portable:
            return true;
    }
    return false;
}

VectorIsa vectorIsa() {
    return active().isa.load();
}

bool useVectorIsa(VectorIsa isa) {
    // An unsupported request returns false and leaves the current choice untouched; otherwise the
    // table is stored before the reported isa.
    if (!vectorIsaSupported(isa)) return false;
    active().kernels.store(&kernelsOf(isa));
    active().isa.store(isa);
    return true;
}

const char* vectorIsaName(VectorIsa isa) {
    switch (isa) {
        case VectorIsa::avx512:
            return "avx512";
        case VectorIsa::avx2:
            return "avx2";
        case VectorIsa::portable:
            break;
    }
    return "portable";
}

// Each forwarder fetches the current table on every call, so callers never hold a kernel pointer
// across a switch.
void fastCosines(const double* x, double scale, double* out, unsigned n) {
    kernels().cosines(x, scale, out, n);
}

void fastSinCos(const double* x, double* sinOut, double* cosOut, unsigned n) {
    kernels().sinCos(x, sinOut, cosOut, n);
}

void chirpArguments(std::int64_t n0, double clkHz, double period, double f0, double df,
                    double twoPeriod, double* out, unsigned n) {
    kernels().chirpArguments(n0, clkHz, period, f0, df, twoPeriod, out, n);
}

void toneCosines(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                 double* out, unsigned n) {
    kernels().toneCosines(n0, clkHz, omega, phase, amplitude, out, n);
}

void fastNormalPairs(const std::uint32_t* words, unsigned pairs, double* z) {
    kernels().normalPairs(words, pairs, z);
}

void fastNormalRadii(const double* u, double* r, unsigned n) {
    kernels().normalRadii(u, r, n);
}

void roundedSinCos(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                   double* sinOut, unsigned n) {
    kernels().roundedSinCos(index, step, amplitude, cosOut, sinOut, n);
}

void mixRounded(const std::uint32_t* index, const std::int64_t* u, double step, double amplitude,
                std::int64_t* outIQ, unsigned n) {
    kernels().mixRounded(index, u, step, amplitude, outIQ, n);
}

void mixRoundedWords(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                     std::uint32_t advance, double step, double amplitude, std::int64_t* outIQ,
                     unsigned n) {
    kernels().mixRoundedWords(word, flip, phase, advance, step, amplitude, outIQ, n);
}

void mersenneTwist(std::uint32_t* state) {
    kernels().mersenneTwist(state);
}

void mersenneTemper(const std::uint32_t* state, std::uint32_t* out, std::size_t n) {
    kernels().mersenneTemper(state, out, n);
}

unsigned encodeSumWithin(const double* const* terms, const double* scales, unsigned termCount,
                         unsigned from, unsigned to, double bound, std::uint16_t* word,
                         std::uint32_t* unsureAt) {
    return kernels().encodeSum(terms, scales, termCount, from, to, bound, word, unsureAt);
}

unsigned encodeFixedWithin(const double* s, double bound, std::uint16_t* word,
                           std::uint32_t* unsureAt, unsigned n) {
    const double one = 1.0;
    // One term with scale 1 over [0, n): 0 + 1 * s[k] encodes just as s[k] does.
    return encodeSumWithin(&s, &one, 1, 0, n, bound, word, unsureAt);
}

}  // namespace qrx::sim
