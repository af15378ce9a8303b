/*
 * Draws the Run and Display picture on a Canvas and updates the SpectrumState behind it.
 * plotSample puts each sample into the I/Q scatter and time traces and stores it in the block
 * buffer. The 256th sample runs processSpectrumBlock, which writes output.dat when a save is
 * pending, computes the current, average and peak values, redraws the traces, writes spectrum.dat
 * and adds a waterfall line. The traces erase only the panel's inside, so the frame, scale and
 * colour bar from drawPlotFrame stay. spectrumRow and spectrumColumn map levels and bins to pixels
 * for all of this.
 */
#include "measure/power_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/figure_text.h"
#include "measure/plot_palette.h"
#include "measure/power_transform.h"

namespace qrx {

namespace {

// 356 columns across 256 samples: sample n lands at floor(n * 1.390625) + 7, so sample 1 is at 8
// and sample 256 at 363, just inside the time panels' right edge at 364.
constexpr double kTimeScale = 356.0 / 256.0;
constexpr int kSpectrumTop = 29;      // first row a trace column erases
constexpr int kSpectrumBottom = 284;  // end row (not drawn) of column lines
constexpr int kCentreColumn = 504;

constexpr const char* kKeyHelp1 = "(1)PK (2)AVG (3)CURR (4)RSTPK (5)RSTAVG (6)AGCSEL (9)EXIT";
constexpr const char* kKeyHelp2 =
    "(A-D)OUTPUT SELECT (S)SAVE    (CURSORS) NCO FREQ-- L/R FREQ STEP, U/D STEP SIZE ";
constexpr const char* kFileErrorText = "\n\nCould not open file.  Press a key.";

void text(Canvas& canvas, int x, int y, const char* s) {
    canvas.drawText(x, y, s, kPlotBlue, kPlotWhite);
}

// An empty directory gives the bare name, so the file goes to the current directory.
std::filesystem::path inDirectory(const PlotContext& context, const char* name) {
    return context.directory.empty() ? std::filesystem::path(name) : context.directory / name;
}

// One trace column: grid dots and line, then a segment per shown trace from
// the previous bin to bin k at x.
void drawTraceColumn(const SpectrumState& state, Canvas& canvas, int x, int k, int previous,
                     int gridOrigin) {
    // The dots put back the horizontal grid rows 48 to 268 that the erase removed; counting 32
    // columns from gridOrigin hits 408, 440, 472 and 536, 568, 600, the frame's vertical grid
    // lines.
    for (int m = 0; m < 12; ++m) canvas.setPixel(x, 48 + 20 * m, kPlotBlue);
    if ((x - gridOrigin) % 32 == 0) canvas.drawLine(x, kSpectrumTop, x, kSpectrumBottom, kPlotBlue);
    // Later segments overwrite earlier ones, so the current trace lies over the average, which
    // lies over the peak.
    if (state.showPeak)
        canvas.drawLine(x - 1, spectrumRow(state.peakDb[previous]), x, spectrumRow(state.peakDb[k]),
                        kPlotBlue);
    if (state.showAverage)
        canvas.drawLine(x - 1, spectrumRow(state.averageDb[previous]), x,
                        spectrumRow(state.averageDb[k]), kPlotDarkGreen);
    if (state.showCurrent)
        canvas.drawLine(x - 1, spectrumRow(state.currentDb[previous]), x,
                        spectrumRow(state.currentDb[k]), kPlotGrey);
}

}  // namespace

// Two pixels per dB: 0 dB gives row 26, -120 dB row 46... the reset level -127.5 dB gives 286 -
// floor(5) = 281. The negated test also sends NaN to -10000.
int spectrumRow(double db) {
    double row = 286.0 - std::floor(2.0 * (db + 130.0));
    // Far off-scale values are clipped by the canvas; keep the int in range.
    if (!(row > -10000.0)) return -10000;
    if (row > 10000.0) return 10000;
    return static_cast<int>(row);
}

void reportFileError(Console& console) {
    console.print("%s", kFileErrorText);
    console.readKey();
}

// Bins 0..127 go to 504..631 and bins 128..255 to 376..503; bin 200, for example, lands at 448.
int spectrumColumn(int bin) {
    if (bin == 127) return kCentreColumn + 127;
    return bin < 128 ? kCentreColumn + bin : bin + 248;
}

// Each entry is a pixel x, pixel y and text; the centre frequency shown is the negative of
// ncoFrequency.
std::vector<PlotText> plotHeaderTexts(const PlotHeaderFigures& figures) {
    std::vector<PlotText> texts;
    char line[128];
    texts.push_back({374, 14, figureText("AGC Gain = %5.4lg", figures.agcGainDb)});
    texts.push_back({524, 14, figures.outputLabel});
    texts.push_back({5, 0, figureText("Center Freq =%+-10.8g", -figures.ncoFrequency)});
    std::snprintf(line, sizeof line, "Span =%10.8g", figures.span);
    texts.push_back({197, 1, line});
    std::snprintf(line, sizeof line, "Bin NBW =%5.4lg (%5.4lg dB)", figures.binNbw,
                  10.0 * std::log10(figures.binNbw));
    texts.push_back({5, 14, line});
    texts.push_back({270, 25, "PEAK"});
    texts.push_back({270, 37, figures.showPeak ? "ON" : "OFF"});
    texts.push_back({270, 55, "AVG"});
    texts.push_back({270, 67, figures.showAverage ? "ON" : "OFF"});
    texts.push_back({270, 85, "CURR"});
    texts.push_back({270, 97, figures.showCurrent ? "ON" : "OFF"});
    texts.push_back({270, 115, "AGC"});
    texts.push_back({270, 127, figures.agcFlag ? " 1" : " 0"});
    return texts;
}

void drawPlotHeader(Canvas& canvas, const PlotHeaderFigures& figures) {
    // The white lines (1, y)->(639, y) for y 0..26 and (x, 25)->(x, 275) for
    // x 270..329, as two fills.
    canvas.fillRect(1, 0, 639, 27, kPlotWhite);
    canvas.fillRect(270, 25, 330, 275, kPlotWhite);

    for (const PlotText& item : plotHeaderTexts(figures))
        text(canvas, item.x, item.y, item.text.c_str());
}

void drawPlotFrame(Canvas& canvas) {
    // I/Q scatter
    canvas.fillRect(5, 27, 265, 287, kPlotWhite);
    canvas.drawDoubleRect(5, 265, 27, 287, kPlotBlue);
    canvas.drawLine(5, 27, 265, 287, kPlotBlue);
    canvas.drawLine(5, 287, 265, 27, kPlotBlue);
    for (int x : {135, 70, 200}) canvas.drawLine(x, 27, x, 287, kPlotBlue);
    for (int y : {157, 92, 222}) canvas.drawLine(5, y, 265, y, kPlotBlue);

    // Spectrum frame, grid and dB scale
    canvas.drawDoubleRect(374, 634, 27, 286, kPlotBlue);
    for (int m = 0; m <= 6; ++m) canvas.drawLine(408 + 32 * m, 28, 408 + 32 * m, 285, kPlotBlue);
    for (int m = 0; m <= 11; ++m) canvas.drawLine(375, 48 + 20 * m, 633, 48 + 20 * m, kPlotBlue);
    static constexpr const char* kScale[] = {"  0", " 20", " 40", " 60", " 80", "100", "120"};
    for (int i = 0; i < 7; ++i) text(canvas, 350, 21 + 40 * i, kScale[i]);

    // Colour bar: 0 dB at the top, two rows per dB.
    for (int y = 27; y <= 286; ++y) {
        // Twenty rows per palette colour, so each colour spans 10 dB as in levelColourIndex: row
        // 27 gets colour 14 and row 286 colour 1.
        int index = static_cast<int>(std::floor((260 - (y - 27)) * 0.05)) + 1;
        for (int x = 635; x <= 638; ++x) canvas.setPixel(x, y, kPlotPalette[index]);
    }

    // Time traces and waterfall frame
    canvas.fillRect(5, 300, 364, 368, kPlotWhite);
    canvas.drawDoubleRect(5, 364, 300, 368, kPlotBlue);
    canvas.drawLine(5, 334, 364, 334, kPlotBlue);
    text(canvas, 5, 292, "SD1x");
    canvas.fillRect(5, 380, 364, 448, kPlotWhite);
    canvas.drawDoubleRect(5, 364, 380, 448, kPlotBlue);
    canvas.drawLine(5, 414, 364, 414, kPlotBlue);
    text(canvas, 5, 372, "SD2x");
    canvas.drawDoubleRect(374, 634, 300, 448, kPlotBlue);

    text(canvas, 1, 450, kKeyHelp1);
    text(canvas, 1, 465, kKeyHelp2);
}

void plotSample(SpectrumState& state, PlotContext& context, int sampleNumber, std::int32_t first,
                std::int32_t second, bool& saveRequest) {
    // Round the words to 8 bits: -128 to 128.
    int i8 = ((first >> 23) + 1) >> 1;
    int q8 = ((second >> 23) + 1) >> 1;
    if (context.drawClassic) {
        Canvas& canvas = context.canvas;
        // The scatter is centred at (135, 157) with Q upwards; the range -128..128 reaches columns
        // 7 to 263, inside the panel.
        canvas.setPixel(135 + i8, 157 - q8, kPlotGrey);
        int x = static_cast<int>(std::floor(sampleNumber * kTimeScale)) + 7;
        // Each time trace shows its word at a quarter scale, rounded, around rows 334 and 414: at
        // most 32 pixels either way.
        canvas.setPixel(x, static_cast<int>(std::floor(334 - i8 / 4.0 + 0.5)), kPlotDarkBlue);
        canvas.setPixel(x, static_cast<int>(std::floor(414 - q8 / 4.0 + 0.5)), kPlotDarkBlue);
    }

    // An index outside the buffer restarts the block at 0 instead of writing past the array.
    if (state.fillIndex < 0 || state.fillIndex >= kSpectrumLength) state.fillIndex = 0;
    // Scaling by 2^-31 maps the 32-bit word to [-1, 1), the full scale 1 that the powers are
    // measured against.
    state.buffer[state.fillIndex] = {std::ldexp(static_cast<double>(first), -31),
                                     std::ldexp(static_cast<double>(second), -31)};
    ++state.fillIndex;
    // The block is processed inside the 256th sample's call; both computeSpectrum and the
    // dropped-block path put fillIndex back to 0.
    if (state.fillIndex == kSpectrumLength) processSpectrumBlock(state, context, saveRequest);
}

void computeSpectrum(SpectrumState& state) {
    // The transform is made on the first block only and then shared by every copy of the state.
    if (!state.transform) state.transform = std::make_shared<SpectrumTransform>();
    state.fillIndex = 0;
    // power feeds the picture's traces; measuredPower comes from the same buffer under the
    // measurement window and feeds the readout.
    std::array<double, kSpectrumLength> power;
    state.transform->powerSpectrum(state.buffer, power);
    state.transform->measuredPowerSpectrum(state.buffer, state.measuredPower);
    // A restarted average counts this block as its first.
    state.averagedBlocks = state.resetAverage ? 1 : state.averagedBlocks + 1;
    ++state.blocksComputed;
    for (int k = 0; k < kSpectrumLength; ++k) {
        double p = power[k];
        state.currentPower[k] = p;
        // Exponential average with weight 1/32: new = p/32 + 31/32 of the old value; on a restart
        // it is just this block's power.
        state.averagePower[k] = state.resetAverage ? p
                                                   : kAverageWeight * p + (1.0 - kAverageWeight) *
                                                                              state.averagePower[k];
        // The offset keeps log10 finite: a zero bin gives about -127 dB instead of minus infinity.
        state.currentDb[k] = 10.0 * std::log10(p + kDbFloorOffset);
        state.averageDb[k] = 10.0 * std::log10(state.averagePower[k] + kDbFloorOffset);
        const double measured = state.measuredPower[k];
        state.measuredAveragePower[k] =
            state.resetAverage
                ? measured
                : kAverageWeight * measured + (1.0 - kAverageWeight) * state.measuredAveragePower[k];
        // Peak hold keeps the larger power; the negated test also replaces a held NaN.
        if (!(state.measuredPeakPower[k] >= measured)) state.measuredPeakPower[k] = measured;
        if (!(state.peakPower[k] >= p)) state.peakPower[k] = p;
    }
    // Cleared only after the loop, so every bin of this block starts the average.
    state.resetAverage = false;
    // peakDb is held from the dB trace on its own, so after a reset it starts from -127.5 or -128
    // dB rather than from peakPower.
    for (int k = 0; k < kSpectrumLength; ++k)
        if (!(state.peakDb[k] >= state.currentDb[k])) state.peakDb[k] = state.currentDb[k];
}

void drawSpectrumTraces(const SpectrumState& state, Canvas& canvas) {
    // Each column is erased just before it is drawn, and nothing is drawn
    // into a column ahead of its erasing: erasing all columns first (376 up to
    // 631, one fill in raster order) gives the same picture, faster.
    canvas.fillRect(376, kSpectrumTop, 632, kSpectrumBottom, kPlotWhite);
    // Negative offsets (bins 129..255) left of the centre; bin 128 only
    // starts the first segment.
    for (int k = 129; k <= 255; ++k) drawTraceColumn(state, canvas, k + 248, k, k - 1, 376);

    // Column 504 is drawn by neither loop: the centre line goes back on, then the segment from
    // column 503 joins bin 255 to bin 0.
    canvas.drawLine(kCentreColumn, 27, kCentreColumn, 286, kPlotBlue);
    if (state.showPeak)
        canvas.drawLine(503, spectrumRow(state.peakDb[255]), 504, spectrumRow(state.peakDb[0]),
                        kPlotBlue);
    if (state.showAverage)
        canvas.drawLine(503, spectrumRow(state.averageDb[255]), 504,
                        spectrumRow(state.averageDb[0]), kPlotDarkGreen);
    if (state.showCurrent)
        canvas.drawLine(503, spectrumRow(state.currentDb[255]), 504,
                        spectrumRow(state.currentDb[0]), kPlotGrey);

    // Positive offsets; bin 127 is the band edge and is not drawn.
    for (int k = 1; k <= 126; ++k)
        drawTraceColumn(state, canvas, k + kCentreColumn, k, k - 1, kCentreColumn);

    for (int x : {633, 634}) canvas.drawLine(x, 27, x, 286, kPlotBlue);
    // The response is drawn last so that it lies over every trace.
    if (state.showResponse) drawResponseOverlay(state, canvas);
}

void drawResponseOverlay(const SpectrumState& state, Canvas& canvas) {
    // The columns of the traces: bins 129..255 left of the centre, then 0..126.
    auto column = [](int k) { return k >= 128 ? k + 248 : k + kCentreColumn; };
    auto row = [&](int k) {
        // Clipped to the panel so that a deep stopband runs along its floor.
        return std::clamp(spectrumRow(state.responseDb[k]), kSpectrumTop, kSpectrumBottom);
    };
    // Starting at 129, the 253 steps visit 130..255 and then 0..126 ((130 + 252) % 256 = 126),
    // skipping bins 127 and 128 as the traces do; the step from 255 to 0 crosses the centre line.
    int previous = 129;
    for (int step = 0; step < 253; ++step) {
        const int k = (130 + step) % kSpectrumLength;
        canvas.drawLine(column(previous), row(previous), column(k), row(k), kPlotResponse);
        previous = k;
    }
}

void drawWaterfallLine(SpectrumState& state, Canvas& canvas) {
    // waterfallRow starts at -1, so the first line is row 0; after row 145 it wraps to 0. Rows map
    // to y 302..447, inside the frame at 300..448.
    int row = state.waterfallRow + 1;
    if (row < 0 || row >= kWaterfallRows) row = 0;
    state.waterfallRow = row;
    int y = 302 + row;
    // Unlike the traces, the waterfall also draws bins 127 and 128, at columns 631 and 376.
    for (int m = 128; m <= 255; ++m)
        canvas.setPixel(376 + (m - 128), y, levelColour(state.currentDb[m]));
    for (int m = 0; m <= 127; ++m) canvas.setPixel(504 + m, y, levelColour(state.currentDb[m]));
    // Two marker rows below the newest line show where the picture wraps.
    for (int ahead = 1; ahead <= 2; ++ahead) {
        // Marker rows wrap as well: after row 145 both markers land on row 0.
        int markerRow = row + ahead >= kWaterfallRows ? 0 : row + ahead;
        canvas.drawLine(376, 302 + markerRow, 632, 302 + markerRow, kPlotMarker);
    }
}

bool writeOutputDat(const SpectrumState& state, const std::filesystem::path& file) {
    AtomicTextFile out(file);
    if (!out.open()) return false;
    for (const auto& sample : state.buffer)
        std::fprintf(out.stream(), "%lg %lg\n", sample.real(), sample.imag());
    return out.commit();
}

bool writeSpectrumDat(const SpectrumState& state, const std::filesystem::path& file) {
    AtomicTextFile out(file);
    if (!out.open()) return false;
    std::fprintf(out.stream(), "Current     Peak         Average\n");
    // Lines follow bin order 0..255, not the left-to-right order of the picture.
    for (int k = 0; k < kSpectrumLength; ++k)
        std::fprintf(out.stream(), "%+-10.8lg   %+-10.8lg   %+-10.8lg\n", state.currentDb[k],
                     state.peakDb[k], state.averageDb[k]);
    return out.commit();
}

void processSpectrumBlock(SpectrumState& state, PlotContext& context, bool& saveRequest) {
    // output.dat is written before computeSpectrum, so a failed write leaves the block out of the
    // average and peak hold.
    if (saveRequest && !writeOutputDat(state, inDirectory(context, "output.dat"))) {
        // The block is dropped; the request stays for the next one.
        state.fillIndex = 0;
        reportFileError(context.console);
        return;
    }
    // spectrum.dat has to follow this, since it holds this block's dB values.
    computeSpectrum(state);
    if (context.drawClassic) drawSpectrumTraces(state, context.canvas);
    if (saveRequest) {
        if (writeSpectrumDat(state, inDirectory(context, "spectrum.dat"))) {
            saveRequest = false;
            // Recording the block number marks output.dat and spectrum.dat as this block's; a
            // failed spectrum.dat leaves saveRequest set, so the next block writes both files
            // again.
            state.savedBlock = state.blocksComputed;
        } else {
            reportFileError(context.console);
        }
    }
    if (context.drawClassic) drawWaterfallLine(state, context.canvas);
}

SpectrumState::SpectrumState() {
    // The arrays are first zeroed by their initialisers; resetSpectrum then sets the first-run
    // levels.
    resetSpectrum(*this);
}

void resetSpectrum(SpectrumState& state) {
    // Buffer, fill index, waterfall row, block counts, current trace, response and transform are
    // left as they are, so a new run keeps collecting where it was.
    state.showPeak = false;
    state.showAverage = false;
    state.showCurrent = true;
    state.resetAverage = true;
    // -127.5 dB draws on row 281, near the panel's floor.
    state.peakDb.fill(-127.5);
    state.peakPower.fill(0.0);
    state.averageDb.fill(-127.5);
    state.averagePower.fill(0.0);
    state.measuredPeakPower.fill(0.0);
    state.measuredAveragePower.fill(0.0);
    state.averagedBlocks = 0;
}

void resetPeakHold(SpectrumState& state) {
    // -128 dB draws on row 282; trace switches and the average are untouched.
    state.peakDb.fill(-128.0);
    state.peakPower.fill(0.0);
    state.measuredPeakPower.fill(0.0);
}

}  // namespace qrx
