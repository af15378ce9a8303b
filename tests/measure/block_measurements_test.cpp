#include "measure/block_measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "measure/power_transform.h"
#include "frame_values.h"

namespace qrx {
namespace {

using Block = std::array<std::complex<double>, kSpectrumLength>;
using Powers = std::array<double, kSpectrumLength>;

constexpr double kBinWidth = kSpan / kSpectrumLength;

struct Tone {
    double cycles;  // per block: the bin number, fractional between bins
    double dbfs;    // level relative to a full-scale complex tone
};

Block toneBlock(const std::vector<Tone>& tones) {
    Block block{};
    for (const Tone& tone : tones)
        for (int n = 0; n < kSpectrumLength; ++n)
            block[n] += std::polar(std::pow(10.0, tone.dbfs / 20.0),
                                   2.0 * std::numbers::pi * tone.cycles * n / kSpectrumLength);
    return block;
}

// Complex white Gaussian noise of total power `dbfs` per sample.
void addNoise(Block& block, double dbfs, std::mt19937_64& random) {
    std::normal_distribution<double> normal(0.0, std::sqrt(std::pow(10.0, dbfs / 10.0) / 2.0));
    for (auto& sample : block) sample += std::complex<double>(normal(random), normal(random));
}

Powers powersOf(const Block& block) {
    static SpectrumTransform transform;
    Powers power;
    transform.measuredPowerSpectrum(block, power);
    return power;
}

SpectrumScale scaleFor(double medianToMean = std::numbers::ln2) {
    return {kSpan, kCentre, windowNoiseBandwidthBins(), medianToMean};
}

TEST(SpectrumMeasurements, ToneLevelAndFrequencyOnAndBetweenBins) {
    const Tone cases[] = {
        {10.0, 0.0},    {10.5, -6.0},   {2.36, -8.82}, {-40.25, -20.0},
        {100.8, -60.0}, {-127.5, -3.0}, {127.4, -1.0}, {0.0, -100.0},
    };
    for (const Tone& tone : cases) {
        SCOPED_TRACE(::testing::Message() << tone.cycles << " bins, " << tone.dbfs << " dBFS");
        SpectrumMeasurements m = measureSpectrum(powersOf(toneBlock({tone})), scaleFor());
        EXPECT_NEAR(m.peakDbfs, tone.dbfs, 0.1);
        EXPECT_NEAR(m.peakOffset / kBinWidth, tone.cycles, 0.01);
        EXPECT_NEAR(m.peakFrequency, kCentre + tone.cycles * kBinWidth, 0.01 * kBinWidth);
        EXPECT_LE(std::abs(signedBin(m.peakBin) - tone.cycles), 0.5 + 1e-9);
        // Scalloping: the bin itself shows up to 1.2 dB less than the tone.
        EXPECT_LE(m.peakBinDb, tone.dbfs + 1e-9);
        EXPECT_GE(m.peakBinDb, tone.dbfs - 1.2);
        EXPECT_NEAR(m.totalDbfs, tone.dbfs, 0.1);
    }
}

TEST(SpectrumMeasurements, TwoTonesGiveSfdrAndTheSpur) {
    const struct {
        Tone strong, weak;
    } cases[] = {
        {{10.3, -6.0}, {-50.7, -46.0}},
        {{-3.0, -1.0}, {4.5, -31.0}},
        {{60.0, -20.0}, {-120.2, -30.0}},
        {{-3.0, -1.0}, {2.5, -21.0}},  // the weak lobe overlaps the strong one's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.strong.cycles << " and " << c.weak.cycles);
        SpectrumMeasurements m =
            measureSpectrum(powersOf(toneBlock({c.strong, c.weak})), scaleFor());
        EXPECT_NEAR(m.peakDbfs, c.strong.dbfs, 0.1);
        const bool lobesApart = std::abs(c.strong.cycles - c.weak.cycles) >= 7.0;
        if (lobesApart) {
            EXPECT_NEAR(m.spurDbfs, c.weak.dbfs, 0.1);
            EXPECT_NEAR(m.sfdrDb, c.strong.dbfs - c.weak.dbfs, 0.2);
            EXPECT_NEAR(m.spurOffset / kBinWidth, c.weak.cycles, 0.05);
        } else {
            // Part of its lobe is counted in the strong one's: not above it.
            EXPECT_LE(m.spurDbfs, c.weak.dbfs + 0.1);
            EXPECT_GT(m.spurDbfs, c.weak.dbfs - 10.0);
        }
        EXPECT_NEAR(
            m.totalDbfs,
            powerDb(std::pow(10.0, c.strong.dbfs / 10.0) + std::pow(10.0, c.weak.dbfs / 10.0)),
            0.1);
    }
}

// A strong tone between bins leaks some 60 dB down a few bins away: the
// largest other component is the one that stands out of that leakage.
TEST(SpectrumMeasurements, SfdrLooksPastThePeaksOwnLeakage) {
    const struct {
        Tone strong, weak;
    } cases[] = {
        {{20.5, -3.0}, {-80.3, -90.0}},
        {{2.36, -8.82}, {40.0, -100.0}},
        // 15 bins away, under the first side lobes of the strong one
        {{-60.25, -1.0}, {-75.0, -61.0}},
    };
    std::mt19937_64 random(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.strong.cycles << " and " << c.weak.cycles);
        Block block = toneBlock({c.strong, c.weak});
        addNoise(block, -140.0, random);
        SpectrumMeasurements m = measureSpectrum(powersOf(block), scaleFor());
        EXPECT_NEAR(m.spurOffset / kBinWidth, c.weak.cycles, 0.1);
        EXPECT_NEAR(m.sfdrDb, c.strong.dbfs - c.weak.dbfs, 0.5);
    }
}

TEST(SpectrumMeasurements, WindowResponseIsWhatATonePutsIntoEachBin) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> position(-100.0, 100.0);
    for (int tone = 0; tone < 20; ++tone) {
        const double cycles = position(random);
        Powers power = powersOf(toneBlock({{cycles, 0.0}}));
        for (int k = 0; k < kSpectrumLength; ++k) {
            double distance = std::abs(signedBin(k) - cycles);
            distance = std::min(distance, kSpectrumLength - distance);
            // Amplitudes within 1 % of each other or 170 dB under the tone.
            double expected = std::sqrt(windowResponse(distance));
            EXPECT_NEAR(std::sqrt(power[k]), expected, 0.01 * expected + 3e-9)
                << cycles << " bins, bin " << k;
        }
    }
}

