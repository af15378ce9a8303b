/*
 * Builds the Run and Display measurement readout. measureTraces fills ReadoutFigures from the
 * current trace and, when shown, from the peak-hold and average traces. headerFigures and
 * measurementRows turn those figures into labelled texts, each with its definition. readoutCells
 * lays them out as positioned screen cells. MeasurementReadout::show draws the cells and on later
 * calls rewrites only those whose text changed.
 */
#include "measure/measurement_readout.h"

#include <cmath>
#include <cstdio>

#include "measure/power_transform.h"
#include "ui/screen_furniture.h"

namespace qrx {

namespace {

constexpr int kLabelColumn = 3;
constexpr int kLabelWidth = 18;
constexpr int kValueWidth = 18;
// Right edges of the three trace columns are 39, 59 and 79.
constexpr int kTraceColumns[3] = {22, 42, 62};
constexpr int kRightLabelColumn = 43;
// Header figures go two to a row from row 6, so the seven figures fill rows 6 to 9, just above the
// table head.
constexpr int kHeaderRow = 6;
constexpr int kTableHeadRow = 10;
constexpr int kFirstTableRow = 11;

// Pads on the left to the width; a text already that wide or wider is returned whole, not cut.
std::string rightAligned(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(width - text.size(), ' ') + text;
}

std::string signedBinText(const SpectrumMeasurements& m) {
    if (!std::isfinite(m.peakBinDb)) return "---";
    return (signedBin(m.peakBin) < 0 ? "" : "+") + std::to_string(signedBin(m.peakBin)) + ": " +
           figureText("%.2f dB", m.peakBinDb);
}

}  // namespace

double binNoiseBandwidth(double span) {
    return windowNoiseBandwidthBins() * span / kSpectrumLength;
}

namespace {

// The peak bin's value as the picture's trace shows it, which the marker
// sits on and the readout quotes.
void takeShownPeakBin(const std::array<double, kSpectrumLength>& shownDb, SpectrumMeasurements& m) {
    // A non-finite level is left as it is, so signedBinText still shows ---.
    if (std::isfinite(m.peakBinDb)) m.peakBinDb = shownDb[m.peakBin];
}

}  // namespace

void measureTraces(const SpectrumState& spectrum, ReadoutFigures& figures) {
    // The current trace uses the scale's own median-to-mean ratio; the peak and average copies of
    // the scale change only that ratio.
    SpectrumScale scale{figures.span, figures.centreFrequency, windowNoiseBandwidthBins()};
    figures.current = measureSpectrum(spectrum.measuredPower, scale);
    takeShownPeakBin(spectrum.currentDb, figures.current);
    figures.peakShown = spectrum.showPeak;
    if (figures.peakShown) {
        // Held maxima follow no known law: their median is taken as it is.
        SpectrumScale held = scale;
        held.noiseMedianToMean = 1.0;
        figures.peak = measureSpectrum(spectrum.measuredPeakPower, held);
        takeShownPeakBin(spectrum.peakDb, figures.peak);
    }
    figures.averageShown = spectrum.showAverage;
    if (figures.averageShown) {
        SpectrumScale averaged = scale;
        // The average's ratio is worked out from the number of blocks its weighted average amounts
        // to.
        averaged.noiseMedianToMean =
            noiseMedianToMean(equivalentAveragedBlocks(spectrum.averagedBlocks, kAverageWeight));
        figures.average = measureSpectrum(spectrum.measuredAveragePower, averaged);
        takeShownPeakBin(spectrum.averageDb, figures.average);
    }
}

const std::vector<MeasurementRow>& measurementRows() {
    // Built once, on the first call. Each row holds a label, a function that formats one trace's
    // figure, and the definition text; the vector's order is the table's row order.
    static const std::vector<MeasurementRow> rows = {
        {"Peak offset",
         [](const SpectrumMeasurements& m) { return figureText("%+.1f Hz", m.peakOffset); },
         "frequency of the strongest component from the centre (the NCO setting): the "
         "power-weighted mean bin of its main lobe (the strongest bin and 7 bins either side "
         "under the measurement window)"},
        {"Peak frequency",
         [](const SpectrumMeasurements& m) { return figureText("%+.1f Hz", m.peakFrequency); },
         "absolute frequency of that component: centre frequency plus peak offset"},
        {"Peak level",
         [](const SpectrumMeasurements& m) { return figureText("%.2f dBFS", m.peakDbfs); },
         "power of that component: its main-lobe bins less the noise they hold, over the "
         "measurement window's noise bandwidth in bins; free of the window's scalloping. "
         "0 dBFS is a full-scale complex tone"},
        {"Peak bin", signedBinText,
         "the strongest bin (negative: left of the centre) and its own value as the trace "
         "shows it, up to 1.1 dB under the peak level when the tone lies between bins (the "
         "picture's Blackman window)"},
        {"Noise floor",
         [](const SpectrumMeasurements& m) {
             return figureText("%.2f dBFS/bin", m.noiseDbfsPerBin);
         },
         "mean noise power of one bin: the median of the bins outside the peak's main lobe "
         "over the median-to-mean ratio of noise on this trace (ln 2 for one block; for the "
         "average from its number of blocks; 1 for the peak hold, whose held maxima are taken "
         "as they are)"},
        {"Noise density",
         [](const SpectrumMeasurements& m) { return figureText("%.2f dBFS/Hz", m.noiseDbfsPerHz); },
         "the noise floor over the bin noise bandwidth"},
        {"SNR", [](const SpectrumMeasurements& m) { return figureText("%.2f dB", m.snrDb); },
         "peak level over the noise in the span: every bin outside the peak's main lobe, a "
         "bin more than 10 dB above the noise floor (a spur, or the window's leakage around a "
         "strong tone) counted at the floor"},
        {"SFDR", [](const SpectrumMeasurements& m) { return figureText("%.2f dB", m.sfdrDb); },
         "peak level over the level of the largest other component: the strongest bin "
         "outside the peak's main lobe that is more than twice what the window leaks there "
         "from the peak, followed uphill over such bins (into the peak's lobe when the two "
         "overlap); its level the power of its own main lobe, bins that hold mostly the "
         "peak's leakage left out, noise included"},
        {"Spur offset",
         [](const SpectrumMeasurements& m) { return figureText("%+.1f Hz", m.spurOffset); },
         "frequency of that largest other component from the centre"},
        {"Total power",
         [](const SpectrumMeasurements& m) { return figureText("%.2f dBFS", m.totalDbfs); },
         "all power in the span: the sum of the bins over the window's noise bandwidth in "
         "bins"},
    };
    return rows;
}

std::vector<HeaderFigure> headerFigures(const ReadoutFigures& f) {
    char nbw[64];
    std::snprintf(nbw, sizeof nbw, "%.1f Hz", binNoiseBandwidth(f.span));
    // Order matters: readoutCells puts even entries in the left column and odd ones in the right,
    // so Output and AGC gain share row 6.
    return {
        {"Output", f.outputLabel, "the output whose samples are shown"},
        {"AGC gain", figureText("%.2f dB", f.agcGainDb),
         "gain of the displayed output's AGC, from its gain snapshot"},
        {"Centre frequency", figureText("%+.3f Hz", f.centreFrequency),
         "frequency at the centre of the span: the NCO frequency as the chip holds it, as the "
         "plot's header shows it"},
        {"Frame rate",
         f.framesPerSecond > 0 ? figureText("%.1f /s", f.framesPerSecond) : std::string("---"),
         "spectra shown per second over the last 16 frames"},
        {"Span", figureText("%.1f Hz", f.span), "width of the spectrum, 256 bins"},
        {"Bin NBW", nbw,
         "noise bandwidth of one bin of the measurements: the bin spacing times the "
         "measurement window's equivalent noise bandwidth in bins (about 2.64)"},
        {"NCO step", figureText("%.3f Hz", f.ncoStep),
         "what cursor left and right move the NCO by: the span over the divisor that "
         "cursor up and down set, to a whole NCO word"},
    };
}

std::vector<ReadoutCell> readoutCells(const ReadoutFigures& f) {
    std::vector<ReadoutCell> cells;
    cells.push_back({36, 4, 12, "MEASUREMENTS"});

    // The header figures in two columns of label and value.
    const std::vector<HeaderFigure> header = headerFigures(f);
    for (size_t i = 0; i < header.size(); ++i) {
        // Entry i goes to row 6 + i / 2: entry 5, Bin NBW, lands in the right column of row 8.
        int row = kHeaderRow + static_cast<int>(i) / 2;
        bool right = i % 2 == 1;
        cells.push_back(
            {right ? kRightLabelColumn : kLabelColumn, row, kLabelWidth, header[i].label});
        // Left-column values go in the first trace column and right-column values in the third,
        // right-aligned to end at column 39 or 79.
        cells.push_back({kTraceColumns[right ? 2 : 0], row, kValueWidth,
                         rightAligned(header[i].value, kValueWidth)});
    }

    // The current trace is always filled in; a trace that is off keeps its head, with ": off", and
    // gets blank cells below it.
    const bool shown[3] = {true, f.peakShown, f.averageShown};
    const char* heads[3] = {"Current", f.peakShown ? "Peak hold" : "Peak hold: off",
                            f.averageShown ? "Average" : "Average: off"};
    const SpectrumMeasurements* values[3] = {&f.current, &f.peak, &f.average};
    for (int t = 0; t < 3; ++t)
        cells.push_back(
            {kTraceColumns[t], kTableHeadRow, kValueWidth, rightAligned(heads[t], kValueWidth)});
    const auto& rows = measurementRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        int row = kFirstTableRow + static_cast<int>(r);
        cells.push_back({kLabelColumn, row, kLabelWidth, rows[r].label});
        for (int t = 0; t < 3; ++t)
            cells.push_back(
                {kTraceColumns[t], row, kValueWidth,
                 shown[t] ? rightAligned(rows[r].text(*values[t]), kValueWidth) : std::string()});
    }

