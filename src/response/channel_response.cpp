#include "response/channel_response.h"

#include <cmath>
#include <complex>

namespace qrx {

namespace {

constexpr double kFloorMagnitude = 1e-10;
constexpr std::size_t kLongestGrid = 10'000'000;

bool isInterpolator(const ResponseStage& st) {
    return st.kind == ResponseStageKind::InterpolatingHalfband;
}

// The frequency in -rate/2 .. rate/2 that a tone at f takes once sampled at
// `rate`.
double folded(double f, double rate) {
    if (!(rate > 0)) return f;
    return f - rate * std::floor(f / rate + 0.5);
}

}  // namespace

double inputToneDb(const ChannelModel& model) {
    return model.complexInput ? 0.0 : levelDb(0.5);
}

const char* inputToneKind(const ChannelModel& model) {
    return model.complexInput ? "complex" : "real";
}

double levelDb(double magnitude) {
    return 20.0 * std::log10(std::max(magnitude, kFloorMagnitude));
}

std::vector<double> sweepGrid(double start, double stop, double step) {
    std::vector<double> grid;
    if (!(step > 0) || !std::isfinite(start) || !std::isfinite(stop)) return grid;
    for (double f = start; f <= stop && grid.size() < kLongestGrid; f += step) grid.push_back(f);
    return grid;
}

ResponseCurves evaluateResponse(const ChannelModel& model, const std::vector<double>& frequencies) {
    ResponseCurves curves;
    curves.frequencies = frequencies;
    const std::size_t count = model.stages.size();
    curves.stageLevels.assign(count, std::vector<double>(frequencies.size()));
    curves.cascade.resize(frequencies.size());
    curves.sweepReading.resize(frequencies.size());
    curves.sweepReadingLow.resize(frequencies.size());
    curves.sweepReadingHigh.resize(frequencies.size());

    // Interpolating halfbands at the end of the path (the output gain aside).
    std::size_t trailingStart = count;
    while (trailingStart > 0) {
        const ResponseStage& st = model.stages[trailingStart - 1];
        if (!isInterpolator(st) && !st.outputGain) break;
        --trailingStart;
    }

    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        // Each rate change folds the tone into the band of the new rate; it
        // is followed to where it comes out, and every stage is evaluated
        // there. The FIR stages repeat at their input rate, so for them
        // this changes nothing; a resampler's prototype (at 32 times its
        // input rate) and an interpolator's taps (at twice) do not.
        double f = frequencies[k];
        double cascade = 1.0;
        double reading = 1.0, low = 1.0, high = 1.0;
        int interpolatorsSeen = 0;
        for (std::size_t s = 0; s < count; ++s) {
            const ResponseStage& st = model.stages[s];
            f = folded(f, st.inputRate);
            const double magnitude = std::abs(stageResponse(st, f));
            curves.stageLevels[s][k] = levelDb(magnitude);
            cascade *= magnitude;
            if (st.outputGain) continue;
            if (s < trailingStart || !isInterpolator(st)) {
                reading *= magnitude;
                if (st.kind == ResponseStageKind::Resampler) {
                    const MagnitudeRange range = resamplerPhaseRange(st, f);
                    low *= range.low;
                    high *= range.high;
                } else {
                    low *= magnitude;
                    high *= magnitude;
                }
                continue;
            }
            // The last sample of an interpolating halfband copies its input;
            // the one before it, which a second interpolator's last sample
            // copies, is its filtered phase.
            const bool lastInterpolator = [&] {
                for (std::size_t t = s + 1; t < count; ++t)
                    if (isInterpolator(model.stages[t])) return false;
                return true;
            }();
            if (!lastInterpolator && interpolatorsSeen == 0) {
                const double filtered = interpolatingFilteredPhase(st, f);
                reading *= filtered;
                low *= filtered;
                high *= filtered;
            }
            ++interpolatorsSeen;
        }
        curves.cascade[k] = levelDb(cascade);
        curves.sweepReading[k] = levelDb(reading);
        curves.sweepReadingLow[k] = levelDb(low);
        curves.sweepReadingHigh[k] = levelDb(high);
    }
    return curves;
}

}  // namespace qrx