// Noise floor and SNR of single blocks, averaged over many blocks so that
// a bias shows and the spread of one block does not. The tones stay within
// the window's range: a tone's leakage skirt, some 60 dB down a few bins
// away, must stay under the floor.
TEST(SpectrumMeasurements, WhiteNoiseFloorAndSnrOfSingleBlocks) {
    const struct {
        double noiseDbfs;  // total noise power per sample
        std::vector<Tone> tones;
    } cases[] = {
        {-60.0, {}},
        {-50.0, {{2.36, -8.82}}},
        {-40.0, {{-33.5, -10.0}}},
        {-60.0, {{90.0, -3.0}, {-20.7, -40.0}}},
    };
    std::mt19937_64 random(21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noiseDbfs);
        const double perBin = c.noiseDbfs + powerDb(windowNoiseBandwidthBins() / kSpectrumLength);
        const double perHz = c.noiseDbfs - powerDb(kSpan);
        const int blocks = 64;
        double floorBin = 0, floorHz = 0, snr = 0;
        for (int b = 0; b < blocks; ++b) {
            Block block = toneBlock(c.tones);
            addNoise(block, c.noiseDbfs, random);
            SpectrumMeasurements m = measureSpectrum(powersOf(block), scaleFor());
            floorBin += m.noiseDbfsPerBin / blocks;
            floorHz += m.noiseDbfsPerHz / blocks;
            snr += m.snrDb / blocks;
            // One block alone stays near.
            EXPECT_NEAR(m.noiseDbfsPerBin, perBin, 2.5);
        }
        EXPECT_NEAR(floorBin, perBin, 0.5);
        EXPECT_NEAR(floorHz, perHz, 0.5);
        // A weaker tone is a spur, not noise.
        if (!c.tones.empty()) {
            EXPECT_NEAR(snr, c.tones[0].dbfs - c.noiseDbfs, 0.5);
        }
    }
}

