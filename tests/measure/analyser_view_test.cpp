// The analyser view drawn on the canvas from synthetic blocks: its axes,
// where a tone lands for two level scales, the markers' readout and the
// figures' block, and that nothing leaves the element it belongs to.
#include "measure/analyser_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "measure/analyser_axes.h"
#include "measure/analyser_colours.h"
#include "measure/measurement_readout.h"
#include "measure/power_plot.h"
#include "frame_values.h"

namespace qrx {
namespace {

using namespace analyser;

// A complex tone on a bin at this level (dBFS); the window's main lobe puts
// it into that bin and its two neighbours on either side, nothing elsewhere.
void loadTone(SpectrumState& state, int bin, double levelDb) {
    const double amplitude = std::pow(10.0, levelDb / 20.0);
    for (int n = 0; n < kSpectrumLength; ++n) {
        const double phase = 2.0 * std::numbers::pi * bin * n / kSpectrumLength;
        state.buffer[n] = std::polar(amplitude, phase);
    }
    computeSpectrum(state);
}

ReadoutFigures figuresOf(const SpectrumState& state, bool marker) {
    ReadoutFigures figures;
    figures.outputLabel = "Output D";
    figures.centreFrequency = kCentre;
    figures.span = kSpan;
    figures.ncoStep = kSpan / 16;
    figures.framesPerSecond = 100;
    figures.markerOn = marker;
    measureTraces(state, figures);
    return figures;
}

// Whether the picture shows this text with its cell's corner at (x, y), as
// the canvas draws it.
bool showsText(const Canvas& picture, int x, int y, const std::string& text, std::uint32_t colour) {
    Canvas expected;
    expected.fill(kBackground);
    const int right = expected.drawText(x, y, text, colour, kBackground);
    for (int py = y; py < y + Canvas::kFontHeight; ++py)
        for (int px = x; px < right; ++px)
            if (picture.pixel(px, py) != expected.pixel(px, py)) return false;
    return true;
}

class AnalyserViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!canvas.hasFont()) GTEST_SKIP() << "no plot font: the texts cannot be told apart";
        settings.view = PlotView::Analyser;
        settings.scaleSet = true;
    }
    void draw(bool marker = false) {
        figures = figuresOf(state, marker);
        drawAnalyserView(canvas, settings, AnalyserFrame{state, figures, 16, false, 0});
    }
    int width(const std::string& text) const {
        return canvas.charWidth() * static_cast<int>(text.size());
    }
    // The row in the figures' block where this value is written right-aligned.
    int sideRowOf(const std::string& value, std::uint32_t colour) const {
        for (int y = kSideTop; y < kKeyHelpRow; ++y)
            if (showsText(canvas, kSideRight - width(value), y, value, colour)) return y;
        return -1;
    }
    int sideRowOfLabel(const std::string& label) const {
        for (int y = kSideTop; y < kKeyHelpRow; ++y)
            if (showsText(canvas, kSideLeft, y, label, kDimText)) return y;
        return -1;
    }

    Canvas canvas;
    SpectrumState state;
    AnalyserSettings settings;
    ReadoutFigures figures;
};

TEST_F(AnalyserViewTest, FrequencyLabelsUnderTheirTicksInBothModes) {
    loadTone(state, 10, -20);
    struct Case {
        bool absolute;
        std::vector<std::string> texts;  // left edge to right edge, a quarter span apart
    };
    const std::vector<Case> cases = {
        {false, {"-541.7", "-270.8", "0", "+270.8", "+541.7 kHz"}},
        {true, {"-551.7", "-280.8", "-10.0", "260.8", "531.7 kHz"}},
    };
    const int labelRow = kPanelBottom + 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.absolute ? "absolute" : "offset");
        settings.absoluteFrequency = c.absolute;
        draw();
        // The outer labels end at the panel's edges, the inner ones are
        // centred on their ticks (x = 160, 272, 384).
        EXPECT_TRUE(showsText(canvas, kPanelLeft, labelRow, c.texts[0], kDimText));
        for (int i = 1; i <= 3; ++i) {
            const int tick = kPanelLeft + kPanelWidth * i / 4;
            EXPECT_TRUE(showsText(canvas, tick - width(c.texts[i]) / 2, labelRow, c.texts[i],
                                  kDimText))
                << c.texts[i];
            EXPECT_EQ(canvas.pixel(tick, kPanelBottom + 2), kFrame) << "tick at " << tick;
        }
        EXPECT_TRUE(showsText(canvas, kPanelRight + 1 - width(c.texts[4]), labelRow, c.texts[4],
                              kDimText));
    }
    // Centre, span, RBW (the window's noise bandwidth of a bin) and the NCO step.
    char rbw[32];
    std::snprintf(rbw, sizeof rbw, "%.3f kHz", binNoiseBandwidth(kSpan) / 1000);
    EXPECT_TRUE(showsText(canvas, kPanelLeft, kPanelBottom + 20,
                          "Centre -10.000 kHz   Span 1.083333 MHz   (F) absolute", kText));
    EXPECT_TRUE(showsText(canvas, kPanelLeft, kPanelBottom + 35,
                          std::string("RBW ") + rbw + "   NCO step 67.708 kHz (span/16)", kText));
}

