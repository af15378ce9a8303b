/*
 * Draws the whole analyser view on the canvas in a fixed order: clear, header, panel grid and
 * axes, traces, markers, waterfall with colour bar, figures block, key help. Later drawing lands
 * over earlier drawing, so markers sit on top of traces. Figures are taken from the console
 * readout's rows and header, looked up by label text. analyserFigures and markerFigures fill the
 * side block, and markerTextLeft keeps marker text beside its triangle and inside the frame.
 */
#include "measure/analyser_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "measure/analyser_axes.h"
#include "measure/analyser_colours.h"
#include "measure/block_measurements.h"

namespace qrx {

using namespace analyser;

namespace {

// Row r of a triangle is 2r + 1 pixels wide. markerTextLeft also uses this count to keep text
// clear of the widest row.
constexpr int kTriangleRows = 6;
constexpr int kMarkerGap = 2;  // pixels between a trace and a marker's tip
constexpr int kTextInset = 2;  // pixels between text and the panel's frame

// drawAnalyserView draws exactly three of these lines, one kLineHeight apart from kKeyHelpRow.
constexpr const char* kKeyHelp[] = {
    "(V)CLASSIC (PGUP/PGDN)REF LEVEL (+/-)DB/DIV (F)FREQ AXIS (M)MARKER (N)DELTA",
    "(1)PK (2)AVG (3)CURR (4)RSTPK (5)RSTAVG (6)AGCSEL (R)RESPONSE (S)SAVE (9)EXIT",
    "(A-D)OUTPUT   (CURSORS) NCO: L/R STEP, U/D STEP SIZE",
};

// A figure written by one of the console readout's rows.
std::string rowText(std::string_view label, const SpectrumMeasurements& measured) {
    // The label must match the readout row's label exactly; any other label yields "---".
    for (const MeasurementRow& row : measurementRows())
        if (label == row.label) return row.text(measured);
    return "---";
}

std::string headerText(std::string_view label, const ReadoutFigures& figures) {
    // The same lookup by exact label, here over the header's figures.
    for (const HeaderFigure& figure : headerFigures(figures))
        if (label == figure.label) return figure.value;
    return "---";
}

// A difference that prints as zero is written "+0.00", whichever side of
// zero it lies on.
std::string signedFigure(const char* format, double value) {
    // With "%+.2f dB", -0.004 prints "-0.00 dB". It has a minus but no nonzero digit, so it
    // becomes "+0.00 dB". The units in the formats contain no digits, so they don't affect the
    // test.
    std::string text = figureText(format, value);
    if (!text.empty() && text[0] == '-' &&
        text.find_first_of("123456789") == std::string::npos)
        text[0] = '+';
    return text;
}

int textWidth(const Canvas& canvas, std::string_view text) {
    // Width is the character count times one fixed character width.
    return canvas.charWidth() * static_cast<int>(text.size());
}

void text(Canvas& canvas, int x, int y, std::string_view s, std::uint32_t colour = kText) {
    canvas.drawText(x, y, s, colour, kBackground);
}

void rightAlignedText(Canvas& canvas, int right, int y, std::string_view s,
                      std::uint32_t colour = kText) {
    text(canvas, right - textWidth(canvas, s), y, s, colour);
}

// Centred on x, moved in to stay within [left, right).
void centredText(Canvas& canvas, int x, int y, std::string_view s, int left, int right,
                 std::uint32_t colour = kText) {
    const int width = textWidth(canvas, s);
    // The std::max keeps the upper bound at least left, so text wider than the range starts at
    // left. For example, a 40-pixel label centred at x = 48 would start at 28 and is moved to 48.
    text(canvas, std::clamp(x - width / 2, left, std::max(left, right - width)), y, s, colour);
}

// signedBin turns the upper half of the bins into negative offsets, and each bin is span /
// kSpectrumLength wide.
double binOffset(int bin, double span) { return signedBin(bin) * span / kSpectrumLength; }

// Column of each bin, lowest offset (bin 128) first.
std::array<int, kSpectrumLength> binColumns(double span) {
    std::array<int, kSpectrumLength> columns{};
    // The array is indexed by bin number, not by drawing order. drawTrace walks it from the
    // middle.
    for (int k = 0; k < kSpectrumLength; ++k) columns[k] = analyserColumn(binOffset(k, span), span);
    return columns;
}

void drawHeader(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    text(canvas, 4, kHeaderRow, "dBFS", kDimText);
    const ReadoutFigures& f = frame.figures;
    const std::string left = f.outputLabel + "   AGC " + figureText("%.2f dB", f.agcGainDb) +
                             (frame.agcSelected ? "  SEL 1" : "  SEL 0");
    text(canvas, kPanelLeft, kHeaderRow, left);
    const std::string right = "Ref " + levelText(settings.referenceDb) + " dBFS  " +
                              std::to_string(settings.dbPerDivision()) + " dB/div";
    rightAlignedText(canvas, kPanelRight, kHeaderRow, right);
}

void drawPanel(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    const ReadoutFigures& f = frame.figures;
    // Only interior lines are drawn here (i from 1 to 9). The outer ones are drawn next in the
    // frame colour, so they aren't overwritten in grid grey.
    for (int i = 1; i < kLevelDivisions; ++i) {
        const int y = kPanelTop + i * kDivisionHeight;
        canvas.drawLine(kPanelLeft, y, kPanelRight, y, kGrid);
    }
    for (int j = 1; j < kFrequencyDivisions; ++j) {
        // 448 / 8 = 56, so the lines fall exactly at 48 + 56 j with no rounding.
        const int x = kPanelLeft + kPanelWidth * j / kFrequencyDivisions;
        canvas.drawLine(x, kPanelTop, x, kPanelBottom, kGrid);
    }
    canvas.drawLine(kPanelLeft, kPanelTop, kPanelRight, kPanelTop, kFrame);
    canvas.drawLine(kPanelRight, kPanelTop, kPanelRight, kPanelBottom, kFrame);
    canvas.drawLine(kPanelRight, kPanelBottom, kPanelLeft, kPanelBottom, kFrame);
    canvas.drawLine(kPanelLeft, kPanelBottom, kPanelLeft, kPanelTop, kFrame);

    // Shifting by half the font height centres each label's text on its grid line.
    const int half = Canvas::kFontHeight / 2;
    for (const AxisLabel& label : levelLabels(settings))
        rightAlignedText(canvas, kLevelLabelRight, label.position - half, label.text, kDimText);

    // Ticks below the frame, the labels under them: the outer ones kept
    // within the panel's width.
    for (int j = 0; j <= kFrequencyDivisions; ++j) {
        const int x = kPanelLeft + kPanelWidth * j / kFrequencyDivisions;
        // Here j runs 0 to 8, so the edges get ticks too, 1 to 4 pixels below the frame.
        canvas.drawLine(x, kPanelBottom + 1, x, kPanelBottom + 4, kFrame);
    }
    for (const AxisLabel& label :
         frequencyLabels(f.centreFrequency, f.span, settings.absoluteFrequency))
        centredText(canvas, label.position, kFrequencyLabelRow + 1, label.text, kPanelLeft,
                    kPanelRight + 1, kDimText);

    const std::string line1 = "Centre " + frequencyText(f.centreFrequency) + "   Span " +
                              frequencyText(f.span) +
                              (settings.absoluteFrequency ? "   (F) absolute" : "   (F) offset");
    char divisor[32];
    std::snprintf(divisor, sizeof divisor, " (span/%d)", frame.stepDivisor);
    // The RBW is derived from the span alone. The NCO step is printed with the divisor it was set
    // from.
    const std::string line2 = "RBW " + frequencyText(binNoiseBandwidth(f.span)) + "   NCO step " +
                              frequencyText(f.ncoStep) + divisor;
    text(canvas, kPanelLeft, kInfoRow, line1);
    text(canvas, kPanelLeft, kInfoRow + kLineHeight, line2);
}

// A trace as a line through its bins, lowest offset first.
template <typename LevelOf>
void drawTrace(Canvas& canvas, const AnalyserSettings& settings,
               const std::array<int, kSpectrumLength>& columns, LevelOf levelOf,
               std::uint32_t colour) {
    int previousX = 0;
    int previousY = 0;
    for (int step = 0; step < kSpectrumLength; ++step) {
        // k starts at kSpectrumLength / 2, the most negative offset, and wraps through bin 0 to
        // kSpectrumLength / 2 - 1. The line therefore runs left to right with no jump across the
        // panel.
        const int k = (kSpectrumLength / 2 + step) % kSpectrumLength;
        const int x = columns[k];
        // Levels off the scale, including -inf from a zero power, are clipped by analyserRow to
        // the panel's edge rows.
        const int y = analyserRow(levelOf(k), settings);
        if (step > 0) canvas.drawLine(previousX, previousY, x, y, colour);
        previousX = x;
        previousY = y;
    }
    canvas.setPixel(previousX, previousY, colour);
}

// The order fixes which trace wins where traces cross: average under peak, under current, under
// response.
void drawTraces(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    const SpectrumState& s = frame.spectrum;
    const std::array<int, kSpectrumLength> columns = binColumns(frame.figures.span);
    // The measured powers: the readout's own, and far deeper than the
    // picture's window and dB floor reach.
    if (s.showAverage)
        drawTrace(canvas, settings, columns,
                  [&](int k) { return powerDb(s.measuredAveragePower[k]); }, kAverageTrace);
    if (s.showPeak)
        drawTrace(canvas, settings, columns,
                  [&](int k) { return powerDb(s.measuredPeakPower[k]); }, kPeakTrace);
    if (s.showCurrent)
        drawTrace(canvas, settings, columns, [&](int k) { return powerDb(s.measuredPower[k]); },
                  kCurrentTrace);
    if (s.showResponse)
        drawTrace(canvas, settings, columns, [&](int k) { return s.responseDb[k]; },
                  kResponseTrace);
}

// A triangle whose tip points at (x, y) from above, or from below when there
// is no room above; clipped to the panel. Returns the row of its far edge.
int drawTriangle(Canvas& canvas, int x, int y, std::uint32_t colour) {
    // The triangle points down from above only when the gap and all six rows fit below the top
    // frame. Otherwise it is flipped under the point. With y = 33 (kPanelTop + 5), 33 - 2 - 6 = 25
    // is less than 29, so it is drawn below, on rows 35 to 40.
    const bool above = y - kMarkerGap - kTriangleRows >= kPanelTop + 1;
    int farRow = y;
    for (int r = 0; r < kTriangleRows; ++r) {
        const int row = above ? y - kMarkerGap - r : y + kMarkerGap + r;
        farRow = row;
        // Rows on or past the frame are skipped, but farRow still advances, so the text is placed
        // beside the full triangle even when it is clipped.
        if (row <= kPanelTop || row >= kPanelBottom) continue;
        // Row r covers x - r to x + r (fillRect's right edge is x + r + 1), kept inside the
        // frame's columns.
        const int left = std::max(x - r, kPanelLeft + 1);
        const int right = std::min(x + r + 1, kPanelRight);
        canvas.fillRect(left, row, right, row + 1, colour);
    }
    return farRow;
}

// Up to two lines of text beside a marker, inside the panel.
void drawMarkerText(Canvas& canvas, int x, int y, const std::vector<std::string>& lines,
                    std::uint32_t colour) {
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, textWidth(canvas, line));
    const int height = Canvas::kFontHeight * static_cast<int>(lines.size());
    const int left = markerTextLeft(x, width);
    // The block is centred on y, then kept kTextInset pixels inside the top and bottom frame
    // lines.
    const int top = std::clamp(y - height / 2, kPanelTop + kTextInset,
                               kPanelBottom - kTextInset - height);
    for (size_t i = 0; i < lines.size(); ++i)
        text(canvas, left, top + static_cast<int>(i) * Canvas::kFontHeight, lines[i], colour);
}

void drawMarkers(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    const ReadoutFigures& f = frame.figures;
    // No marker is drawn while it is off or when the peak bin has no finite level, for example
    // when all powers are zero.
    if (!f.markerOn || !std::isfinite(f.current.peakBinDb)) return;
    if (settings.delta) {
        // The reference is stored as an absolute frequency, so retuning the centre moves its
        // column. analyserColumn doesn't clip, hence the range test. That test also excludes the
        // right frame column.
        const double offset = settings.delta->frequency - f.centreFrequency;
        const int x = analyserColumn(offset, f.span);
        if (x >= kPanelLeft && x < kPanelRight) {
            const int y = analyserRow(settings.delta->levelDbfs, settings);
            // The reference triangle is drawn first, so the main marker covers it where they
            // overlap.
            const int far = drawTriangle(canvas, x, y, kReferenceMarker);
            drawMarkerText(canvas, x, far, {"R"}, kReferenceMarker);
        }
    }
    const int x = analyserColumn(binOffset(f.current.peakBin, f.span), f.span);
    // The tip points at the peak bin's own level (peakBinDb), while the text gives the readout's
    // peak rows.
    const int y = analyserRow(f.current.peakBinDb, settings);
    const int far = drawTriangle(canvas, x, y, kMarker);
    drawMarkerText(canvas, x, far,
                   {"M " + rowText(settings.absoluteFrequency ? "Peak frequency" : "Peak offset",
                                   f.current),
                    rowText("Peak level", f.current)},
                   kMarker);
}

void drawWaterfall(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    const WaterfallHistory& history = settings.history;
    // The bin under each column: the columns of a bin run up to the next
    // bin's.
    std::array<int, kPanelWidth> binOf{};
    for (int x = 0; x < kPanelWidth; ++x) {
        // Column x takes bin x * kSpectrumLength / kPanelWidth counted from the lowest offset.
        // Adding half the length and wrapping turns that into a bin number, so column 0 gets bin
        // kSpectrumLength / 2 and column 447 the bin just below it.
        const int fromLowest = x * kSpectrumLength / kPanelWidth;
        binOf[static_cast<size_t>(x)] = (fromLowest + kSpectrumLength / 2) % kSpectrumLength;
    }
    const double bottom = settings.bottomDb();
    // range is kLevelDivisions times a positive dB per division, so it is never zero.
    const double range = settings.referenceDb - bottom;
    // A colour per bin, then per column: the line is wider than the bins.
    std::array<std::uint32_t, kSpectrumLength> colours{};
    // Age 0, the newest line, goes on the top row, one row down per age.
    for (int age = 0; age < history.size(); ++age) {
        const WaterfallHistory::Levels& levels = history.levels(age);
        for (int k = 0; k < kSpectrumLength; ++k)
            colours[static_cast<size_t>(k)] = waterfallColour((levels[k] - bottom) / range);
        for (int x = 0; x < kPanelWidth; ++x)
            canvas.setPixel(kPanelLeft + x, kWaterfallTop + age,
                            colours[static_cast<size_t>(binOf[static_cast<size_t>(x)])]);
    }
    // The frame lines run one column left of the panel, above and below the drawn rows.
    canvas.drawLine(kPanelLeft - 1, kWaterfallTop - 1, kPanelRight, kWaterfallTop - 1, kFrame);
    canvas.drawLine(kPanelLeft - 1, kWaterfallBottom, kPanelRight, kWaterfallBottom, kFrame);

    const int half = Canvas::kFontHeight / 2;
    for (const AxisLabel& label : timeLabels(history, frame.nowMicrosOfDay)) {
        // Labels are clamped so their text stays within the waterfall's height, even for rows at
        // its very top or bottom.
        const int y = std::clamp(label.position - half, kWaterfallTop - half,
                                 kWaterfallBottom - half - 1);
        rightAlignedText(canvas, kLevelLabelRight, y, label.text, kDimText);
    }

    // Column 0 gets fraction 0 and column 447 gets 1, so the bar shows the same mapping the
    // waterfall uses across the scale.
    for (int x = 0; x < kPanelWidth; ++x)
        canvas.fillRect(kPanelLeft + x, kColourBarTop, kPanelLeft + x + 1, kColourBarBottom,
                        waterfallColour(static_cast<double>(x) / (kPanelWidth - 1)));
    text(canvas, 4, kColourLabelRow, "dBFS", kDimText);
    for (const AxisLabel& label : colourScaleLabels(settings))
        centredText(canvas, label.position, kColourLabelRow, label.text, kPanelLeft,
                    kPanelRight + 1, kDimText);
}

void drawFigureLines(Canvas& canvas, int& y, const std::vector<AnalyserFigure>& figures,
                     std::uint32_t colour) {
    for (const AnalyserFigure& figure : figures) {
        const int room = kSideRight - kSideLeft;
        text(canvas, kSideLeft, y, figure.label, kDimText);
        // The side block is 134 pixels wide (504 to 638). When the label, a space and the value
        // don't fit, the value drops to the next line. y is passed by reference, so the next call
        // continues below.
        if (textWidth(canvas, figure.label + " " + figure.value) > room) y += kLineHeight;
        rightAlignedText(canvas, kSideRight, y, figure.value, colour);
        y += kLineHeight;
    }
}

void drawSideBlock(Canvas& canvas, const AnalyserSettings& settings, const AnalyserFrame& frame) {
    int y = kSideTop;
    drawFigureLines(canvas, y, analyserFigures(frame.figures, settings.absoluteFrequency), kText);
    const std::vector<AnalyserFigure> markers = markerFigures(frame.figures, settings);
    if (!markers.empty()) {
        // Half-line gaps separate the groups. The marker group and its gap appear only while the
        // marker is on.
        y += kLineHeight / 2;
        drawFigureLines(canvas, y, markers, kMarker);
    }
    // Which traces are on, each in its colour.
    y += kLineHeight / 2;
    const SpectrumState& s = frame.spectrum;
    int x = kSideLeft;
    const struct {
        const char* name;
        bool on;
        std::uint32_t colour;
    } legend[] = {{"CUR", s.showCurrent, kCurrentTrace},
                  {"PK", s.showPeak, kPeakTrace},
                  {"AVG", s.showAverage, kAverageTrace},
                  {"RSP", s.showResponse, kResponseTrace}};
    for (const auto& item : legend) {
        // drawText's return becomes the next item's x, with one character's gap between items.
        // Traces that are off are written in grid grey.
        x = canvas.drawText(x, y, item.name, item.on ? item.colour : kGrid, kBackground);
        x += canvas.charWidth();
    }
}

}  // namespace

