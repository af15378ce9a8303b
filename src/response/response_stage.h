// One stage of a channel's signal path as the predicted response sees it:
// what it does to a complex tone, with the chip's own words and scalings.
#pragma once

#include <complex>
#include <string>
#include <vector>

namespace qrx {

enum class ResponseStageKind {
    Gain,                   // a constant factor (mixer, coarse rotation, output gain)
    Cic,                    // CIC decimator with the shift of its registers
    Fir,                    // real taps, one output per `decimation` inputs
    ComplexFir,             // complex taps
    Resampler,              // 32-phase prototype, rate changed by `rateRatio`
    InterpolatingHalfband,  // two outputs per input: the filtered phase, then a copy
};

struct ResponseStage {
    std::string name;
    ResponseStageKind kind = ResponseStageKind::Gain;
    double inputRate = 0;   // samples per second at the stage's input
    double outputRate = 0;  // samples per second at its output
    double gain = 1;        // constant factor applied besides the filtering
    // Cic: order N, decimation M and the rate of its steps (the input rate,
    // twice the pair rate for complex input, whose pairs it takes twice).
    int cicOrder = 0;
    int cicDecimation = 1;
    double cicStepRate = 0;
    bool cicHeldPairs = false;
    // Fir, ComplexFir, Resampler (prototype), InterpolatingHalfband (all N
    // taps, the centre one included): taps as fractions of full scale.
    std::vector<double> taps;
    std::vector<double> tapsImag;
    int decimation = 1;
    // Output over input rate of a resampler.
    double rateRatio = 1;
    // The output gain acts on the output path only; a frequency sweep sets
    // it to unity.
    bool outputGain = false;
};

// Gain of the stage for a complex tone at frequency f (Hz, relative to the
// carrier) at its input: the amplitude and phase of the same tone at its
// output.
std::complex<double> stageResponse(const ResponseStage& stage, double f);

// Smallest and largest magnitude over the 32 phases of a resampler: each
// output takes one phase, and which one depends on the timing.
struct MagnitudeRange {
    double low, high;
};
MagnitudeRange resamplerPhaseRange(const ResponseStage& stage, double f);

// Magnitude of the filtered phase of an interpolating halfband: the
// even-numbered taps at the input rate.
double interpolatingFilteredPhase(const ResponseStage& stage, double f);

}  // namespace qrx
