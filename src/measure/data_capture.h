// The DATA CAPTURE menu: captures output samples to data.imp, sweeps all
// channel NCOs while measuring channel 3's output level into sweep.imp, and
// edits the capture settings (bits per sample, polyphase mode).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_access.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "config/sweep_settings.h"
#include "ui/console.h"

namespace qrx {

// Where the menu's files go (the current directory when empty), and the
// board and console it works with. Waits use the board's clock so that a
// simulated board sees the time pass. The set's name and channels, when
// given, go into the files' headers (with the outputs' sample rates), and
// the sweep's picture shows the channels' predicted response.
struct CaptureContext {
    Console& console;
    BoardAccess& board;
    std::filesystem::path directory;
    // Samples per second of an output, asked when a capture waits for its
    // samples (how long to wait); none or 0 when not known.
    std::function<double()> outputRate = {};
    std::string setName = {};
    const std::array<ChannelConfig, kChannelCount>* channels = nullptr;
    // What the last capture wrote, for the menus' status rows; empty until then.
    std::string lastResult = {};
};

// Runs the menu until 0 is entered. sweep receives its start values on the
// first call and keeps them afterwards.
void dataCaptureMenu(CaptureContext& context, std::int16_t port, std::int16_t select,
                     CommonConfig& common, const CommonLimits& lower, const CommonLimits& upper,
                     std::optional<SweepSettings>& sweep);

// What one capture asks for; the menu reads it from the operator.
struct CaptureRequest {
    bool writeInputRegister = false;  // item 1: write 0xF807 first
    std::uint16_t upInputWord = 0;
    std::int32_t totalSamples = 0;  // T
    std::int16_t outputCount = 1;   // K, 1..4 = D, DC, DCB, DCBA
    // Where captureToFile writes; data.imp in the context's directory when empty.
    std::filesystem::path file = {};
};

// What a capture read from the board: data.imp's header lines, and the I, Q
// words of each sample in file order (D first within a group).
struct CapturedSamples {
    std::vector<std::string> header;
    int outputs = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> words;
};

// Board register 3 for a capture of T samples from K outputs: bits 19..16 of
// T - 1 (and whatever its sign extends into), bytes per sample, the outputs.
std::uint32_t captureWord(std::int32_t totalSamples, int outputCount, int bytesPerSample);
// Output enable bits 13..10 for K = 1..4 outputs (D first).
std::uint32_t captureOutputBits(int outputCount);

// Steps 4 to 14 of a capture: board set-up (armed from a known state), sync
// wait, a wait for the capture to fill, the samples read. Returns 0 when
// every sample asked for (as far as the board holds them) was read.
int captureSamples(CaptureContext& context, std::int16_t port, std::int16_t select,
                   const CommonConfig& common, const CaptureRequest& request,
                   CapturedSamples& samples);

// data.imp's text of the samples, written atomically; false when the file
// cannot be written.
bool writeCapturedSamples(const CapturedSamples& samples, const std::filesystem::path& file);

// The capture, then data.imp (or the request's file). Returns 0 when the
// file was written; a capture that did not fill writes no file.
int captureToFile(CaptureContext& context, std::int16_t port, std::int16_t select,
                  const CommonConfig& common, const CaptureRequest& request);

struct SweepPoint {
    double frequency;  // Hz
    double levelDb;    // output D's level
};

struct SweepPoints {
    std::vector<SweepPoint> points;
    bool stopped = false;  // a key ended it before the stop frequency
};

// The sweep's board work: chip set-up, one point per step until the stop
// frequency, a key (left unread) or a board error. Returns 0 when the
// board reported no error.
int sweepLevels(CaptureContext& context, std::int16_t port, std::int16_t select,
                const CommonConfig& common, const SweepSettings& settings, SweepPoints& swept);

// sweep.imp's text of the points at `file` (atomically), then its picture
// beside it (.png). Returns 0 when the file was written.
int writeSweepFiles(CaptureContext& context, const CommonConfig& common,
                    const SweepSettings& settings, const SweepPoints& swept,
                    const std::filesystem::path& file);

// The sweep after its prompts: chip set-up, one sweep.imp line per step until
// the stop frequency or a key (left unread), then sweep.png beside it with
// the predicted response of channel 3 and a line naming it. Returns 0 when
// sweep.imp was written (a picture that cannot be drawn is reported and
// changes nothing else).
int runFrequencySweep(CaptureContext& context, std::int16_t port, std::int16_t select,
                      const CommonConfig& common, const SweepSettings& settings);

// The sweep item: prompts, then runFrequencySweep, then a message that the
// board must be programmed again (the sweep leaves every channel set up for
// itself, so a capture would find no sync).
void frequencySweep(CaptureContext& context, std::int16_t port, std::int16_t select,
                    const CommonConfig& common, SweepSettings& settings);

// NCO word of frequency f at the sample rate: round(f / rate * 2^32), low 32
// bits; 0 when the ratio is not a finite number.
std::uint32_t sweepNcoWord(double frequency, double sampleRate);

// Level of a magnitude word in dB.
double sweepLevelDb(std::uint32_t magnitude);

}  // namespace qrx
