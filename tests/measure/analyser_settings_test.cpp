// The analyser view's scale keys and fit, its frequency texts, and the
// spectra its waterfall keeps.
#include "measure/analyser_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measure/analyser_axes.h"

namespace qrx {
namespace {

TEST(AnalyserScale, FitShowsThePeakAndTheFloorWithRoom) {
    struct Case {
        double peak;
        double floor;
        double reference;
        int dbPerDivision;
    };
    const std::vector<Case> cases = {
        {-8.8, -143.2, 0, 20},  // a chip's dynamic range needs the widest range
        {-30.0, -100.0, -20, 10},
        {-1.0, -60.0, 10, 10},  // a peak just under full scale keeps room above it
        {-42.0, -60.0, -30, 5},
        {-20.0, NAN, -10, 20},       // no floor: the widest range
        {NAN, NAN, 0, 20},           // an all-zero block
        {-300.0, -320.0, -150, 20},  // the lowest reference there is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        AnalyserSettings settings;
        fitScale(settings, c.peak, c.floor);
        EXPECT_TRUE(settings.scaleSet);
        EXPECT_EQ(settings.referenceDb, c.reference);
        EXPECT_EQ(settings.dbPerDivision(), c.dbPerDivision);
        if (std::isfinite(c.peak) && c.peak > -150) {
            EXPECT_GT(settings.referenceDb, c.peak);
        }
        if (std::isfinite(c.floor) && c.floor > -150) {
            EXPECT_LT(settings.bottomDb(), c.floor);
        }
    }
}

TEST(AnalyserScale, KeysStepWithinTheirLimits) {
    AnalyserSettings settings;
    settings.referenceDb = 20;
    stepReference(settings, 1);
    EXPECT_EQ(settings.referenceDb, 30);
    stepReference(settings, 1);
    EXPECT_EQ(settings.referenceDb, 30);
    for (int i = 0; i < 30; ++i) stepReference(settings, -1);
    EXPECT_EQ(settings.referenceDb, -150);
    EXPECT_TRUE(settings.scaleSet);

    std::vector<int> ranges;
    for (int key : {1, 1, 1, -1, -1, -1, -1}) {
        stepRange(settings, key);
        ranges.push_back(settings.dbPerDivision());
    }
    EXPECT_EQ(ranges, (std::vector<int>{20, 20, 20, 10, 5, 5, 5}));
}

TEST(AnalyserAxes, FrequencyTextsToTheHertz) {
    struct Case {
        double hz;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1083333.3, "1.083333 MHz"}, {-9999.997, "-10.000 kHz"}, {7335.84, "7.336 kHz"},
        {999.6, "1000 Hz"},          {0, "0 Hz"},                {70e6 + 0.4, "70.000000 MHz"},
        {NAN, "---"},                {-0.0, "0 Hz"},             {-0.3, "0 Hz"},
    };
    for (const Case& c : cases) EXPECT_EQ(frequencyText(c.hz), c.text) << c.hz;
}

TEST(WaterfallHistory, NewestFirstUpToItsCapacityWithTheirAges) {
    WaterfallHistory history;
    std::array<double, kSpectrumLength> power{};
    const std::int64_t beforeMidnight = 86400LL * 1000000 - 1000000;
    for (int n = 0; n < WaterfallHistory::kCapacity + 5; ++n) {
        power[0] = std::pow(10.0, -n / 10.0);  // -n dB in bin 0
        history.add(power, (beforeMidnight + n * 10000LL) % (86400LL * 1000000));
    }
    ASSERT_EQ(history.size(), WaterfallHistory::kCapacity);
    const int last = WaterfallHistory::kCapacity + 4;
    EXPECT_FLOAT_EQ(history.levels(0)[0], -last);
    EXPECT_FLOAT_EQ(history.levels(WaterfallHistory::kCapacity - 1)[0],
                    -(last - WaterfallHistory::kCapacity + 1));
    // No power at all is below every scale.
    EXPECT_TRUE(std::isinf(history.levels(0)[1]) && history.levels(0)[1] < 0);
    // Ages across midnight: the newest was added after it, the oldest before.
    const std::int64_t now = (beforeMidnight + last * 10000LL + 5000) % (86400LL * 1000000);
    EXPECT_NEAR(history.secondsBefore(0, now), 0.005, 1e-9);
    EXPECT_NEAR(history.secondsBefore(WaterfallHistory::kCapacity - 1, now),
                0.005 + 0.01 * (WaterfallHistory::kCapacity - 1), 1e-9);
    history.clear();
    EXPECT_EQ(history.size(), 0);
}

}  // namespace
}  // namespace qrx
