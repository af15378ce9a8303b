/*
 * Builds two unit-sum cosine-sum windows, each once on first use, and derives the measurement
 * window's noise bandwidth and a tabulated tone response from it. SpectrumTransform owns one FFTW
 * buffer and one in-place forward plan. powerSpectrum and measuredPowerSpectrum differ only in the
 * window they hand to transform. transform overwrites the shared buffer, runs the plan and writes
 * squared magnitudes, so each call's input replaces the last one's.
 */
#include "measure/power_transform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <vector>

namespace qrx {

namespace {

// A symmetric cosine-sum window over 255 intervals, scaled to unit sum.
template <std::size_t Terms>
std::array<double, kSpectrumLength> cosineSumWindow(const std::array<double, Terms>& terms) {
    std::array<double, kSpectrumLength> window;
    double sum = 0;
    for (int n = 0; n < kSpectrumLength; ++n) {
        // Dividing by N-1 puts n=0 and n=255 both at a whole turn, so the window is symmetric.
        // With Blackman terms both ends are 0.42-0.5+0.08 = 0.
        double phase = 2.0 * std::numbers::pi * n / (kSpectrumLength - 1);
        double w = 0;
        // Signs alternate: a0 - a1 cos + a2 cos2 - and so on.
        for (std::size_t t = 0; t < Terms; ++t)
            w += (t % 2 == 0 ? 1.0 : -1.0) * terms[t] * std::cos(static_cast<double>(t) * phase);
        window[n] = w;
        sum += w;
    }
    // With unit sum, a full-scale tone centred on a bin gives a transform magnitude of 1 there,
    // and so power 1.
    for (double& w : window) w /= sum;
    return window;
}

}  // namespace

const std::array<double, kSpectrumLength>& displayWindow() {
    static const std::array<double, kSpectrumLength> window =
        cosineSumWindow(std::array<double, 3>{0.42, 0.5, 0.08});
    return window;
}

const std::array<double, kSpectrumLength>& measurementWindow() {
    // The 7-term Blackman-Harris window: side lobes under -175 dB, main lobe
    // 7 bins either side.
    static const std::array<double, kSpectrumLength> window = cosineSumWindow(
        std::array<double, 7>{0.27105140069342, 0.43329793923448, 0.21812299954311,
                              0.06592544638803, 0.01081174209837, 0.00077658482522,
                              0.00001388721735});
    return window;
}

double windowNoiseBandwidthBins() {
    // N·Σw²/(Σw)² is unchanged by scaling w, so the unit-sum normalisation does not affect it.
    static const double bins = [] {
        double sum = 0, squares = 0;
        for (double w : measurementWindow()) {
            sum += w;
            squares += w * w;
        }
        return kSpectrumLength * squares / (sum * sum);
    }();
    return bins;
}

double windowResponse(double distance) {
    // The window is symmetric, so its transform is a real amplitude times a
    // linear phase; the amplitude, unlike the power, runs straight through
    // the nulls. 1/64 bin apart: the side lobes are a bin wide.
    constexpr int kSteps = 64;
    // There are 128·64+1 = 8193 entries, covering distances 0 to 128 bins inclusive.
    constexpr int kEntries = kSpectrumLength / 2 * kSteps + 1;
    static const std::vector<double> amplitude = [] {
        std::vector<double> table(kEntries);
        const auto& window = measurementWindow();
        for (int i = 0; i < kEntries; ++i) {
            // Entry i lies i/64 bins from the tone; for example, entry 64 is exactly one bin away.
            double radians =
                2.0 * std::numbers::pi * i / (static_cast<double>(kSteps) * kSpectrumLength);
            std::complex<double> turn = std::polar(1.0, -radians);
            std::complex<double> phasor = 1.0, sum = 0.0;
            for (double w : window) {
                sum += w * phasor;
                phasor *= turn;
            }
            // This factor cancels the phase of the window's centre (N-1)/2, so the real part keeps
            // the amplitude's sign.
            table[i] = (sum * std::polar(1.0, radians * (kSpectrumLength - 1) / 2.0)).real();
        }
        return table;
    }();
    // Response is even in distance; for example, 2.5 bins gives position 160 and reads entry 160
    // exactly.
    double position = std::clamp(std::abs(distance), 0.0, kSpectrumLength / 2.0) * kSteps;
    // Capping below keeps below+1 in the table. At 128 bins, position 8192 gives below 8191 and
    // part 1, which is the last entry.
    int below = std::min(static_cast<int>(position), kEntries - 2);
    double part = position - below;
    double a = amplitude[below] + part * (amplitude[below + 1] - amplitude[below]);
    return a * a;
}

SpectrumTransform::SpectrumTransform() {
    data_ = fftw_alloc_complex(kSpectrumLength);
    if (data_ == nullptr) throw std::bad_alloc();
    // FFTW_ESTIMATE: planning leaves the buffer alone and the plan (and so
    // the rounding of every result) is the same on every run.
    plan_ = fftw_plan_dft_1d(kSpectrumLength, data_, data_, FFTW_FORWARD, FFTW_ESTIMATE);
    if (plan_ == nullptr) {
        // The destructor does not run when the constructor throws, so the buffer is freed here.
        fftw_free(data_);
        throw std::bad_alloc();
    }
}

SpectrumTransform::~SpectrumTransform() {
    fftw_destroy_plan(plan_);
    fftw_free(data_);
}

void SpectrumTransform::powerSpectrum(
    const std::array<std::complex<double>, kSpectrumLength>& samples,
    std::array<double, kSpectrumLength>& power) {
    transform(samples, displayWindow(), power);
}

void SpectrumTransform::measuredPowerSpectrum(
    const std::array<std::complex<double>, kSpectrumLength>& samples,
    std::array<double, kSpectrumLength>& power) {
    transform(samples, measurementWindow(), power);
}

void SpectrumTransform::transform(const std::array<std::complex<double>, kSpectrumLength>& samples,
                                  const std::array<double, kSpectrumLength>& window,
                                  std::array<double, kSpectrumLength>& power) {
    for (int n = 0; n < kSpectrumLength; ++n) {
        data_[n][0] = samples[n].real() * window[n];
        data_[n][1] = samples[n].imag() * window[n];
    }
    fftw_execute(plan_);
    // There is no 1/N scaling: the window's unit sum already sets the level.
    for (int k = 0; k < kSpectrumLength; ++k)
        power[k] = data_[k][0] * data_[k][0] + data_[k][1] * data_[k][1];
}

}  // namespace qrx
