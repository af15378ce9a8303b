// The predicted response of a channel on a frequency grid: each stage alone,
// the whole cascade, and the level a frequency sweep reads.
#pragma once

#include <vector>

#include "response/channel_model.h"

namespace qrx {

struct ResponseCurves {
    std::vector<double> frequencies;  // Hz, relative to the carrier
    // dB for a full-scale input, per stage in model order.
    std::vector<std::vector<double>> stageLevels;
    std::vector<double> cascade;
    // What a frequency sweep with a full-scale word measures: the magnitude
    // of the channel's last output sample with the output gain at unity.
    // After a final interpolating halfband that sample is the copy of its
    // input, so the interpolators show in this curve only where one feeds
    // another.
    std::vector<double> sweepReading;
    // The range the reading can take: a resampler's last output may come
    // from any of its phases, and these are the lowest and highest of the
    // phases' levels (the reading, from their mean, lies between them).
    // Equal to sweepReading without a resampler.
    std::vector<double> sweepReadingLow;
    std::vector<double> sweepReadingHigh;
};

// The frequencies a sweep from start to stop in steps of step visits, added
// up as the sweep adds them. Empty when the step is not positive.
std::vector<double> sweepGrid(double start, double stop, double step);

ResponseCurves evaluateResponse(const ChannelModel& model, const std::vector<double>& frequencies);

// What a full-scale tone of the kind the channel's input carries reads,
// against the curves' full-scale complex tone: 0 dB for complex input,
// -6.02 dB for real input (its power split between +f and -f).
double inputToneDb(const ChannelModel& model);

// What the input kind's tone is called in file headers: "complex" or "real".
const char* inputToneKind(const ChannelModel& model);

// 20 * log10 of a magnitude, with a floor at -200 dB for exact zeros.
double levelDb(double magnitude);

}  // namespace qrx
