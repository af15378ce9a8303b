// The Run and Display picture: frame, header, per-sample plotting and the
// spectrum of each full block with its traces, waterfall and save files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "measure/power_state.h"
#include "ui/canvas.h"
#include "ui/console.h"

namespace qrx {

// Where a frame is drawn and where a save request writes output.dat and
// spectrum.dat (the current directory when empty). The console is only used
// when a save file cannot be written.
struct PlotContext {
    Canvas& canvas;
    Console& console;
    std::filesystem::path directory;
    // False while the analyser view is shown: samples are collected and
    // blocks computed and saved, but nothing of the classic picture drawn.
    bool drawClassic = true;
};

struct PlotHeaderFigures {
    double agcGainDb = 0;
    std::string outputLabel;
    double ncoFrequency = 0;  // Hz; the header shows its negative as the centre
    double span = 0;
    double binNbw = 0;
    bool showPeak = false;
    bool showAverage = false;
    bool showCurrent = true;
    bool agcFlag = false;
};

struct PlotText {
    int x;
    int y;
    std::string text;
};

// The header strip and switch label texts in drawing order.
std::vector<PlotText> plotHeaderTexts(const PlotHeaderFigures& figures);

// Pixel row of a level on the spectrum scale (2 pixels per dB, -130 dB at 286).
int spectrumRow(double db);
// Pixel column of a bin: bin 0 on the centre line 504, bins 1..126 to its
// right, 129..255 to its left; the band ends 127 and 128 at 631 and 376.
int spectrumColumn(int bin);

void drawPlotHeader(Canvas& canvas, const PlotHeaderFigures& figures);
// Everything that stays from frame to frame.
void drawPlotFrame(Canvas& canvas);

// Plots sample number 1..256 of a frame (left-justified signed SD1 and SD2
// words) and collects it; a full block is processed at once.
void plotSample(SpectrumState& state, PlotContext& context, int sampleNumber, std::int32_t first,
                std::int32_t second, bool& saveRequest);

// Spectrum of a full buffer: save files when asked (the request is cleared
// once both are written), traces and the next waterfall line.
void processSpectrumBlock(SpectrumState& state, PlotContext& context, bool& saveRequest);

// The numbers only: window, transform, average, current and peak dB; the
// fill index goes back to 0.
void computeSpectrum(SpectrumState& state);

// The traces of the last computed spectrum, column by column.
void drawSpectrumTraces(const SpectrumState& state, Canvas& canvas);
// The predicted response over the spectrum panel (drawSpectrumTraces draws
// it while it is shown).
void drawResponseOverlay(const SpectrumState& state, Canvas& canvas);
// Advances the waterfall row and draws the current spectrum on it.
void drawWaterfallLine(SpectrumState& state, Canvas& canvas);

// "Could not open file.  Press a key." on the console, then a key.
void reportFileError(Console& console);

// output.dat and spectrum.dat of the collected block and last spectrum.
bool writeOutputDat(const SpectrumState& state, const std::filesystem::path& file);
bool writeSpectrumDat(const SpectrumState& state, const std::filesystem::path& file);

}  // namespace qrx