// The averaged trace: its bins scatter much less, and the floor must not
// keep the single block's median correction.
TEST(SpectrumMeasurements, WhiteNoiseFloorOfTheAverage) {
    const double noiseDbfs = -70.0;
    const double weight = kAverageWeight;
    const double perBin = noiseDbfs + powerDb(windowNoiseBandwidthBins() / kSpectrumLength);
    std::mt19937_64 random(7);
    Powers average{};
    for (int blocks = 1; blocks <= 200; ++blocks) {
        Block block = toneBlock({{-12.2, -20.0}});
        addNoise(block, noiseDbfs, random);
        Powers power = powersOf(block);
        for (int k = 0; k < kSpectrumLength; ++k)
            average[k] = blocks == 1 ? power[k] : weight * power[k] + (1 - weight) * average[k];
        if (blocks == 1 || blocks == 10 || blocks == 200) {
            SCOPED_TRACE(blocks);
            SpectrumScale scale =
                scaleFor(noiseMedianToMean(equivalentAveragedBlocks(blocks, weight)));
            SpectrumMeasurements m = measureSpectrum(average, scale);
            // One block scatters by about half a dB; 200 by much less.
            EXPECT_NEAR(m.noiseDbfsPerBin, perBin, blocks == 1 ? 1.0 : 0.5);
            EXPECT_NEAR(m.snrDb, -20.0 - noiseDbfs, blocks == 1 ? 1.0 : 0.5);
            EXPECT_NEAR(m.peakDbfs, -20.0, 0.1);
        }
    }
}

TEST(SpectrumMeasurements, EquivalentBlocksOfTheExponentialAverage) {
    // Weights of each block in the average, by running the average on unit
    // impulses, against the closed form.
    const double weight = kAverageWeight;
    for (int blocks : {1, 2, 3, 10, 64, 1000}) {
        std::vector<double> weights(blocks, 0.0);
        for (int i = 0; i < blocks; ++i) {
            double average = 0;
            for (int b = 0; b < blocks; ++b) {
                double input = b == i ? 1.0 : 0.0;
                average = b == 0 ? input : weight * input + (1 - weight) * average;
            }
            weights[i] = average;
        }
        double squares = 0;
        for (double w : weights) squares += w * w;
        EXPECT_NEAR(equivalentAveragedBlocks(blocks, weight), 1.0 / squares, 1e-9 / squares)
            << blocks;
    }
}

// A tone far above white noise, as the chip's outputs show it: the window's
// leakage must stay under the floor, so the floor and the largest spur read
// true.
TEST(SpectrumMeasurements, FloorAndSfdrWithTheChipsDynamicRange) {
    const struct {
        Tone tone;
        double noiseDbfs;  // total noise power per sample
        Tone spur;
    } cases[] = {
        {{10.0, 0.0}, -140.0, {-60.3, -125.0}},  // on a bin: the picture leaks 127 dB down
        {{20.37, -1.0}, -141.0, {77.0, -111.0}},
        {{-33.5, 0.0}, -120.0, {50.25, -100.0}},
        {{2.36, -3.0}, -123.0, {-100.6, -95.0}},
    };
    std::mt19937_64 random(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tone.cycles << " bins, tone "
                                          << c.tone.dbfs - c.noiseDbfs << " dB above the noise");
        const double perBin = c.noiseDbfs + powerDb(windowNoiseBandwidthBins() / kSpectrumLength);
        const int blocks = 8;
        double floorBin = 0;
        for (int b = 0; b < blocks; ++b) {
            Block block = toneBlock({c.tone, c.spur});
            addNoise(block, c.noiseDbfs, random);
            SpectrumMeasurements m = measureSpectrum(powersOf(block), scaleFor());
            floorBin += m.noiseDbfsPerBin / blocks;
            EXPECT_NEAR(m.sfdrDb, c.tone.dbfs - c.spur.dbfs, 1.0);
            EXPECT_NEAR(m.spurOffset / kBinWidth, c.spur.cycles, 0.1);
            EXPECT_NEAR(m.peakDbfs, c.tone.dbfs, 0.1);
        }
        EXPECT_NEAR(floorBin, perBin, 1.0);
    }
}

TEST(SpectrumMeasurements, NoPowerGivesNoNumbers) {
    SpectrumMeasurements m = measureSpectrum(Powers{}, scaleFor());
    EXPECT_FALSE(std::isfinite(m.peakOffset));
    EXPECT_FALSE(std::isfinite(m.peakFrequency));
    EXPECT_FALSE(std::isfinite(m.spurOffset));
    EXPECT_TRUE(std::isinf(m.peakDbfs) && m.peakDbfs < 0);
    EXPECT_TRUE(std::isinf(m.noiseDbfsPerBin) && m.noiseDbfsPerBin < 0);
    EXPECT_TRUE(std::isinf(m.totalDbfs) && m.totalDbfs < 0);
    EXPECT_FALSE(std::isfinite(m.snrDb));
    EXPECT_FALSE(std::isfinite(m.sfdrDb));
}

}  // namespace
}  // namespace qrx
