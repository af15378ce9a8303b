/*
 * Maps analyser values onto panel rows and columns and builds axis label text. Levels run down the
 * panel from the reference, frequency runs across it around the centre, waterfall ages run
 * downward from its top, and the colour scale runs across from the bottom level. Each label pairs
 * a row or column with its text.
 */
#include "measure/analyser_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/figure_text.h"

namespace qrx {

using namespace analyser;

namespace {

struct FrequencyUnit {
    double hertz;
    const char* name;
};

// Picks the unit from the largest magnitude: 2.5e6 gives MHz and 999 gives Hz.
FrequencyUnit unitFor(double largest) {
    if (largest >= 1e6) return {1e6, "MHz"};
    if (largest >= 1e3) return {1e3, "kHz"};
    return {1.0, "Hz"};
}

// Keeps a number's int conversion defined for rows and columns far off the
// canvas.
int clampedInt(double value) {
    // NaN fails this test and lands far off the canvas; floor makes -0.5 go to -1 rather than 0.
    if (!(value > -1e6)) return -1000000;
    if (value > 1e6) return 1000000;
    return static_cast<int>(std::floor(value));
}

}  // namespace

std::string levelText(double db) {
    // Zero, including -0, prints as 0 so the reference gets no sign; other levels read like +10 or
    // -20.
    if (db == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", db);
    return text;
}

int analyserColumn(double offset, double span) {
    // An offset of minus half the span lands on the left edge and plus half on the right; a zero,
    // negative or NaN span puts every point in the centre.
    if (!(span > 0)) return kPanelLeft + kPanelWidth / 2;
    return kPanelLeft + clampedInt((offset / span + 0.5) * kPanelWidth);
}

int analyserRow(double db, const AnalyserSettings& settings) {
    // Below the scale (or no power at all) runs along the bottom.
    if (std::isnan(db)) return kPanelBottom;
    // For example, with the reference at -10 dB and 10 dB per division, a -30 dB level sits two
    // divisions down; levels above the reference clamp to the top row.
    const double divisions = (settings.referenceDb - db) / settings.dbPerDivision();
    return std::clamp(kPanelTop + clampedInt(divisions * kDivisionHeight), kPanelTop,
                      kPanelBottom);
}

std::vector<AxisLabel> levelLabels(const AnalyserSettings& settings) {
    std::vector<AxisLabel> labels;
    for (int i = 0; i <= kLevelDivisions; ++i)
        labels.push_back({kPanelTop + i * kDivisionHeight,
                          levelText(settings.referenceDb - i * settings.dbPerDivision())});
    return labels;
}

std::vector<AxisLabel> frequencyLabels(double centre, double span, bool absolute) {
    std::vector<double> values;
    std::vector<int> positions;
    // Labels sit on every second division, starting from the left edge.
    for (int j = 0; j <= kFrequencyDivisions; j += 2) {
        const double offset = (j - kFrequencyDivisions / 2) * span / kFrequencyDivisions;
        values.push_back(absolute ? centre + offset : offset);
        positions.push_back(kPanelLeft + kPanelWidth * j / kFrequencyDivisions);
    }
    double largest = 0;
    for (double v : values) largest = std::max(largest, std::abs(v));
    const FrequencyUnit unit = unitFor(largest);
    // Enough decimals that neighbouring labels (a quarter span apart) show
    // four significant digits of their difference.
    const double step = span / 4 / unit.hertz;
    // For example, a 1 MHz span shown in MHz gives a step of 0.25, whose log10 floors to -1, so
    // the labels get 4 decimals.
    const int decimals =
        step > 0 ? std::clamp(3 - static_cast<int>(std::floor(std::log10(step))), 0, 6) : 0;
    std::vector<AxisLabel> labels;
    for (size_t i = 0; i < values.size(); ++i) {
        char text[64];
        // Relative labels show the centre as a bare 0 and every other value with a sign.
        if (!absolute && values[i] == 0)
            std::snprintf(text, sizeof text, "0");
        else
            std::snprintf(text, sizeof text, absolute ? "%.*f" : "%+.*f", decimals,
                          values[i] / unit.hertz);
        std::string label = text;
        // The unit once, after the last number: a quarter span has no room
        // for it with every label.
        if (i + 1 == values.size()) label = label + " " + unit.name;
        labels.push_back({positions[i], label});
    }
    return labels;
}

std::string frequencyText(double hz) {
    const FrequencyUnit unit = unitFor(std::abs(hz));
    // 1234567 Hz gives 1.234567 MHz, and 1500 Hz gives 1.500 kHz.
    const int decimals = unit.hertz >= 1e6 ? 6 : unit.hertz >= 1e3 ? 3 : 0;
    const std::string format = "%." + std::to_string(decimals) + "f " + unit.name;
    return figureText(format.c_str(), hz / unit.hertz);
}

std::vector<AxisLabel> timeLabels(const WaterfallHistory& history, std::int64_t nowMicrosOfDay) {
    static constexpr int kAges[] = {0, 30, 60, 90, WaterfallHistory::kCapacity - 1};
    std::vector<AxisLabel> labels;
    // Ages rise, so the first age past the stored history ends the list; each history entry has
    // one row below the waterfall top.
    for (int age : kAges) {
        if (age >= history.size()) break;
        const double seconds = history.secondsBefore(age, nowMicrosOfDay);
        char text[32];
        // Times before now; less than a twentieth of a second shows as 0.0s, not -0.0s.
        if (seconds < 9.95)
            std::snprintf(text, sizeof text, "%.1fs", seconds > 0.05 ? -seconds : 0.0);
        else if (seconds < 999.5)
            std::snprintf(text, sizeof text, "%.0fs", -seconds);
        else
            std::snprintf(text, sizeof text, "old");
        labels.push_back({kWaterfallTop + age, text});
    }
    return labels;
}

std::vector<AxisLabel> colourScaleLabels(const AnalyserSettings& settings) {
    std::vector<AxisLabel> labels;
    // Every second division, rising from left to right from the bottom level.
    for (int i = 0; i <= kLevelDivisions; i += 2)
        labels.push_back({kPanelLeft + kPanelWidth * i / kLevelDivisions,
                          levelText(settings.bottomDb() + i * settings.dbPerDivision())});
    return labels;
}

}  // namespace qrx
