// The measurement readout that Run and Display keeps on the console (idle
// while the plot window runs): the displayed output's tuning and gain, the
// frame rate, and the measurements of the current block and of the peak and
// average traces when those are shown. A small table on the 80 x 25 screen
// that rewrites only the cells whose text changed.
#pragma once

#include <string>
#include <vector>

#include "base/figure_text.h"
#include "measure/power_state.h"
#include "measure/block_measurements.h"
#include "ui/console.h"

namespace qrx {

struct ReadoutFigures {
    std::string outputLabel;
    double centreFrequency = 0;  // Hz, the NCO frequency
    double span = 0;             // Hz
    double ncoStep = 0;          // Hz a cursor key moves the NCO by
    double agcGainDb = 0;
    double framesPerSecond = 0;  // 0 while not known
    bool markerOn = false;
    SpectrumMeasurements current;
    bool peakShown = false;
    SpectrumMeasurements peak;
    bool averageShown = false;
    SpectrumMeasurements average;
};

// Noise bandwidth of one measured bin in Hz at this span (the measurement
// window's, in bins, times the bin spacing).
double binNoiseBandwidth(double span);

// Measures the current block and, when shown, the peak and average traces
// of the spectrum state into the figures, from their measured powers.
void measureTraces(const SpectrumState& spectrum, ReadoutFigures& figures);

// One line of the measurement table: its label, how a value is written and
// what it means (for measurements.txt).
struct MeasurementRow {
    const char* label;
    std::string (*text)(const SpectrumMeasurements&);
    const char* definition;
};
const std::vector<MeasurementRow>& measurementRows();

// The header figures as label, value and definition, in table order.
struct HeaderFigure {
    const char* label;
    std::string value;
    const char* definition;
};
std::vector<HeaderFigure> headerFigures(const ReadoutFigures& figures);

struct ReadoutCell {
    int column;
    int row;
    int width;  // the text is padded to it, so a shorter text erases a longer one
    std::string text;
};

// Every cell of the readout screen below the title frame, labels included.
std::vector<ReadoutCell> readoutCells(const ReadoutFigures& figures);

class MeasurementReadout {
  public:
    // Draws the readout; the first time (and after invalidate) the whole
    // screen, afterwards only the cells whose text changed.
    void show(Console& console, const ReadoutFigures& figures);
    // Something else wrote on the screen: draw everything next time.
    void invalidate() { shown_.clear(); }

  private:
    std::vector<ReadoutCell> shown_;
};

}  // namespace qrx
