// The analyser view of Run and Display (key V): one wide spectrum panel
// with a level axis in dBFS and a frequency axis, the current, peak-hold
// and average traces from their powers, the response overlay, the marker
// and the delta marker, a waterfall with a time axis and a colour scale,
// and the readout's main figures beside them. Drawn whole, over the whole
// canvas, once per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "measure/analyser_settings.h"
#include "measure/measurement_readout.h"
#include "measure/power_state.h"
#include "ui/canvas.h"

namespace qrx {

// What a frame shows besides the analyser's own settings.
struct AnalyserFrame {
    const SpectrumState& spectrum;
    // The console readout's figures of the same frame.
    const ReadoutFigures& figures;
    int stepDivisor = 16;  // the NCO step as a fraction of the span
    bool agcSelected = false;
    std::int64_t nowMicrosOfDay = 0;
};

void drawAnalyserView(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame);

// A line of the figures' block: a label and its value, written on one line
// when both fit, else the value right-aligned under the label.
struct AnalyserFigure {
    std::string label;
    std::string value;
};
// Peak, floor, SNR, SFDR, channel power and frame rate, written by the same
// functions that write the console readout.
std::vector<AnalyserFigure> analyserFigures(const ReadoutFigures& figures, bool absoluteFrequency);
// The marker's frequency and level, and with a delta marker its reference
// and the differences; empty while the marker is off.
std::vector<AnalyserFigure> markerFigures(const ReadoutFigures& figures,
                                          const AnalyserSettings& settings);

// Left edge of a marker's text of this width beside a marker at this column:
// right of it, or left of it near the panel's right edge; always inside.
int markerTextLeft(int column, int textWidth);

}  // namespace qrx
