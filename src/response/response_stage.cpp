#include "response/response_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrx {

namespace {

// Sum of taps[i] * e^(-j*theta*i) (and of the imaginary taps times j), with
// the rotation advanced by multiplication rather than one exp per tap.
std::complex<double> tapSum(const std::vector<double>& re, const std::vector<double>& im,
                            double theta, std::size_t stride = 1, std::size_t first = 0) {
    const std::complex<double> step = std::polar(1.0, -theta * static_cast<double>(stride));
    std::complex<double> rotation = std::polar(1.0, -theta * static_cast<double>(first));
    std::complex<double> sum = 0;
    for (std::size_t i = first; i < re.size(); i += stride) {
        const double imag = i < im.size() ? im[i] : 0.0;
        sum += std::complex<double>(re[i], imag) * rotation;
        rotation *= step;
        // Renormalise now and then: the repeated products drift in length.
        if ((i / stride) % 64 == 63) rotation /= std::abs(rotation);
    }
    return sum;
}

// (1 - z^-M) / (1 - z^-1) at z = e^(j*theta), as a sum of M unit phasors.
std::complex<double> boxcar(int m, double theta) {
    const double half = theta / 2;
    const double s = std::sin(half);
    // theta a multiple of 2*pi: every phasor is 1.
    if (std::abs(s) < 1e-12) return m;
    return std::sin(m * half) / s * std::polar(1.0, -half * (m - 1));
}

}  // namespace

std::complex<double> stageResponse(const ResponseStage& st, double f) {
    const double twoPi = 2 * std::numbers::pi;
    switch (st.kind) {
        case ResponseStageKind::Gain:
            return st.gain;
        case ResponseStageKind::Cic: {
            const double theta = twoPi * f / st.cicStepRate;
            std::complex<double> h = st.gain;
            for (int i = 0; i < st.cicOrder; ++i) h *= boxcar(st.cicDecimation, theta);
            // A pair held for two steps: each tone sample enters twice.
            if (st.cicHeldPairs) h *= (1.0 + std::polar(1.0, -theta)) / 2.0;
            return h;
        }
        case ResponseStageKind::Fir:
        case ResponseStageKind::ComplexFir:
            return st.gain * tapSum(st.taps, st.tapsImag, twoPi * f / st.inputRate);
        case ResponseStageKind::Resampler:
            // The prototype runs at 32 times the input rate; each output
            // takes one of its 32 phases.
            return st.gain * tapSum(st.taps, {}, twoPi * f / (32 * st.inputRate)) / 32.0;
        case ResponseStageKind::InterpolatingHalfband:
            // Zero-stuffing to twice the rate, then the N taps (which sum to 2).
            return st.gain * tapSum(st.taps, {}, twoPi * f / (2 * st.inputRate)) / 2.0;
    }
    return 0;
}

MagnitudeRange resamplerPhaseRange(const ResponseStage& st, double f) {
    const double theta = 2 * std::numbers::pi * f / st.inputRate;
    MagnitudeRange range{INFINITY, 0};
    // Phase q uses P[q], P[q + 32], ... on successive input samples.
    std::vector<double> phase;
    for (std::size_t q = 0; q < 32 && q < st.taps.size(); ++q) {
        phase.clear();
        for (std::size_t k = q; k < st.taps.size(); k += 32) phase.push_back(st.taps[k]);
        const double m = st.gain * std::abs(tapSum(phase, {}, theta));
        range.low = std::min(range.low, m);
        range.high = std::max(range.high, m);
    }
    if (range.high == 0) range.low = 0;
    return range;
}

double interpolatingFilteredPhase(const ResponseStage& st, double f) {
    const double theta = 2 * std::numbers::pi * f / (2 * st.inputRate);
    return st.gain * std::abs(tapSum(st.taps, {}, theta, 2, 0));
}

}  // namespace qrx
