// The block paths of the simulator's hot loops against the clock-by-clock
// code they stand in for: the input generator's blocks, the 64-bit CIC and
// the FIFO tick grid catching up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/chip/cic.h"
#include "sim/chip/level_detector.h"
#include "sim/chip/signal_path_state.h"
#include "sim/signal/input_generator.h"
#include "sim/signal/signal_settings.h"
#include "sim/signal/vector_math.h"

namespace qrx::sim {
namespace {


double stepUlps(double x, long long j) {
    for (; j > 0; --j) x = std::nextafter(x, INFINITY);
    for (; j < 0; ++j) x = std::nextafter(x, -INFINITY);
    return x;
}

SignalSettings parsed(const std::string& text) {
    SignalSettings s;
    std::string error;
    EXPECT_TRUE(parseSignalSettings(text, s, error)) << error << "\n" << text;
    return s;
}

// Port p from clock n0 on: generate() over blocks of the given sizes against
// evaluate() and encode() clock by clock on a second generator, and the same
// blocks computed in three ranges (finished last to first, as the signal
// path's jobs may) on a third.
void expectBlocksMatchClocks(const SignalSettings& settings, unsigned p, std::int64_t n0,
                             double clkHz, const std::vector<unsigned>& sizes,
                             const std::string& what) {
    InputGenerator block(settings), reference(settings), ranges(settings);
    const PortFormat& format = settings.ports[p].format;
    std::int64_t n = n0;
    for (unsigned size : sizes) {
        ASSERT_TRUE(block.blockable(p, n)) << what;
        std::vector<std::uint16_t> word(size);
        std::vector<std::uint8_t> exponent(size, 9), eni(size, 9);
        block.generate(p, n, size, clkHz, word.data(), exponent.data(), eni.data());
        std::vector<std::uint16_t> rangeWord(size);
        ranges.beginBlock(p, n, size, clkHz);
        const unsigned cut[] = {0, size / 3, 2 * size / 3, size};
        for (unsigned r = 0; r < 3; ++r) ranges.blockTerms(p, cut[r], cut[r + 1]);
        if (ranges.blockHasNoise(p)) ranges.blockNoise(p);
        for (unsigned r = 3; r-- > 0;)
            ranges.finishBlock(p, cut[r], cut[r + 1], rangeWord.data(), nullptr, nullptr);
        EXPECT_EQ(rangeWord, word) << what << ": ranges of the block of " << size << " from " << n;
        for (unsigned k = 0; k < size; ++k) {
            double re, im;
            reference.evaluate(p, n + k, clkHz, re, im);
            std::uint16_t w;
            std::uint8_t e;
            InputGenerator::encode(format, re, w, e);
            ASSERT_EQ(word[k], w) << what << ": clock " << n + k << " (block of " << size
                                  << " from " << n << "), s = " << re;
            ASSERT_EQ(exponent[k], e) << what << ": clock " << n + k;
            ASSERT_EQ(eni[k], 1) << what << ": clock " << n + k;
        }
        EXPECT_EQ(block.word(p), word.back()) << what << ": the port holds the last word";
        n += size;
    }
}

struct GeneratorCase {
    const char* name;
    const char* text;
    unsigned port;
};

class BlockPathsGenerator : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(BlockPathsGenerator, BlocksGiveTheWordsOfTheClockByClockFormulas) {
    const GeneratorCase& c = GetParam();
    const SignalSettings settings = parsed(c.text);
    // Odd and even sizes, so noise pairs straddle the block ends.
    const std::vector<unsigned> sizes = {1, 7, 4096, 333, 16384, 2, 5};
    // The last start puts fast tones beyond the fast trigonometry's range.
    const struct {
        std::int64_t n0;
        double clkHz;
    } starts[] = {{0, 65e6}, {300'000'000'000LL, 61.44e6}, {2'000'000'000'001LL, 65e6}};
    for (const auto& st : starts)
        expectBlocksMatchClocks(settings, c.port, st.n0, st.clkHz, sizes,
                                std::string(c.name) + " from " + std::to_string(st.n0));
}

const GeneratorCase kGeneratorCases[] = {
    {"Tone", "[AIN]\ntone 1e6 -6 30\n", 0},
    {"ToneAndQuietNoise", "[AIN]\ntone 1e6 -6\nnoise -100\n", 0},
    {"ToneAndLoudNoise", "[AIN]\ntone 3.3e6 -3\nnoise -20\nseed 5\n", 0},
    {"TwoNoiseLinesShareOneDraw", "[AIN]\nnoise -30\nnoise -10\nseed 0\n", 0},
    {"Chirp", "[AIN]\nchirp -2e6 20e6 1e-4 -1\n", 0},
    {"TonesDcAndImpulse",
     "[AIN]\ntone 1e6 -6\ntone -7.25e6 -12 45\ntone 20e6 -40 -90\ndc -0.125\nimpulse 7 0.25\n", 0},
    {"Saturating", "[AIN]\ntone 1e6 0\ndc 0.1\nnoise -40\n", 0},
    {"OffsetBinary", "[AIN]\nformat fixed offset yes\ntone 2.5e6 -6 10\nnoise -80\n", 0},
    {"ComplexToneOnPortC", "[CIN]\nctone 2e6 -3 10\nnoise -60\nseed 99\n", 2},
    {"SilenceOffsetBinary", "[DIN]\nsilence\nformat fixed offset yes\n", 3},
    {"ToneAboveTheClock", "[AIN]\ntone 100e6 -3 10\nnoise -90\n", 0},
};

INSTANTIATE_TEST_SUITE_P(BlockPaths, BlockPathsGenerator, ::testing::ValuesIn(kGeneratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A constant A cos(phi) + v put within a few ulps of a rounding tie, where the
// fast cosine alone could land on either side: the block must still give the
// word of the formulas evaluated with libm.
TEST(BlockPaths, ValuesNextToARoundingTieFallBackToTheExactFormula) {
    struct Pair {
        double level, phi;
    };
    std::vector<Pair> pairs = {{-6, 30}, {-1, 77.7}, {-20, -45}, {0, 123.4}, {-3.01, 200.5}};
    // Add some where the fast cosine is off by an ulp each way, so that a
    // word taken from it without the fallback would be wrong.
    int above = 0, below = 0;
    for (int i = 0; i < 200 && (above < 3 || below < 3); ++i) {
        for (double level : {-6.0, -1.0, -0.5}) {
            const double phi = -350 + 3.7 * i;
            const double a = std::pow(10.0, level / 20.0);
            const double phase = phi * (std::numbers::pi / 180.0);
            double fast;
            fastCosines(&phase, a, &fast, 1);
            const double exact = a * std::cos(phase);
            if (fast > exact && above < 3) {
                ++above;
                pairs.push_back({level, phi});
            } else if (fast < exact && below < 3) {
                ++below;
                pairs.push_back({level, phi});
            }
        }
    }
    const long long steps[] = {-1000, -100, -3, -2, -1, 0, 1, 2, 3, 100, 1000};
    for (const auto& pr : pairs) {
        // As the generator computes it: 0 + A cos(phase), then + v.
        const double a = std::pow(10.0, pr.level / 20.0);
        const double term = a * std::cos(0.0 + pr.phi * (std::numbers::pi / 180.0));
        const double m = std::floor(term * 32768.0);
        const double tie = (m + 0.5) / 32768.0;
        std::set<std::uint16_t> words;
        for (long long j : steps) {
            // term + v = tie + j ulps exactly (both differences are exact).
            const double target = stepUlps(tie, j);
            const double v = target - term;
            ASSERT_EQ(term + v, target);
            char text[200];
            std::snprintf(text, sizeof text, "[AIN]\ntone 0 %.17g %.17g\ndc %.17g\n", pr.level,
                          pr.phi, v);
            const SignalSettings settings = parsed(text);
            expectBlocksMatchClocks(settings, 0, 1000, 65e6, {1, 6, 33}, text);
            double re, im;
            InputGenerator g(settings);
            g.evaluate(0, 5, 65e6, re, im);
            ASSERT_EQ(re, target) << text;
            words.insert(encodeFixed(re));
        }
        // The values straddle the tie: the words on its two sides.
        EXPECT_EQ(words.size(), 2u) << pr.level << " dBFS, " << pr.phi << " degrees";
    }
}

// Mixer outputs (|u| < 2^37) through the 64-bit CIC, a wide one alongside.
template <unsigned Order>
void expectNarrowCicMatchesWide(unsigned shift, std::uint32_t decimation, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> input(-(1LL << 37) + 1, (1LL << 37) - 1);
    const std::string what = "order " + std::to_string(Order) + " shift " + std::to_string(shift) +
                             " M " + std::to_string(decimation);
    Cic wide, reference;
    std::int32_t y = 0, yRef = 0;
    // Part of a decimation period wide, then narrow, then wide again.
    for (int n = 0; n < 17; ++n) {
        std::int64_t u = input(rng);
        bool formed = wide.stepOrder<Order>(u, decimation, shift, y);
        ASSERT_EQ(formed, reference.stepOrder<Order>(u, decimation, shift, yRef)) << what;
        if (formed) {
            ASSERT_EQ(y, yRef) << what;
        }
    }
    NarrowCic<Order> narrow;
    ASSERT_TRUE(narrow.load(wide, shift)) << what;
    for (int n = 0; n < 3000; ++n) {
        std::int64_t u = input(rng);
        bool formed = narrow.step(u, decimation, y);
        ASSERT_EQ(formed, reference.stepOrder<Order>(u, decimation, shift, yRef))
            << what << " narrow clock " << n;
        if (formed) {
            ASSERT_EQ(y, yRef) << what << " narrow clock " << n;
        }
    }
    Cic back;
    narrow.store(back);
    for (int n = 0; n < 1000; ++n) {
        std::int64_t u = input(rng);
        bool formed = back.stepOrder<Order>(u, decimation, shift, y);
        ASSERT_EQ(formed, reference.stepOrder<Order>(u, decimation, shift, yRef))
            << what << " clock " << n << " after store";
        if (formed) {
            ASSERT_EQ(y, yRef) << what << " clock " << n << " after store";
        }
    }
}

template <unsigned Order>
void expectNarrowCicMatchesWideForAll() {
    for (unsigned shift : {4u, 20u, 40u, 64u})
        for (std::uint32_t decimation : {1u, 2u, 30u})
            expectNarrowCicMatchesWide<Order>(shift, decimation, shift * 100 + decimation);
}

TEST(BlockPaths, NarrowCicStepsAsTheWideOne) {
    expectNarrowCicMatchesWideForAll<1>();
    expectNarrowCicMatchesWideForAll<2>();
    expectNarrowCicMatchesWideForAll<3>();
    expectNarrowCicMatchesWideForAll<4>();
    expectNarrowCicMatchesWideForAll<5>();
}

// runPair over pieces of every length that meets its blocks and stages
// (empty, shorter than the order, around the block size), silent ones at
// rest and after a signal among them, I and Q each
// against a wide reference stepped input by input; shifts on both sides of
// the output's rounding cut (40) and at the narrow registers' limits.
template <unsigned Order>
void expectRunPairMatchesWide(std::uint32_t decimation, unsigned shift) {
    std::mt19937_64 rng(Order * 1000 + decimation + shift);
    std::uniform_int_distribution<std::int64_t> input(-(1LL << 37) + 1, (1LL << 37) - 1);
    Cic refI, refQ, start;
    NarrowCic<Order> narrowI, narrowQ;
    ASSERT_TRUE(narrowI.load(start, shift));
    ASSERT_TRUE(narrowQ.load(start, shift));
    std::vector<std::int64_t> iq;
    std::vector<unsigned> formedAt;
    std::vector<std::int32_t> yi, yq;
    // Silent pieces (all zeros) first from rest, then amid the others.
    const struct {
        unsigned m;
        bool silent;
    } pieces[] = {{1024, true}, {3, true},    {0, false},    {1, false},   {2, false},
                  {3, false},   {4, false},   {5, false},    {6, false},   {255, false},
                  {256, false}, {257, false}, {1024, false}, {1024, true}, {9, false},
                  {513, false}};
    for (auto [m, silent] : pieces) {
        const std::string what = "order " + std::to_string(Order) + " M " +
                                 std::to_string(decimation) + " shift " + std::to_string(shift) +
                                 " piece " + std::to_string(m) + (silent ? " silent" : "");
        iq.resize(2 * m);
        // Magnitudes of every size, so that outputs fall inside the range
        // (and are rounded) as well as saturate.
        for (auto& v : iq) v = silent ? 0 : input(rng) >> (rng() % 38);
        formedAt.assign(m, 0);
        yi.assign(m, 0);
        yq.assign(m, 0);
        unsigned outputs = narrowI.runPair(narrowQ, iq.data(), m, decimation, formedAt.data(),
                                           yi.data(), yq.data());
        unsigned o = 0;
        for (unsigned j = 0; j < m; ++j) {
            std::int32_t i = 0, q = 0;
            bool formed = refI.stepOrder<Order>(iq[2 * j], decimation, shift, i);
            refQ.stepOrder<Order>(iq[2 * j + 1], decimation, shift, q);
            if (!formed) continue;
            ASSERT_LT(o, outputs) << what << " input " << j;
            EXPECT_EQ(formedAt[o], j) << what;
            EXPECT_EQ(yi[o], i) << what << " input " << j;
            EXPECT_EQ(yq[o], q) << what << " input " << j;
            ++o;
        }
        EXPECT_EQ(o, outputs) << what;
    }
}

TEST(BlockPaths, NarrowCicPairRunsAsTheWideOneOverAnyPiece) {
    for (unsigned shift : {4u, 20u, 39u, 40u, 41u, 64u}) {
        for (std::uint32_t decimation : {1u, 2u, 3u, 7u, 30u, 1000u}) {
            expectRunPairMatchesWide<1>(decimation, shift);
            expectRunPairMatchesWide<2>(decimation, shift);
            expectRunPairMatchesWide<3>(decimation, shift);
            expectRunPairMatchesWide<4>(decimation, shift);
            expectRunPairMatchesWide<5>(decimation, shift);
        }
    }
}

TEST(BlockPaths, NarrowCicRefusesRegistersItCannotHoldExactly) {
    Cic fresh;
    Cic shiftedBy3;
    Cic shiftedBy40;
    std::int32_t y;
    for (int n = 0; n < 10; ++n) {
        shiftedBy3.stepOrder<5>(2 * n + 1, 30, 3, y);
        shiftedBy40.stepOrder<5>(2 * n + 1, 30, 40, y);
    }
    const struct {
        const char* what;
        const Cic& cic;
        unsigned shift;
        bool loads;
    } cases[] = {
        {"shift 0", fresh, 0, false},
        {"shift 3", fresh, 3, false},
        {"shift 4", fresh, 4, true},
        {"shift 64", fresh, 64, true},
        {"shift 65", fresh, 65, false},
        {"registers of shift 3 at shift 20", shiftedBy3, 20, false},
        {"registers of shift 3 at shift 4", shiftedBy3, 4, false},
        {"registers of shift 40 at shift 40", shiftedBy40, 40, true},
        {"registers of shift 40 at shift 20", shiftedBy40, 20, true},
        {"registers of shift 40 at shift 41", shiftedBy40, 41, false},
    };
    for (const auto& c : cases) {
        NarrowCic<5> narrow;
        EXPECT_EQ(narrow.load(c.cic, c.shift), c.loads) << c.what;
    }
}

TEST(BlockPaths, FifoTickGridCatchesUpToTheFirstTickAtOrAfterTheClock) {
    const struct {
        std::int64_t nextTick, n;
        std::uint32_t period;
        std::int64_t expected;
    } cases[] = {
        {10, 10, 4, 10},                                      // already there
        {15, 10, 4, 15},                                      // ahead
        {2, 10, 4, 10},                                       // two periods behind
        {1, 10, 4, 13},                                       // between ticks
        {9, 10, 4, 13},                                       // one clock behind
        {1, 10, 1, 10},                                       // every clock
        {-5, 100, 7, 100},                                    // 15 periods behind
        {0, 3'000'000'000'001LL, 1000, 3'000'000'001'000LL},  // long gap
        {0, 5'000'000'000LL, 0xFFFFFFFFu, 8'589'934'590LL},   // the widest period
    };
    for (const auto& c : cases) {
        OutputFifo fifo;
        fifo.nextTick = c.nextTick;
        fifo.catchUp(c.n, c.period);
        EXPECT_EQ(fifo.nextTick, c.expected)
            << "tick " << c.nextTick << ", clock " << c.n << ", period " << c.period;
    }
}

TEST(BlockPaths, LevelDetectorRunGivesTheStatesOfItsClocks) {
    // Constant stretches (where a free-running leaky integrator settles and
    // the run passes over clocks), steps, and enables that come and go.
    struct Case {
        const char* what;
        DetectorConfig::Mode mode;
        bool freeRun;
        unsigned leak;
        bool eniFromPin;
    };
    const Case kCases[] = {
        {"leaky free run", DetectorConfig::Mode::Leaky, true, 4, false},
        {"leaky free run, pin enable", DetectorConfig::Mode::Leaky, true, 8, true},
        {"leaky over intervals", DetectorConfig::Mode::Leaky, false, 4, false},
        {"peak", DetectorConfig::Mode::Peak, true, 0, false},
        {"integrator", DetectorConfig::Mode::Integrator, false, 0, true},
    };
    std::mt19937 rng(5);
    constexpr unsigned kClocks = 6000;
    std::vector<std::uint16_t> word(kClocks);
    std::vector<std::uint8_t> exponent(kClocks), eni(kClocks);
    for (unsigned k = 0; k < kClocks; ++k) {
        unsigned stretch = k / 700;  // long constant stretches, then noise
        word[k] = stretch % 2 == 0 ? static_cast<std::uint16_t>(0x1234 * (stretch + 1))
                                   : static_cast<std::uint16_t>(rng());
        eni[k] = (k / 1500) % 2 == 0 ? 1 : (rng() & 1u);
    }
    for (const Case& c : kCases) {
        DetectorConfig cfg;
        cfg.mode = c.mode;
        cfg.freeRun = c.freeRun;
        cfg.leak = c.leak;
        cfg.interval = 37;
        cfg.rectify = true;
        cfg.eniBitMode = !c.eniFromPin;
        cfg.eniBit = true;
        cfg.demuxDelay = 2;
        LevelDetector clocked, run;
        const unsigned kPieces[] = {1, 999, 2000, 3000};
        unsigned at = 0;
        for (unsigned piece : kPieces) {
            for (unsigned k = at; k < at + piece; ++k)
                clocked.clock(cfg, word[k], exponent[k], eni[k] != 0);
            run.run(cfg, &word[at], &exponent[at], &eni[at], piece);
            at += piece;
            ASSERT_EQ(run.result(), clocked.result()) << c.what << " at " << at;
            ASSERT_EQ(run.intrpt(), clocked.intrpt()) << c.what << " at " << at;
        }
        // A chunk of the uP register: alike from the second clock on.
        std::vector<std::uint16_t> upWord(5000, 0x5A5A);
        std::vector<std::uint8_t> upExponent(5000, 0), upEni(5000, 0);
        upEni[0] = 1;
        for (unsigned k = 0; k < 5000; ++k)
            clocked.clock(cfg, upWord[k], upExponent[k], upEni[k] != 0);
        run.run(cfg, upWord.data(), upExponent.data(), upEni.data(), 5000, true);
        ASSERT_EQ(run.result(), clocked.result()) << c.what << " after the uP chunk";
        ASSERT_EQ(run.intrpt(), clocked.intrpt()) << c.what << " after the uP chunk";
        // The enable history and accumulator carry on alike.
        for (unsigned k = 0; k < 16; ++k) {
            clocked.clock(cfg, 0x7000, 0, k % 3 == 0);
            run.clock(cfg, 0x7000, 0, k % 3 == 0);
            ASSERT_EQ(run.result(), clocked.result()) << c.what << " after " << k;
        }
    }
}

}  // namespace
}  // namespace qrx::sim
