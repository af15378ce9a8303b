// The 256-point transform of a block: normalised Blackman window, forward
// DFT (bin 0 first, natural order) through one FFTW plan made once.
#pragma once

#include <fftw3.h>

#include <array>
#include <complex>

#include "measure/power_state.h"

namespace qrx {

// Half width in bins of the window's main lobe: a tone's power lies in the
// bins within this distance of the tone (the side lobes are 58 dB down).
inline constexpr int kWindowMainLobeHalfWidth = 3;

// The normalised Blackman window, made once.
const std::array<double, kSpectrumLength>& spectrumWindow();

// Equivalent noise bandwidth of the window in bins, N * sum(w^2) / sum(w)^2
// (about 1.73): the bin width times this is the bandwidth of one bin.
double windowNoiseBandwidthBins();

// What a tone puts into a bin `distance` bins from it (0 to 128, fractions
// too), as a fraction of its power: the window's power response, from a
// table made once.
double windowResponse(double distance);

class SpectrumTransform {
  public:
    SpectrumTransform();
    ~SpectrumTransform();
    SpectrumTransform(const SpectrumTransform&) = delete;
    SpectrumTransform& operator=(const SpectrumTransform&) = delete;

    // Window coefficients; they sum to 1, so a full-scale complex tone on a
    // bin has power 1 there.
    const std::array<double, kSpectrumLength>& window() const { return window_; }

    // Windows the samples and writes |X[k]|^2 for every bin.
    void powerSpectrum(const std::array<std::complex<double>, kSpectrumLength>& samples,
                       std::array<double, kSpectrumLength>& power);

  private:
    std::array<double, kSpectrumLength> window_{};
    fftw_complex* data_ = nullptr;  // transformed in place
    fftw_plan plan_ = nullptr;
};

}  // namespace qrx
