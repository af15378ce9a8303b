// Run and Display: the board as a small receiver display. Captures blocks of
// 256 output samples frame by frame, hands them to the spectrum display, and
// retunes, switches and saves on keys from the console or the plot window.
#pragma once

#include <array>
#include <string>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "board/board_access.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "measure/measurement_readout.h"
#include "measure/run_display_state.h"
#include "ui/console.h"
#include "ui/plot_surface.h"

namespace qrx {

struct RunDisplayDevices {
    Console& console;
    BoardAccess& board;
    PlotSurface& plot;
    // Where a save request writes output.dat and spectrum.dat (current
    // directory when empty).
    std::filesystem::path directory;
    // A run without an operator (a command, a remote client) sets both: the
    // first is called before each frame's capture, to pick the output, ask
    // for a save or end the run; the second gets each measured frame's
    // figures, which then stay off the console.
    std::function<void(RunDisplayState&)> beforeFrame = {};
    std::function<void(const ReadoutFigures&)> frameMeasured = {};
};

// The configuration Run and Display works from.
struct RunDisplayConfig {
    const CommonConfig& common;
    const std::array<ChannelConfig, kChannelCount>& channels;
    // Register values last programmed; all zero means none were, and
    // register 19 is then computed from the configuration.
    const std::array<std::uint32_t, 170>& registerImage;
    // The set (a path without extension) whose relative coefficient and
    // program names the predicted response looks for beside it first; empty:
    // in the start-up folder only.
    std::string setBase = {};
};

// Runs until key 9, the board error latch or a failed board access; hides
// the plot window on every way out. Returns the next state code, 100.
int runAndDisplay(RunDisplayState& state, const RunDisplayConfig& config,
                  RunDisplayDevices& devices);

// Takes at most one key, from the console first, else from the plot
// window's key slot, and updates the state.
void handlePlotKey(RunDisplayState& state, Console& console, PlotSurface& plot);
// What handlePlotKey does with the key it took (only its low 8 bits count).
void applyPlotKey(RunDisplayState& state, int key);

// Samples per second at the output of a channel: the sample rate of the
// front end that feeds it over the composite decimation.
double channelOutputRate(Console& console, int channel, const CommonConfig& common,
                         const std::array<ChannelConfig, kChannelCount>& channels);
// "Output A" ... by polyphase mode and selected output.
const char* outputLabel(int polyphaseMode, int selectedOutput);
// Capture enable bits 13..10 by polyphase mode and selected output.
std::uint32_t runCaptureOutputBits(int polyphaseMode, int selectedOutput);
// Span factor: the number of outputs interleaved into one spectrum.
int polyphaseFactor(int polyphaseMode);
// The NCO word a cursor key adds or subtracts: the nearest to the step in
// Hz at the NCO's sample rate (0 for a rate that is not positive).
std::uint32_t ncoStepWord(double stepHz, double sampleRate);
// The step in Hz that word makes.
double ncoStepHz(std::uint32_t word, double sampleRate);
// AGC gain in dB of a gain snapshot word (mantissa bits 10..0, exponent 14..11).
double agcGainDb(std::uint16_t snapshot);

}  // namespace qrx
