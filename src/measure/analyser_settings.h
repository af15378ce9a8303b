// What the analyser view of Run and Display keeps from frame to frame and
// from run to run: which view the window shows, the level scale, the kind
// of frequency axis, the delta marker's reference and the waterfall's
// spectra.
#pragma once

#include <array>
#include <optional>

#include "measure/waterfall_history.h"

namespace qrx {

enum class PlotView { Classic, Analyser };

// The dB per division keys + and - step through.
inline constexpr std::array<int, 3> kDbPerDivisionSteps = {5, 10, 20};
inline constexpr int kLevelDivisions = 10;
// Reference levels keys PgUp and PgDn move between, in 10 dB steps.
inline constexpr double kReferenceStepDb = 10.0;
inline constexpr double kHighestReferenceDb = 30.0;
inline constexpr double kLowestReferenceDb = -150.0;

// Where the delta marker was set: the marker's absolute frequency and level
// at that moment.
struct DeltaReference {
    double frequency = 0;  // Hz
    double levelDbfs = 0;
};

struct AnalyserSettings {
    PlotView view = PlotView::Classic;  // key V
    // False until the first analyser frame fits the scale to the spectrum
    // or a scale key sets it.
    bool scaleSet = false;
    double referenceDb = 0;  // top of the panel, dBFS
    int rangeStep = 1;       // into kDbPerDivisionSteps
    bool absoluteFrequency = false;  // key F: absolute Hz, else offset from the centre
    // Key N: set at the next measured frame, or cleared when one is set.
    bool deltaToggle = false;
    std::optional<DeltaReference> delta;
    WaterfallHistory history;

    int dbPerDivision() const { return kDbPerDivisionSteps[static_cast<size_t>(rangeStep)]; }
    double bottomDb() const { return referenceDb - kLevelDivisions * dbPerDivision(); }
};

// Keys PgUp / PgDn: the reference 10 dB up or down, within its limits.
void stepReference(AnalyserSettings& settings, int steps);
// Keys + / -: the next larger or smaller dB per division, within the steps.
void stepRange(AnalyserSettings& settings, int steps);
// The smallest reference and range that show the strongest bin with room
// above it and the noise floor with room below it.
void fitScale(AnalyserSettings& settings, double peakDb, double floorDb);

}  // namespace qrx
