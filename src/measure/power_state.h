// What the spectrum display keeps between blocks and between runs of Run and
// Display: trace switches, peak hold, the average, the block being collected
// and the waterfall position.
#pragma once

#include <array>
#include <complex>
#include <memory>

namespace qrx {

class SpectrumTransform;

inline constexpr int kSpectrumLength = 256;
// Weight of a new block in the exponential average.
inline constexpr double kAverageWeight = 0.03125;
// Keeps log10 finite for an all-zero bin: about -127 dB.
inline constexpr double kDbFloorOffset = 1.995e-13;
inline constexpr int kWaterfallRows = 146;

struct SpectrumState {
    bool showPeak = false;
    bool showAverage = false;
    bool showCurrent = true;
    bool resetAverage = true;
    std::array<double, kSpectrumLength> peakDb{};
    // The held maxima of currentPower, at full depth (peakDb stops at the
    // picture's floor).
    std::array<double, kSpectrumLength> peakPower{};
    std::array<double, kSpectrumLength> averagePower{};
    std::array<double, kSpectrumLength> averageDb{};
    // Samples of the block being collected, scaled to full scale 1.
    std::array<std::complex<double>, kSpectrumLength> buffer{};
    // Current spectrum of the last complete block, dB per bin, and the
    // power it was made from (a full-scale complex tone on a bin is 1).
    std::array<double, kSpectrumLength> currentDb{};
    std::array<double, kSpectrumLength> currentPower{};
    // What the readout measures: the same block's powers under the
    // measurement window, their maxima and their average, kept as powers at
    // full precision (the dB traces stop at the picture's floor).
    std::array<double, kSpectrumLength> measuredPower{};
    std::array<double, kSpectrumLength> measuredPeakPower{};
    std::array<double, kSpectrumLength> measuredAveragePower{};
    // Blocks in the average since it last restarted, and spectra computed
    // so far (a new value means a new current spectrum).
    int averagedBlocks = 0;
    long blocksComputed = 0;
    // The block whose output.dat and spectrum.dat a save request wrote (its
    // blocksComputed number; 0 for none): the files saved after it belong to
    // the same block.
    long savedBlock = 0;
    int fillIndex = 0;
    int waterfallRow = -1;
    // The predicted response of the displayed output's channel, dB per bin
    // for a full-scale input tone of the kind the channel's input carries
    // (bin 0 at the carrier), drawn over the traces while shown.
    bool showResponse = false;
    std::array<double, kSpectrumLength> responseDb{};
    // FFTW plan and window, made once on first use and shared by copies.
    std::shared_ptr<SpectrumTransform> transform;

    SpectrumState();
};

// First-run values: peak and average at -127.5 dB, no average or held
// measured power, the average restarting, only the current trace shown.
void resetSpectrum(SpectrumState& state);

// Key 4 and a change of output: the peak hold starts again, under any trace.
void resetPeakHold(SpectrumState& state);

}  // namespace qrx
