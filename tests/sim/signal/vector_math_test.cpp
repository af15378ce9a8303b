// The block kernels of the input generators against the plain scalar
// formulas they replace: trigonometry within its stated error, clock
// arguments and fixed-point words bit for bit.
#include "sim/signal/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "sim/signal/mersenne_twister.h"
#include "sim/signal/vector_isa.h"

namespace qrx::sim {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sizes that leave every possible tail after the groups of four and of eight.
constexpr unsigned kSizes[] = {1, 3, 5, 7, 9, 15, 1023};

// The kernel tests run with the kernels of every instruction set this CPU
// has, the plain code included.
class VectorKernels : public ::testing::TestWithParam<VectorIsa> {
  protected:
    // useVectorIsa returns false when this CPU cannot run the requested set. The test is then
    // skipped rather than failed.
    void SetUp() override {
        if (!useVectorIsa(GetParam()))
            GTEST_SKIP() << "this CPU lacks " << vectorIsaName(GetParam());
    }
    // Restores the set that was active when the fixture was built, so later tests run with the
    // process's own choice again.
    void TearDown() override { useVectorIsa(chosen_); }

  private:
    // Read at construction, before SetUp switches sets, which is why TearDown can restore it.
    VectorIsa chosen_ = vectorIsa();
};

// The name generator suffixes each instance with the set's name instead of an index, so a failure
// shows which kernels ran.
INSTANTIATE_TEST_SUITE_P(EveryIsa, VectorKernels,
                         ::testing::Values(VectorIsa::portable, VectorIsa::avx2, VectorIsa::avx512),
                         [](const ::testing::TestParamInfo<VectorIsa>& info) {
                             return std::string(vectorIsaName(info.param));
                         });

// A label printed in failure messages, plus a function that draws arguments for that range.
struct ArgumentRange {
    const char* what;
    // Draws one argument.
    double (*draw)(std::mt19937_64& rng);
};

// Uniform over [-limit, limit).
double uniformUpTo(std::mt19937_64& rng, double limit) {
    return std::uniform_real_distribution<double>(-limit, limit)(rng);
}

// k pi/step moved by up to three ulps: where the quadrant changes.
double nearMultiple(std::mt19937_64& rng, double step, std::int64_t maxK) {
    // k is drawn from [-maxK, maxK], scaled by step, then nudged 0 to 3 ulps up or down with
    // nextafter. Example: k = 2 with step pi/2 lands within three doubles of pi, where sine
    // changes sign.
    std::int64_t k = std::uniform_int_distribution<std::int64_t>(-maxK, maxK)(rng);
    double x = static_cast<double>(k) * step;
    int ulps = std::uniform_int_distribution<int>(-3, 3)(rng);
    for (; ulps > 0; --ulps) x = std::nextafter(x, kInf);
    for (; ulps < 0; ++ulps) x = std::nextafter(x, -kInf);
    return x;
}

// The draws cover plain arguments, large ones up to kFastTrigMaxArgument, and points by multiples
// of pi/2 and pi/4 where the reduction switches quadrant or octant. With k up to 6e11, the last
// one gives arguments near 9.4e11.
const ArgumentRange kRanges[] = {
    {"small", [](std::mt19937_64& r) { return uniformUpTo(r, 4.0); }},
    {"moderate", [](std::mt19937_64& r) { return uniformUpTo(r, 1e4); }},
    {"large", [](std::mt19937_64& r) { return uniformUpTo(r, 1e9); }},
    {"largest", [](std::mt19937_64& r) { return uniformUpTo(r, kFastTrigMaxArgument); }},
    {"near k pi/2", [](std::mt19937_64& r) { return nearMultiple(r, std::numbers::pi / 2, 1000); }},
    {"near k pi/4", [](std::mt19937_64& r) { return nearMultiple(r, std::numbers::pi / 4, 1000); }},
    {"near large k pi/2",
     [](std::mt19937_64& r) { return nearMultiple(r, std::numbers::pi / 2, 600'000'000'000LL); }},
    {"zeros and the limits",
     [](std::mt19937_64& r) {
         // Both signed zeros, both limits and the last double below the upper limit.
         const double v[] = {0.0, -0.0, kFastTrigMaxArgument, -kFastTrigMaxArgument,
                             std::nextafter(kFastTrigMaxArgument, 0.0)};
         return v[std::uniform_int_distribution<int>(0, 4)(r)];
     }},
};

// A fixed seed makes every failing argument repeat from run to run.
TEST_P(VectorKernels, FastTrigonometryStaysWithinItsErrorBound) {
    std::mt19937_64 rng(20261216);
    // The error is divided by |scale|, so the bound holds relative to the amplitude for negative
    // and very small scales too.
    const double scales[] = {1.0, -3.5, 1e-5};
    for (const ArgumentRange& range : kRanges) {
        for (unsigned n : kSizes) {
            std::vector<double> x(n), c(n), s(n), sc(n);
            for (double& v : x) v = range.draw(rng);
            // Results are written sines first, then cosines.
            fastSinCos(x.data(), s.data(), c.data(), n);
            for (unsigned k = 0; k < n; ++k) {
                ASSERT_LE(std::fabs(s[k] - std::sin(x[k])), kFastTrigError)
                    << range.what << " sin(" << x[k] << ") n=" << n << " k=" << k;
                ASSERT_LE(std::fabs(c[k] - std::cos(x[k])), kFastTrigError)
                    << range.what << " cos(" << x[k] << ") n=" << n << " k=" << k;
            }
            for (double scale : scales) {
                fastCosines(x.data(), scale, sc.data(), n);
                for (unsigned k = 0; k < n; ++k)
                    ASSERT_LE(std::fabs(sc[k] - scale * std::cos(x[k])) / std::fabs(scale),
                              kFastTrigError)
                        << range.what << " " << scale << " cos(" << x[k] << ") n=" << n
                        << " k=" << k;
            }
        }
    }
}

TEST_P(VectorKernels, ArgumentsBeyondTheLimitAndNaNGiveNaN) {
    // Values just past the limit, far past it, both infinities and NaN.
    const double bad[] = {std::nextafter(kFastTrigMaxArgument, kInf),
                          -std::nextafter(kFastTrigMaxArgument, kInf),
                          2e12,
                          -1e300,
                          kInf,
                          -kInf,
                          kNaN};
    // Each bad value in every lane of full groups and of the tail.
    constexpr unsigned n = 19;
    // With 19 lanes there are two groups of eight (or four of four) and a tail of three, so pos
    // reaches every kind of lane.
    for (double v : bad) {
        for (unsigned pos = 0; pos < n; ++pos) {
            std::vector<double> x(n, 0.75), c(n), s(n), sc(n);
            x[pos] = v;
            fastSinCos(x.data(), s.data(), c.data(), n);
            fastCosines(x.data(), 2.0, sc.data(), n);
            for (unsigned k = 0; k < n; ++k) {
                // Only the bad lane may become NaN; its neighbours in the same group must still be
                // correct.
                if (k == pos) {
                    EXPECT_TRUE(std::isnan(s[k])) << "sin " << v << " at " << pos;
                    EXPECT_TRUE(std::isnan(c[k])) << "cos " << v << " at " << pos;
                    EXPECT_TRUE(std::isnan(sc[k])) << "2 cos " << v << " at " << pos;
                } else {
                    EXPECT_NEAR(s[k], std::sin(0.75), kFastTrigError) << v << " at " << pos;
                    // The bound doubles because a scale of 2 doubles the absolute error.
                    EXPECT_NEAR(sc[k], 2.0 * std::cos(0.75), 2 * kFastTrigError)
                        << v << " at " << pos;
                }
            }
        }
    }
}

TEST_P(VectorKernels, ToneCosinesFollowTheScalarArgumentsAtAnyClock) {
    // Odd clock rates, frequencies and phases: the arguments must round as
    // omega * ((n0 + k) / clkHz) + phase does, or the values drift from libm's.
    const double clocks[] = {65e6, 61.44e6, 3.0, 99999999.7};
    const double frequencies[] = {0.0, 1e6, -2.5e5, 12345.678, 32.5e6};
    const double phases[] = {0.0, 30.0 * (std::numbers::pi / 180.0), -3.0};
    // Starts up to 3e11 clocks, where n0 + k and its division by clkHz round noticeably.
    for (std::int64_t n0 : {std::int64_t{0}, std::int64_t{977}, std::int64_t{300'000'000'003}})
        for (double clkHz : clocks)
            for (double f : frequencies)
                for (double phase : phases)
                    for (unsigned n : {5u, 1023u}) {
                        const double omega = 2.0 * std::numbers::pi * f;
                        std::vector<double> out(n);
                        toneCosines(n0, clkHz, omega, phase, 0.5, out.data(), n);
                        for (unsigned k = 0; k < n; ++k) {
                            double x = omega * (static_cast<double>(n0 + k) / clkHz) + phase;
                            // Arguments past the limit are skipped here; their NaN results are
                            // checked in another test.
                            if (std::fabs(x) > kFastTrigMaxArgument) continue;
                            ASSERT_LE(std::fabs(out[k] - 0.5 * std::cos(x)), 0.5 * kFastToneError)
                                << "n0=" << n0 << " k=" << k << " clk=" << clkHz << " f=" << f;
                        }
                    }
}

TEST_P(VectorKernels, NormalRadiiStayWithinTheirRelativeError) {
    // Uniforms as the noise draws them (multiples of 2^-53), across the whole
    // range, the ends, and where 1 - u crosses powers of two and their
    // square roots (the reduction's boundaries).
    std::mt19937_64 rng(11);
    std::vector<double> u;
    // rng() >> 11 keeps 53 bits, and scaling by 2^-53 gives a multiple of 2^-53 in [0, 1).
    for (int i = 0; i < 4000; ++i) u.push_back(static_cast<double>(rng() >> 11) * 0x1p-53);
    // At u = 0 the exact radius is 0, so the relative bound demands exactly 0. At 1 - 2^-53 the
    // radius is about sqrt(106 ln 2) ≈ 8.57, the largest one.
    for (double v : {0.0, 0x1p-53, 0x1p-30, 0.5, 1.0 - 0x1p-53, 1.0 - 0x1p-52, 0.75})
        u.push_back(v);
    // For e = 1, 1 - u is 0.5 and then 2^-0.5. Each further e halves both, walking the reduction's
    // boundaries down to 2^-52.
    for (int e = 1; e < 53; ++e) {
        double y = std::ldexp(1.0, -e);
        u.push_back(1.0 - y);
        u.push_back(1.0 - std::ldexp(std::sqrt(2.0), -e));
    }
    for (unsigned n : kSizes) {
        // Consecutive windows of n values; a last window shorter than n is dropped.
        for (std::size_t base = 0; base + n <= u.size(); base += n) {
            std::vector<double> r(n);
            fastNormalRadii(&u[base], r.data(), n);
            for (unsigned k = 0; k < n; ++k) {
                double exact = std::sqrt(-2.0 * std::log(1.0 - u[base + k]));
                double err = std::fabs(r[k] - exact);
                // The error is relative to the exact radius, so small radii get small absolute
                // bounds.
                ASSERT_LE(err, kFastRadiusError * exact) << "u " << u[base + k];
            }
        }
    }
}

// From 2^54 on, n0 + k and (double)n0 + k can round differently.
TEST(VectorMath, EncodeFixedRoundsHalfUpAndSaturates) {
    // Each value is scaled by 32768, rounded half up, clamped to [-32768, 32767] and stored as
    // two's complement; NaN gives 0. Examples: -1.5/32768 becomes -1.5 + 0.5 = -1, so 0xFFFF.
    // -0.5/32768 becomes 0, so 0x0000. 32767.5/32768 would be 32768 and saturates to 0x7FFF.
    const struct {
        double s;
        std::uint16_t word;
    } cases[] = {
        {0.0, 0x0000},
        {-0.0, 0x0000},
        {0.5, 0x4000},
        {0.5 / 32768, 0x0001},
        {-0.5 / 32768, 0x0000},
        {1.5 / 32768, 0x0002},
        {-1.5 / 32768, 0xFFFF},
        {std::nextafter(1.5 / 32768, 0.0), 0x0001},
        {std::nextafter(-0.5 / 32768, -kInf), 0xFFFF},
        {-1.0 / 32768, 0xFFFF},
        {32766.5 / 32768, 0x7FFF},
        {32767.5 / 32768, 0x7FFF},
        {1.0, 0x7FFF},
        {-1.0, 0x8000},
        {-32768.5 / 32768, 0x8000},
        {-2.0, 0x8000},
        {39999.0 / 32768, 0x7FFF},
        {-40001.0 / 32768, 0x8000},
        {1e300, 0x7FFF},
        {-1e300, 0x8000},
        {kInf, 0x7FFF},
        {-kInf, 0x8000},
        {std::numeric_limits<double>::quiet_NaN(), 0x0000},
        {-std::numeric_limits<double>::quiet_NaN(), 0x0000},
    };
    // std::hexfloat prints the exact bits of a failing input.
    for (const auto& c : cases) EXPECT_EQ(encodeFixed(c.s), c.word) << std::hexfloat << c.s;
}

// Values on, next to and between rounding ties, in saturation and not
// finite.
std::vector<double> encodeValues() {
    // For each m: both ties next to m, three ulps either side of each tie, m itself and a quarter
    // step above it.
    std::vector<double> v;
    for (int m : {-32769, -32768, -32767, -1234, -2, -1, 0, 1, 2, 777, 32766, 32767, 32768}) {
        for (double tie : {(m + 0.5) / 32768, (m - 0.5) / 32768}) {
            v.push_back(tie);
            double up = tie, down = tie;
            for (int j = 0; j < 3; ++j) {
                up = std::nextafter(up, kInf);
                down = std::nextafter(down, -kInf);
                v.push_back(up);
                v.push_back(down);
            }
        }
        v.push_back(m / 32768.0);
        v.push_back((m + 0.25) / 32768);
    }
    // The one value whose s 32768 + 0.5 rounds up to the next integer.
    v.push_back((0.5 - 0x1p-54) / 32768);
    // 1e-310 is subnormal.
    for (double s : {0.0, -0.0, 1.0, -1.0, 0.999999, -2.0, 1e300, -1e300, 1e-310}) v.push_back(s);
    for (double s : {kInf, -kInf, kNaN}) v.push_back(s);
    v.push_back(0.3);
    return v;
}

// encodeFixedWithin returns how many lanes are unsure and lists their indices in unsureAt. A
// finite lane is sure exactly when s - bound and s + bound encode to the same word, so sureness is
// exact, not merely cautious. Non-finite lanes are always unsure. With bound 0, every finite lane
// is sure.
TEST_P(VectorKernels, EncodeFixedWithinIsSureOnlyWhereTheBoundCannotChangeTheWord) {
    const std::vector<double> values = encodeValues();
    // 0.25/32768 is a quarter of one output step; 1e-3 spans many steps.
    const double bounds[] = {0.0, 1e-16, 1e-13, 0.25 / 32768, 1e-3};
    for (double bound : bounds) {
        // Every start offset, so each value meets every lane and tail length.
        for (unsigned offset = 0; offset < 8; ++offset) {
            // Shifting the start moves each value into a different lane and changes the tail
            // length.
            const double* s = values.data() + offset;
            const unsigned n = static_cast<unsigned>(values.size()) - offset;
            std::vector<std::uint16_t> word(n);
            // Only the first unsure entries are read; the rest keep this filler.
            std::vector<std::uint32_t> unsureAt(n, 0xFFFFFFFF);
            unsigned unsure = encodeFixedWithin(s, bound, word.data(), unsureAt.data(), n);
            ASSERT_LE(unsure, n);
            // The list names clocks in order, each once.
            std::vector<std::uint8_t> sure(n, 1);
            for (unsigned j = 0; j < unsure; ++j) {
                ASSERT_LT(unsureAt[j], n);
                if (j > 0) {
                    ASSERT_GT(unsureAt[j], unsureAt[j - 1]);
                }
                sure[unsureAt[j]] = 0;
            }
            for (unsigned k = 0; k < n; ++k) {
                const std::string at = "s=" + std::to_string(s[k]) + " (" +
                                       std::to_string(offset + k) +
                                       ") bound=" + std::to_string(bound);
                if (!std::isfinite(s[k])) {
                    EXPECT_EQ(sure[k], 0) << at;
                    continue;
                }
                std::uint16_t lo = encodeFixed(s[k] - bound);
                std::uint16_t hi = encodeFixed(s[k] + bound);
                EXPECT_EQ(sure[k], lo == hi ? 1 : 0) << at;
                // Only sure lanes have a defined word, which must be encodeFixed(s) and also the
                // word at the bound's ends.
                if (sure[k]) {
                    EXPECT_EQ(word[k], encodeFixed(s[k])) << at;
                    EXPECT_EQ(word[k], lo) << at;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

TEST_P(VectorKernels, MixingPortWordsGivesTheMixerOfTheirPhases) {
    // The word kernel advances its sines and cosines by rotation; the result
    // must be the direct kernel's, index by index, over whole pieces and for
    // steps that wrap, carry on every clock or never move.
    constexpr double kStep = 2.0 * std::numbers::pi / (1u << 20);
    // 2^17 - 1.
    constexpr double kAmplitude = (1 << 17) - 1;
    // An index is the phase's top 20 bits. An advance of 4096 therefore moves the index by one per
    // clock, smaller advances move it only on some clocks, and 0 never moves it. Advances from
    // 0x80000000 up wrap the 32-bit phase.
    const std::uint32_t kAdvances[] = {0,          1,          4095,       4096,       4097,
                                       0x00400000, 0x3FFFFFFF, 0x40000000, 0x80000000, 0x80000001,
                                       0xFC0FC0FD, 0xFFFFF000, 0xFFFFFFFF, 0x12345679};
    std::mt19937 rng(3);
    std::vector<std::uint16_t> word(1024);
    for (auto& w : word) w = static_cast<std::uint16_t>(rng());
    for (std::uint32_t advance : kAdvances) {
        for (unsigned n : {1u, 7u, 9u, 1023u, 1024u}) {
            std::uint32_t phase = static_cast<std::uint32_t>(rng());
            for (std::uint16_t flip : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
                std::vector<std::uint32_t> index(n);
                std::vector<std::int64_t> u(n), expected(2 * n), got(2 * n);
                for (unsigned k = 0; k < n; ++k) {
                    // The unsigned sum wraps modulo 2^32, and >> 12 gives an index in [0, 2^20),
                    // matching kStep = 2 pi / 2^20.
                    index[k] = (phase + k * advance) >> 12;
                    // The flip value is XORed into the word before it is read as a signed 16-bit
                    // sample and scaled by 8. A flip of 0x8000 inverts the top bit.
                    u[k] = static_cast<std::int16_t>(word[k] ^ flip) * 8;
                }
                // Both kernels write two rounded values per clock, 2n in all, so the comparison
                // runs over 2 * n.
                mixRounded(index.data(), u.data(), kStep, kAmplitude, expected.data(), n);
                mixRoundedWords(word.data(), flip, phase, advance, kStep, kAmplitude, got.data(),
                                n);
                for (unsigned k = 0; k < 2 * n; ++k)
                    ASSERT_EQ(got[k], expected[k])
                        << "advance " << advance << " n " << n << " at " << k / 2;
            }
        }
    }
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

TEST_P(VectorKernels, ToneCosinesStayWithinTheirErrorBound) {
    // Rotation between anchors: long runs, starts late in board time (where
    // the arguments' roundings grow), tones near and past Nyquist.
    struct Tone {
        double f, level, phaseDeg;
    };
    const Tone kTones[] = {{1e6, -6, 0},      {5e6, -10, 33},  {-7.25e6, 0, -90},
                           {32.4e6, -3, 180}, {64.9e6, -1, 5}, {0.001, -20, 45}};
    // Starts up to 2e12 clocks, where omega * (n0 + k) / 65e6 grows large.
    const std::int64_t kStarts[] = {0, 7, 3'000'000'000LL, 300'000'000'000LL, 2'000'000'000'001LL};
    for (const Tone& t : kTones) {
        double omega = 2.0 * std::numbers::pi * t.f, phase = t.phaseDeg * (std::numbers::pi / 180.0);
        // Decibels to amplitude: -6 dB gives about 0.501.
        double a = std::pow(10.0, t.level / 20.0);
        for (std::int64_t n0 : kStarts) {
            for (unsigned n : {5u, 4099u}) {
                std::vector<double> out(n);
                toneCosines(n0, 65e6, omega, phase, a, out.data(), n);
                for (unsigned k = 0; k < n; ++k) {
                    double x = omega * (static_cast<double>(n0 + k) / 65e6) + phase;
                    // Here an argument past the limit must give NaN, not be skipped.
                    if (std::fabs(x) > kFastTrigMaxArgument) {
                        ASSERT_TRUE(std::isnan(out[k])) << x;
                        continue;
                    }
                    ASSERT_LE(std::fabs(out[k] - a * std::cos(x)), kFastToneError * a)
                        << "f " << t.f << " n0 " << n0 << " k " << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

// Each pair uses four twister words: two form u1 for the angle, two form u2 for the radius. The
// cosine output comes first, then the sine.
TEST_P(VectorKernels, NormalPairsFromTwisterWords) {
    MersenneTwister rng;
    rng.initByArray({7});
    for (unsigned pairs : {1u, 3u, 5u, 7u, 9u, 1023u}) {
        std::vector<std::uint32_t> words(4 * pairs);
        rng.fill(words.data(), words.size());
        std::vector<double> z(2 * pairs);
        fastNormalPairs(words.data(), pairs, z.data());
        for (unsigned j = 0; j < pairs; ++j) {
            const std::uint32_t* w = &words[4 * j];
            double u1 = MersenneTwister::uniform53(w[0], w[1]);
            double expectedAngle = u1 * 2.0 * std::numbers::pi;
            double expectedU2 = MersenneTwister::uniform53(w[2], w[3]);
            double r = std::sqrt(-2.0 * std::log(1.0 - expectedU2));
            // 8.6 is just above the largest radius, about 8.57. The angle error scaled by that
            // radius, plus the radius error, stays under this bound.
            double bound = 8.6 * (kFastTrigError + kFastRadiusError);
            ASSERT_LE(std::fabs(z[2 * j] - std::cos(expectedAngle) * r), bound) << j;
            ASSERT_LE(std::fabs(z[2 * j + 1] - std::sin(expectedAngle) * r), bound) << j;
        }
    }
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

// The twister's outputs by vectors, against the word-by-word steps: a known
// start, then many twists drawn in pieces that end anywhere in the state.
TEST_P(VectorKernels, TwisterGivesTheWordByWordOutputs) {
    // The set is chosen before the twister is seeded. Pieces of 1 to 3000 words, 6286 in all, end
    // at many points in the state; the remaining 13714 words are drawn one by one with next().
    auto draw = [](VectorIsa isa) {
        useVectorIsa(isa);
        MersenneTwister mt;
        mt.initByArray({0x123, 0x234, 0x345, 0x456});
        std::vector<std::uint32_t> out(20000);
        std::size_t at = 0;
        for (std::size_t piece : {1u, 4u, 15u, 17u, 623u, 625u, 2000u, 1u, 3000u}) {
            mt.fill(out.data() + at, piece);
            at += piece;
        }
        for (; at < out.size(); ++at) out[at] = mt.next();
        return out;
    };
    // The chosen set is left active after draw; TearDown restores it.
    const std::vector<std::uint32_t> expected = draw(VectorIsa::portable);
    const std::vector<std::uint32_t> got = draw(GetParam());
    // Two fixed outputs check the sequence itself; agreement with the portable kernels alone would
    // also pass if both were wrong in the same way.
    EXPECT_EQ(got[0], 1067595299u);
    EXPECT_EQ(got[4], 4228976476u);
    for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << "output " << k;
}

}  // namespace
}  // namespace qrx::sim
