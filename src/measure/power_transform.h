// The 256-point transforms of a block: forward DFT (bin 0 first, natural
// order) through one FFTW plan made once, under two windows. The picture
// uses a Blackman window; the measurements use a 7-term Blackman-Harris
// window on the same block, whose side lobes lie some 175 dB down, so that
// a tone's leakage stays under the chip's own noise floor.
#pragma once

#include <fftw3.h>

#include <array>
#include <complex>

#include "measure/power_state.h"

namespace qrx {

// Half width in bins of the measurement window's main lobe: a tone's power
// lies in the bins within this distance of the tone.
inline constexpr int kWindowMainLobeHalfWidth = 7;

// The normalised symmetric Blackman window of the picture, made once.
const std::array<double, kSpectrumLength>& displayWindow();

// The normalised symmetric 7-term Blackman-Harris window of the
// measurements, made once.
const std::array<double, kSpectrumLength>& measurementWindow();

// Equivalent noise bandwidth of the measurement window in bins,
// N * sum(w^2) / sum(w)^2 (about 2.64): the bin width times this is the
// bandwidth of one bin of the measured powers.
double windowNoiseBandwidthBins();

// What a tone puts into a bin `distance` bins from it (0 to 128, fractions
// too), as a fraction of its power, through the measurement window: its
// power response, from a table made once.
double windowResponse(double distance);

class SpectrumTransform {
  public:
    SpectrumTransform();
    ~SpectrumTransform();
    SpectrumTransform(const SpectrumTransform&) = delete;
    SpectrumTransform& operator=(const SpectrumTransform&) = delete;

    // The picture's window coefficients; they sum to 1, so a full-scale
    // complex tone on a bin has power 1 there.
    const std::array<double, kSpectrumLength>& window() const { return displayWindow(); }

    // |X[k]|^2 for every bin of the samples under the picture's window.
    void powerSpectrum(const std::array<std::complex<double>, kSpectrumLength>& samples,
                       std::array<double, kSpectrumLength>& power);
    // The same under the measurement window (also unit sum).
    void measuredPowerSpectrum(const std::array<std::complex<double>, kSpectrumLength>& samples,
                               std::array<double, kSpectrumLength>& power);

  private:
    void transform(const std::array<std::complex<double>, kSpectrumLength>& samples,
                   const std::array<double, kSpectrumLength>& window,
                   std::array<double, kSpectrumLength>& power);

    fftw_complex* data_ = nullptr;  // transformed in place
    fftw_plan plan_ = nullptr;
};

}  // namespace qrx
