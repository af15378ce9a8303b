#include "measure/block_measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "measure/power_transform.h"

namespace qrx {

namespace {

constexpr int kBins = kSpectrumLength;
constexpr int kHalfLobe = kWindowMainLobeHalfWidth;
// A bin this far above the noise floor (10 dB) holds more than noise: a
// noise-only bin gets there once in 22000.
constexpr double kSpurAboveFloor = 10.0;
// A bin is more than the peak's leakage when above twice what the window
// leaks there.
constexpr double kClearOfLeakage = 2.0;

int wrapBin(int bin) {
    return ((bin % kBins) + kBins) % kBins;
}

int circularDistance(int a, int b) {
    int d = std::abs(a - b) % kBins;
    return std::min(d, kBins - d);
}

struct Lobe {
    double power = 0;      // sum of the bins taken
    double centreBin = 0;  // signed, power centroid
    int bins = 0;          // bins taken
};

// The bins within the main lobe's half width of `centre`, leaving out those
// within it of `excluded` (-1: none).
Lobe lobeAround(const std::array<double, kBins>& power, int centre, int excluded) {
    Lobe lobe;
    double moment = 0;
    for (int j = -kHalfLobe; j <= kHalfLobe; ++j) {
        int k = wrapBin(centre + j);
        if (excluded >= 0 && circularDistance(k, excluded) <= kHalfLobe) continue;
        lobe.power += power[k];
        moment += j * power[k];
        ++lobe.bins;
    }
    lobe.centreBin = signedBin(centre) + (lobe.power > 0 ? moment / lobe.power : 0.0);
    return lobe;
}

double medianOf(std::array<double, kBins> values) {
    auto middle = values.begin() + kBins / 2;
    std::nth_element(values.begin(), middle, values.end());
    double upper = *middle;
    double lower = *std::max_element(values.begin(), middle);
    return 0.5 * (lower + upper);
}

// A lobe's power less the noise its bins hold, in full-scale power units.
double componentPower(const Lobe& lobe, double noisePerBin, double windowNoiseBins) {
    return std::max(lobe.power - lobe.bins * noisePerBin, 0.0) / windowNoiseBins;
}

}  // namespace

int signedBin(int bin) {
    return bin < kBins / 2 ? bin : bin - kBins;
}

double powerDb(double power) {
    return 10.0 * std::log10(power);
}

std::array<double, kBins> powersOfDb(const std::array<double, kBins>& db) {
    std::array<double, kBins> power;
    for (int k = 0; k < kBins; ++k) power[k] = std::exp(db[k] * (std::numbers::ln10 / 10.0));
    return power;
}

double noiseMedianToMean(double blocks) {
    if (blocks <= 1.0) return std::numbers::ln2;
    // Wilson-Hilferty: the cube root of a chi-square variable is nearly normal.
    double t = 1.0 - 1.0 / (9.0 * blocks);
    return t * t * t;
}

double equivalentAveragedBlocks(int blocks, double weight) {
    if (blocks <= 1) return 1.0;
    // The first block keeps (1 - weight)^(blocks - 1); each later one
    // weight * (1 - weight)^age. Independent blocks: 1 / sum of squared weights.
    double keep = (1.0 - weight) * (1.0 - weight);
    double first = std::pow(keep, blocks - 1);
    double later = weight * weight * (1.0 - first) / (1.0 - keep);
    return 1.0 / (first + later);
}

SpectrumMeasurements measureSpectrum(const std::array<double, kBins>& power,
                                     const SpectrumScale& scale) {
    SpectrumMeasurements m;
    const double binWidth = scale.span / kBins;
    const double enbw = scale.windowNoiseBins;

    double total = 0;
    int peak = 0;
    for (int k = 0; k < kBins; ++k) {
        total += power[k];
        if (power[k] > power[peak]) peak = k;
    }
    const double noisePerBin = medianOf(power) / scale.noiseMedianToMean;
    const Lobe signal = lobeAround(power, peak, -1);

    // The largest other component: the strongest bin outside the peak's
    // lobe that stands clear of the peak's own leakage (twice what the
    // window puts there from the tone where its lobe says it is), or, when
    // none does, the strongest at all.
    const double tonePower = signal.power / enbw;
    int spur = -1, clearSpur = -1;
    for (int k = 0; k < kBins; ++k) {
        if (circularDistance(k, peak) <= kHalfLobe) continue;
        if (spur < 0 || power[k] > power[spur]) spur = k;
        double distance = std::abs(signedBin(k) - signal.centreBin);
        distance = std::min(distance, kBins - distance);
        bool clear = power[k] > kClearOfLeakage * tonePower * windowResponse(distance);
        if (clear && (clearSpur < 0 || power[k] > power[clearSpur])) clearSpur = k;
    }
    if (clearSpur >= 0) spur = clearSpur;
    const Lobe other = lobeAround(power, spur, peak);
    const double signalPower = componentPower(signal, noisePerBin, enbw);
    // Noise included: a spur that is only the largest noise bin keeps a level.
    const double spurPower = other.power / enbw;
    // The peak's lobe, spurs and the window's leakage around strong tones
    // stand out of the noise; those bins count as holding the floor.
    const double spurThreshold = kSpurAboveFloor * noisePerBin;
    double noiseSum = 0;
    for (int k = 0; k < kBins; ++k) {
        bool inSignal = circularDistance(k, peak) <= kHalfLobe;
        noiseSum += inSignal || power[k] > spurThreshold ? noisePerBin : power[k];
    }
    const double noisePower = noiseSum / enbw;

    m.peakBin = peak;
    m.peakBinDb = powerDb(power[peak]);
    m.peakOffset = signal.centreBin * binWidth;
    m.peakFrequency = scale.centreFrequency + m.peakOffset;
    m.peakDbfs = powerDb(signalPower);
    m.noiseDbfsPerBin = powerDb(noisePerBin);
    m.noiseDbfsPerHz = powerDb(noisePerBin / (enbw * binWidth));
    m.snrDb = powerDb(signalPower) - powerDb(noisePower);
    m.spurBin = spur;
    m.spurOffset = other.centreBin * binWidth;
    m.spurDbfs = powerDb(spurPower);
    m.sfdrDb = m.peakDbfs - m.spurDbfs;
    m.totalDbfs = powerDb(total / enbw);
    return m;
}

}  // namespace qrx
