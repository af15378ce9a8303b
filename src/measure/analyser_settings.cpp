#include "measure/analyser_settings.h"

#include <algorithm>
#include <cmath>

namespace qrx {

namespace {

// Room above the peak and below the floor: noise bins dip well under the
// floor's mean, and a marker's triangle sits above the peak.
constexpr double kHeadroomDb = 3.0;
constexpr double kFloorRoomDb = 15.0;

}  // namespace

void stepReference(AnalyserSettings& settings, int steps) {
    settings.referenceDb = std::clamp(settings.referenceDb + steps * kReferenceStepDb,
                                      kLowestReferenceDb, kHighestReferenceDb);
    settings.scaleSet = true;
}

void stepRange(AnalyserSettings& settings, int steps) {
    const int last = static_cast<int>(kDbPerDivisionSteps.size()) - 1;
    settings.rangeStep = std::clamp(settings.rangeStep + steps, 0, last);
    settings.scaleSet = true;
}

void fitScale(AnalyserSettings& settings, double peakDb, double floorDb) {
    settings.scaleSet = true;
    if (!std::isfinite(peakDb)) {
        // Nothing to fit to: full scale at the top, the widest range.
        settings.referenceDb = 0;
        settings.rangeStep = static_cast<int>(kDbPerDivisionSteps.size()) - 1;
        return;
    }
    // + 0.0: a reference just above a negative peak is 0, not -0.
    settings.referenceDb = std::clamp(
        kReferenceStepDb * std::ceil((peakDb + kHeadroomDb) / kReferenceStepDb) + 0.0,
        kLowestReferenceDb, kHighestReferenceDb);
    const double lowest = std::isfinite(floorDb) ? floorDb - kFloorRoomDb : -1e300;
    settings.rangeStep = static_cast<int>(kDbPerDivisionSteps.size()) - 1;
    for (size_t step = 0; step < kDbPerDivisionSteps.size(); ++step) {
        if (settings.referenceDb - kLevelDivisions * kDbPerDivisionSteps[step] <= lowest) {
            settings.rangeStep = static_cast<int>(step);
            break;
        }
    }
}

}  // namespace qrx
