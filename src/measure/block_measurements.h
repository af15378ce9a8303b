// Figures of one spectrum block, as a spectrum analyser's measurement
// functions give them: the strongest component, the noise floor, SNR, SFDR
// and the power in the span. Plain functions of the 256 bin powers under
// the measurement window (in transform order, bin 0 at the centre; a
// full-scale complex tone on a bin has power 1), so they work the same on
// the current block and on the peak-hold and averaged powers.
#pragma once

#include <array>

#include "measure/power_state.h"

namespace qrx {

// What the bins stand for, besides their powers.
struct SpectrumScale {
    double span = 0;             // Hz covered by the 256 bins
    double centreFrequency = 0;  // Hz at bin 0
    // Equivalent noise bandwidth of the window, in bins.
    double windowNoiseBins = 0;  // windowNoiseBandwidthBins()
    // Median over mean of a bin holding noise only, on this trace: ln 2 for
    // one block (its power is exponentially distributed), nearer 1 for an
    // average of many.
    double noiseMedianToMean = 0.69314718055994531;
};

struct SpectrumMeasurements {
    int peakBin = 0;             // strongest bin, 0..255
    double peakBinDb = 0;        // its own value, dB
    double peakOffset = 0;       // Hz from the centre, power centroid of the main lobe
    double peakFrequency = 0;    // Hz, centre + offset
    double peakDbfs = 0;         // power in the peak's main lobe less its noise
    double noiseDbfsPerBin = 0;  // mean noise power of one bin, from the median bin
    double noiseDbfsPerHz = 0;   // the same per Hz of the window's noise bandwidth
    // Peak power over the noise in the span: all bins but the peak's lobe,
    // a bin more than 10 dB above the floor (spur, leakage) taken as floor.
    double snrDb = 0;
    double sfdrDb = 0;      // peak power over the largest other component
    int spurBin = 0;        // strongest bin of the largest other component
    double spurOffset = 0;  // Hz from the centre, centroid of its lobe
    // Power in its lobe less the bins the peak's leakage holds, noise included.
    double spurDbfs = 0;
    double totalDbfs = 0;   // all power in the span
};

// Bins are circular: a main lobe at one band edge continues at the other.
// Values with no power to show (an all-zero block) come out infinite or not
// a number rather than made up.
SpectrumMeasurements measureSpectrum(const std::array<double, kSpectrumLength>& power,
                                     const SpectrumScale& scale);

// Signed bin number: bins 128..255 stand for -128..-1.
int signedBin(int bin);

// Median over mean of the noise in a trace that averages `blocks` blocks'
// powers (chi-square with 2 * blocks degrees of freedom; ln 2 for one).
double noiseMedianToMean(double blocks);

// Equivalent number of independent blocks in the exponential average after
// `blocks` blocks since its restart, each new one weighted by `weight`.
double equivalentAveragedBlocks(int blocks, double weight);

// dB of a power ratio (minus infinity for 0).
double powerDb(double power);

// Bin powers of a trace kept in dB (the peak hold).
std::array<double, kSpectrumLength> powersOfDb(const std::array<double, kSpectrumLength>& db);

}  // namespace qrx
