#include "measure/block_measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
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

// The bins within the main lobe's half width of `centre` that `take` holds
// for.
template <typename Take>
Lobe lobeAround(const std::array<double, kBins>& power, int centre, Take take) {
    Lobe lobe;
    double moment = 0;
    for (int j = -kHalfLobe; j <= kHalfLobe; ++j) {
        int k = wrapBin(centre + j);
        if (!take(k)) continue;
        lobe.power += power[k];
        moment += j * power[k];
        ++lobe.bins;
    }
    lobe.centreBin = signedBin(centre) + (lobe.power > 0 ? moment / lobe.power : 0.0);
    return lobe;
}

// The median of the bins outside the main lobe of `peak`: the tone's own
// bins would move it up (15 of 256 bins, 0.4 dB).
double medianOutside(const std::array<double, kBins>& power, int peak) {
    std::array<double, kBins> values;
    int count = 0;
    for (int k = 0; k < kBins; ++k)
        if (circularDistance(k, peak) > kHalfLobe) values[count++] = power[k];
    auto middle = values.begin() + count / 2;
    std::nth_element(values.begin(), middle, values.begin() + count);
    if (count % 2 == 1) return *middle;
    return 0.5 * (*middle + *std::max_element(values.begin(), middle));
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
    const double noisePerBin = medianOutside(power, peak) / scale.noiseMedianToMean;
    const Lobe signal = lobeAround(power, peak, [](int) { return true; });

    // Bins that hold more than the peak's leakage: more than twice what the
    // window puts there from the tone where its lobe says it is. Outside
    // the peak's main lobe that leakage lies under -175 dB.
    const double tonePower = signal.power / enbw;
    std::array<bool, kBins> clear;
    for (int k = 0; k < kBins; ++k) {
        double distance = std::abs(signedBin(k) - signal.centreBin);
        distance = std::min(distance, kBins - distance);
        clear[k] = power[k] > kClearOfLeakage * tonePower * windowResponse(distance);
    }
    // The largest other component: the strongest clear bin outside the
    // peak's lobe, or, when none is, the strongest at all; then uphill over
    // clear bins, which may lie within the peak's lobe when the two lobes
    // overlap.
    int spur = -1, clearSpur = -1;
    for (int k = 0; k < kBins; ++k) {
        if (circularDistance(k, peak) <= kHalfLobe) continue;
        if (spur < 0 || power[k] > power[spur]) spur = k;
        if (clear[k] && (clearSpur < 0 || power[k] > power[clearSpur])) clearSpur = k;
    }
    if (clearSpur >= 0) spur = clearSpur;
    for (bool moved = spur >= 0; moved;) {
        moved = false;
        for (int n : {wrapBin(spur - 1), wrapBin(spur + 1)}) {
            if (clear[n] && power[n] > power[spur]) {
                spur = n;
                moved = true;
                break;
            }
        }
    }
    // Its lobe without the bins the peak's leakage holds.
    const Lobe other = lobeAround(
        power, spur, [&](int k) { return clear[k] || circularDistance(k, peak) > kHalfLobe; });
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
    // A lobe without power has no frequency.
    const double noFrequency = std::numeric_limits<double>::quiet_NaN();
    m.peakOffset = signal.power > 0 ? signal.centreBin * binWidth : noFrequency;
    m.peakFrequency = scale.centreFrequency + m.peakOffset;
    m.peakDbfs = powerDb(signalPower);
    m.noiseDbfsPerBin = powerDb(noisePerBin);
    m.noiseDbfsPerHz = powerDb(noisePerBin / (enbw * binWidth));
    m.snrDb = powerDb(signalPower) - powerDb(noisePower);
    m.spurBin = spur;
    m.spurOffset = other.power > 0 ? other.centreBin * binWidth : noFrequency;
    m.spurDbfs = powerDb(spurPower);
    m.sfdrDb = m.peakDbfs - m.spurDbfs;
    m.totalDbfs = powerDb(total / enbw);
    return m;
}

}  // namespace qrx