    // One blank row follows the table: ten rows from row 11 put the help lines at rows 22 and 23.
    const int helpRow = kFirstTableRow + static_cast<int>(rows.size()) + 1;
    cells.push_back({kLabelColumn, helpRow, 40,
                     f.markerOn ? "(M) Marker at the peak: ON" : "(M) Marker at the peak: OFF"});
    cells.push_back({kLabelColumn, helpRow + 1, 76,
                     "(S) Save also writes measurements.txt, with these definitions"});
    return cells;
}

// When the cell count differs from the last one drawn, as on the first call with nothing drawn,
// the screen is cleared and every cell is drawn. Otherwise cells are compared by index, and only
// those whose text changed are rewritten.
void MeasurementReadout::show(Console& console, const ReadoutFigures& figures) {
    std::vector<ReadoutCell> cells = readoutCells(figures);
    const bool all = shown_.size() != cells.size();
    if (all) {
        console.clearScreen();
        drawTitleFrame(console);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const ReadoutCell& cell = cells[i];
        if (!all && cell.text == shown_[i].text) continue;
        std::string text = cell.text;
        // Padded with spaces to the cell width, so a shorter new text blanks the tail of a longer
        // old one; a longer text is written whole.
        if (static_cast<int>(text.size()) < cell.width) text.resize(cell.width, ' ');
        console.moveCursor(cell.column, cell.row);
        console.write(text);
    }
    // The cells just drawn are kept for the next call's comparison.
    shown_ = std::move(cells);
}

}  // namespace qrx