int markerTextLeft(int column, int width) {
    // Text starts 8 pixels right of the column, past the triangle's widest row. Example: column
    // 480, width 40: 488 + 40 = 528 is past 494, so the text goes to 480 - 8 - 40 = 432, but no
    // further left than kPanelLeft + 2.
    const int right = column + kTriangleRows + 2;
    if (right + width <= kPanelRight - kTextInset) return right;
    return std::max(column - kTriangleRows - 2 - width, kPanelLeft + kTextInset);
}

std::vector<AnalyserFigure> analyserFigures(const ReadoutFigures& f, bool absoluteFrequency) {
    const SpectrumMeasurements& m = f.current;
    return {
        {"Peak", rowText("Peak level", m)},
        {"", rowText(absoluteFrequency ? "Peak frequency" : "Peak offset", m)},
        {"Floor", rowText("Noise floor", m)},
        {"SNR", rowText("SNR", m)},
        {"SFDR", rowText("SFDR", m)},
        {"Ch. power", rowText("Total power", m)},
        {"Frames", headerText("Frame rate", f)},
    };
}

std::vector<AnalyserFigure> markerFigures(const ReadoutFigures& f,
                                          const AnalyserSettings& settings) {
    // Empty while the marker is off, so drawSideBlock leaves out the marker group.
    if (!f.markerOn) return {};
    const SpectrumMeasurements& m = f.current;
    std::vector<AnalyserFigure> lines = {
        {"M", rowText("Peak level", m)},
        {"", rowText(settings.absoluteFrequency ? "Peak frequency" : "Peak offset", m)},
    };
    if (settings.delta) {
        const DeltaReference& r = *settings.delta;
        lines.push_back({"R", figureText("%.2f dBFS", r.levelDbfs)});
        // The reference frequency follows the axis mode: absolute, or as an offset from the
        // current centre.
        lines.push_back({"", signedFigure("%+.1f Hz", settings.absoluteFrequency
                                                          ? r.frequency
                                                          : r.frequency - f.centreFrequency)});
        // The level delta uses the lobe's power (peakDbfs), not the bin level the triangle points
        // at. The frequency delta is independent of the axis mode.
        lines.push_back({"Delta", signedFigure("%+.2f dB", m.peakDbfs - r.levelDbfs)});
        lines.push_back({"", signedFigure("%+.1f Hz", m.peakFrequency - r.frequency)});
    }
    return lines;
}

void drawAnalyserView(Canvas& canvas, const AnalyserSettings& settings,
                      const AnalyserFrame& frame) {
    // Everything is cleared and redrawn each frame, so nothing from the previous frame remains.
    canvas.fill(kBackground);
    drawHeader(canvas, settings, frame);
    drawPanel(canvas, settings, frame);
    drawTraces(canvas, settings, frame);
    drawMarkers(canvas, settings, frame);
    drawWaterfall(canvas, settings, frame);
    drawSideBlock(canvas, settings, frame);
    for (int i = 0; i < 3; ++i)
        text(canvas, 1, kKeyHelpRow + i * kLineHeight, kKeyHelp[i], kDimText);
}

}  // namespace qrx