TEST_F(AnalyserViewTest, LevelLabelsAreSignedDbfsAtTheGridLines) {
    loadTone(state, 10, -20);
    struct Case {
        double reference;
        int rangeStep;
        std::vector<std::string> texts;  // top grid line first
    };
    const std::vector<Case> cases = {
        {-10, 1, {"-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80", "-90", "-100", "-110"}},
        {10, 0, {"+10", "+5", "0", "-5", "-10", "-15", "-20", "-25", "-30", "-35", "-40"}},
        {0, 2, {"0", "-20", "-40", "-60", "-80", "-100", "-120", "-140", "-160", "-180", "-200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.front());
        settings.referenceDb = c.reference;
        settings.rangeStep = c.rangeStep;
        draw();
        for (int i = 0; i <= 10; ++i) {
            const int line = kPanelTop + 20 * i;
            EXPECT_TRUE(showsText(canvas, kPanelLeft - 4 - width(c.texts[i]), line - 7, c.texts[i],
                                  kDimText))
                << c.texts[i];
            if (i > 0 && i < 10) {
                EXPECT_EQ(canvas.pixel(kPanelLeft + 100, line), kGrid);
            }
        }
        EXPECT_TRUE(showsText(canvas, 4, 4, "dBFS", kDimText));
    }
}

// The highest pixel of a colour in a column; -1 when there is none.
int topOf(const Canvas& canvas, int x, std::uint32_t colour) {
    for (int y = 0; y < Canvas::kHeight; ++y)
        if (canvas.pixel(x, y) == colour) return y;
    return -1;
}

TEST_F(AnalyserViewTest, ToneLandsAtTheColumnAndRowOfItsFrequencyAndLevel) {
    // A tone a quarter span above the centre sits on the "+270.8 kHz" tick.
    const int toneColumn = kPanelLeft + kPanelWidth * 3 / 4;
    struct Case {
        double reference;
        int rangeStep;
        double toneDb;
        int row;  // the grid line above plus the tone's part of a division
    };
    const std::vector<Case> cases = {
        {0, 1, -6.1, kPanelTop + 12},         // 0.61 of the first 10 dB division
        {10, 0, -6.1, kPanelTop + 20 * 3 + 4},  // 16.1 dB down at 5 dB/div: 3.22 divisions
        {-100, 1, -135.3, kPanelTop + 20 * 3 + 10},  // a level the classic scale cannot show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toneDb);
        settings.referenceDb = c.reference;
        settings.rangeStep = c.rangeStep;
        state = SpectrumState();
        loadTone(state, kSpectrumLength / 4, c.toneDb);
        draw();
        EXPECT_EQ(topOf(canvas, toneColumn, kCurrentTrace), c.row);
        // Nothing of the trace above it anywhere, and the empty bins along the bottom.
        for (int x = kPanelLeft; x < kPanelRight; ++x) {
            const int top = topOf(canvas, x, kCurrentTrace);
            if (top >= 0) {
                EXPECT_GE(top, c.row) << "column " << x;
            }
        }
        EXPECT_EQ(canvas.pixel(kPanelLeft + 10, kPanelBottom), kCurrentTrace);
    }
}

TEST_F(AnalyserViewTest, PeakHoldAndAverageFollowTheirPowersBelowTheClassicFloor) {
    settings.referenceDb = -120;
    settings.rangeStep = 1;
    state.showPeak = true;
    state.showAverage = true;
    state.showCurrent = false;
    loadTone(state, 32, -140.3);
    loadTone(state, 32, -125.3);
    draw();
    const int column = kPanelLeft + kPanelWidth * 5 / 8;
    // The peak holds -125.3 dBFS: half a division down; the average
    // (restarted by the first block, then a 32nd of the second) lower.
    EXPECT_EQ(topOf(canvas, column, kPeakTrace), kPanelTop + 10);
    const double average = 10 * std::log10((31.0 * std::pow(10.0, -14.03) + std::pow(10.0, -12.53)) / 32);
    EXPECT_EQ(topOf(canvas, column, kAverageTrace),
              kPanelTop + static_cast<int>(std::floor((-120 - average) * 2)));
    EXPECT_EQ(topOf(canvas, column, kCurrentTrace), -1);
}

TEST_F(AnalyserViewTest, MarkerAndDeltaReadoutBesideThePanel) {
    settings.referenceDb = 0;
    settings.rangeStep = 2;
    loadTone(state, 40, -30.3);
    settings.delta = DeltaReference{kCentre + 1000.0, -20.0};
    draw(true);
    const SpectrumMeasurements& m = figures.current;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f dBFS", m.peakDbfs);
    const int markerRow = sideRowOf(text, kMarker);
    ASSERT_GE(markerRow, 0) << text;
    EXPECT_EQ(sideRowOfLabel("M"), markerRow);
    std::snprintf(text, sizeof text, "%+.1f Hz", m.peakOffset);
    EXPECT_EQ(sideRowOf(text, kMarker), markerRow + kLineHeight) << text;
    EXPECT_EQ(sideRowOf("-20.00 dBFS", kMarker), markerRow + 2 * kLineHeight);
    EXPECT_EQ(sideRowOf("+1000.0 Hz", kMarker), markerRow + 3 * kLineHeight);
    std::snprintf(text, sizeof text, "%+.2f dB", m.peakDbfs + 20.0);
    EXPECT_EQ(sideRowOf(text, kMarker), markerRow + 4 * kLineHeight) << text;
    EXPECT_EQ(sideRowOfLabel("Delta"), markerRow + 4 * kLineHeight);
    std::snprintf(text, sizeof text, "%+.1f Hz", m.peakFrequency - (kCentre + 1000.0));
    EXPECT_EQ(sideRowOf(text, kMarker), markerRow + 5 * kLineHeight) << text;

    // Absolute frequencies in the other mode: the reference as it was set.
    settings.absoluteFrequency = true;
    draw(true);
    std::snprintf(text, sizeof text, "%+.1f Hz", kCentre + 1000.0);
    EXPECT_GE(sideRowOf(text, kMarker), 0) << text;

    // The triangles: the marker over the tone's column, the reference's over
    // its own (1 kHz above the centre: 1000 / span of the panel right of it).
    const int toneColumn = kPanelLeft + kPanelWidth * (128 + 40) / 256;
    const int toneRow = kPanelTop + 30;  // -30.3 dBFS at 20 dB/div
    EXPECT_EQ(canvas.pixel(toneColumn, toneRow - 3), kMarker);
    const int referenceColumn = kPanelLeft + kPanelWidth / 2;
    EXPECT_EQ(canvas.pixel(referenceColumn, kPanelTop + 20 - 3), kReferenceMarker);
}

TEST_F(AnalyserViewTest, NothingOfTheMarkerLeavesThePanelNearItsEdges) {
    settings.referenceDb = 0;
    settings.rangeStep = 1;
    for (int bin : {126, 130, 1}) {  // right edge, left edge, centre
        SCOPED_TRACE(bin);
        state = SpectrumState();
        loadTone(state, bin, -0.5);  // near the top as well
        draw(true);
        int inside = 0;
        for (int y = 0; y < Canvas::kHeight; ++y)
            for (int x = 0; x < kSideLeft; ++x) {
                if (canvas.pixel(x, y) != kMarker) continue;
                const bool inPanel =
                    x > kPanelLeft && x < kPanelRight && y > kPanelTop && y < kPanelBottom;
                EXPECT_TRUE(inPanel) << "marker pixel at " << x << "," << y;
                inside += inPanel;
            }
        EXPECT_GT(inside, 40);
    }
    // Text beside a marker: right of it, or left of it when it would reach
    // the frame.
    const int w = 13 * canvas.charWidth();
    EXPECT_GT(markerTextLeft(100, w), 100);
    EXPECT_LE(markerTextLeft(kPanelRight - 20, w) + w, kPanelRight - 20);
    EXPECT_GE(markerTextLeft(kPanelLeft + 5, kPanelWidth - 4), kPanelLeft);
}

TEST_F(AnalyserViewTest, FiguresAreTheConsoleReadoutsOwn) {
    loadTone(state, 20, -12);
    figures = figuresOf(state, false);
    std::vector<std::string> cells;
    for (const ReadoutCell& cell : readoutCells(figures)) {
        const size_t first = cell.text.find_first_not_of(' ');
        if (first != std::string::npos) cells.push_back(cell.text.substr(first));
    }
    for (bool absolute : {false, true})
        for (const AnalyserFigure& figure : analyserFigures(figures, absolute)) {
            SCOPED_TRACE(figure.label);
            EXPECT_NE(figure.value, "---");
            EXPECT_NE(std::find(cells.begin(), cells.end(), figure.value), cells.end())
                << figure.value;
        }
    draw();
    for (const AnalyserFigure& figure : analyserFigures(figures, false))
        EXPECT_GE(sideRowOf(figure.value, kText), 0) << figure.label << " " << figure.value;
}

TEST_F(AnalyserViewTest, WaterfallNewestLineOnTopWithItsTimeAndColourScale) {
    settings.referenceDb = 0;
    settings.rangeStep = 1;  // -100 to 0 dBFS
    const std::int64_t start = 10LL * 3600 * 1000000;
    for (int frame = 0; frame < 40; ++frame) {
        loadTone(state, frame < 39 ? 64 : -64, -23);
        settings.history.add(state.currentPower, start + frame * 50000);
    }
    figures = figuresOf(state, false);
    drawAnalyserView(canvas, settings,
                     AnalyserFrame{state, figures, 16, false, start + 39 * 50000});
    const int right = kPanelLeft + kPanelWidth * 3 / 4;
    const int left = kPanelLeft + kPanelWidth / 4;
    // -23 dBFS is 0.77 of the scale.
    EXPECT_EQ(canvas.pixel(left, kWaterfallTop), waterfallColour(0.77));
    EXPECT_EQ(canvas.pixel(right, kWaterfallTop), waterfallColour(0));
    EXPECT_EQ(canvas.pixel(right, kWaterfallTop + 1), waterfallColour(0.77));
    EXPECT_EQ(canvas.pixel(right, kWaterfallTop + 39), waterfallColour(0.77));
    EXPECT_EQ(canvas.pixel(right, kWaterfallTop + 40), kBackground);
    // 30 lines before the newest is 1.5 s ago.
    EXPECT_TRUE(showsText(canvas, kPanelLeft - 4 - width("-1.5s"), kWaterfallTop + 30 - 7, "-1.5s",
                          kDimText));
    EXPECT_TRUE(showsText(canvas, kPanelLeft - 4 - width("0.0s"), kWaterfallTop - 7, "0.0s",
                          kDimText));
    // The bar runs from the bottom of the scale to the reference, labelled
    // every other division.
    EXPECT_EQ(canvas.pixel(kPanelLeft, kColourBarTop), waterfallColour(0));
    EXPECT_EQ(canvas.pixel(kPanelRight - 1, kColourBarTop), waterfallColour(1));
    EXPECT_TRUE(showsText(canvas, kPanelLeft + kPanelWidth * 4 / 10 - width("-60") / 2,
                          kColourBarBottom + 2, "-60", kDimText));
    // Moving the reference moves the colours with it.
    settings.referenceDb = -10;
    drawAnalyserView(canvas, settings,
                     AnalyserFrame{state, figures, 16, false, start + 39 * 50000});
    EXPECT_EQ(canvas.pixel(left, kWaterfallTop), waterfallColour(0.87));
}

}  // namespace
}  // namespace qrx
