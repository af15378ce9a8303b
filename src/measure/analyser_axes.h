// Where the analyser view puts things on the 640 x 480 canvas, and the
// texts of its axes: the level axis in dBFS, the frequency axis in Hz, kHz
// or MHz (offset from the centre or absolute), the waterfall's time axis.
#pragma once

#include <string>
#include <vector>

#include "measure/analyser_settings.h"

namespace qrx {

namespace analyser {

// Spectrum panel: grid lines at kPanelTop + kDivisionHeight * i and at
// kPanelLeft + kPanelWidth * j / kFrequencyDivisions, the frame on the outer
// ones; traces stay inside [kPanelLeft, kPanelRight] x [kPanelTop, kPanelBottom].
inline constexpr int kPanelLeft = 48;
inline constexpr int kPanelWidth = 448;
inline constexpr int kPanelRight = kPanelLeft + kPanelWidth;
inline constexpr int kPanelTop = 28;
inline constexpr int kDivisionHeight = 20;
inline constexpr int kPanelBottom = kPanelTop + kLevelDivisions * kDivisionHeight;
inline constexpr int kFrequencyDivisions = 8;
// Level labels end here, left of the panel.
inline constexpr int kLevelLabelRight = kPanelLeft - 4;
inline constexpr int kHeaderRow = 4;
inline constexpr int kFrequencyLabelRow = kPanelBottom + 4;
inline constexpr int kInfoRow = kFrequencyLabelRow + 16;
// Waterfall: newest line on top, one line per frame.
inline constexpr int kWaterfallTop = kInfoRow + 36;
inline constexpr int kWaterfallBottom = kWaterfallTop + WaterfallHistory::kCapacity;
inline constexpr int kColourBarTop = kWaterfallBottom + 6;
inline constexpr int kColourBarBottom = kColourBarTop + 8;
inline constexpr int kColourLabelRow = kColourBarBottom + 2;
// The figures' block right of the panel.
inline constexpr int kSideLeft = kPanelRight + 8;
inline constexpr int kSideRight = 638;
inline constexpr int kSideTop = kPanelTop;
inline constexpr int kKeyHelpRow = 435;
inline constexpr int kLineHeight = 15;

}  // namespace analyser

// Column of a frequency offset from the centre (Hz); the span's lower edge
// is the panel's left edge. Not clipped.
int analyserColumn(double offset, double span);
// Row of a level (dBFS) on the settings' scale; the reference is the top
// grid line. Clipped to the panel.
int analyserRow(double db, const AnalyserSettings& settings);

struct AxisLabel {
    int position;  // x of a frequency or colour-bar label, y of a level or time label
    std::string text;
};

// A level in whole dB with its sign ("+10", "0", "-10").
std::string levelText(double db);
// The level at each horizontal grid line, top to bottom, with sign ("+10",
// "0", "-10").
std::vector<AxisLabel> levelLabels(const AnalyserSettings& settings);
// Labels of every other vertical grid line, at the tick's x, in one unit
// written after the last: offsets signed ("-541.7", "0", ... "+541.7 kHz"),
// absolute frequencies as they are.
std::vector<AxisLabel> frequencyLabels(double centre, double span, bool absolute);
// A frequency in the unit its size calls for, to the hertz: Hz, kHz with
// three decimals, MHz with six ("1.083333 MHz").
std::string frequencyText(double hz);
// The waterfall's time axis: the age in seconds of the lines at a few rows.
std::vector<AxisLabel> timeLabels(const WaterfallHistory& history, std::int64_t nowMicrosOfDay);
// Levels under the colour bar, every other division of the scale.
std::vector<AxisLabel> colourScaleLabels(const AnalyserSettings& settings);

}  // namespace qrx
