/*
 * Sweeps the chip's channel NCOs from a start to a stop frequency, reads a magnitude word at each
 * step and turns it into a dB level, then writes the points to sweep.imp under a header and plots
 * them to a PNG beside it. frequencySweep prompts for the settings and calls runFrequencySweep.
 * That opens the data file before sweepLevels touches the board, so a folder that takes no file is
 * reported first. finishSweepFiles writes and commits the data, then draws the picture.
 * writeSweepFiles is the same ending for callers that already hold the points. The sweep leaves
 * the channels set up for itself, so the board must be programmed again afterwards.
 */
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "board/progress_line.h"
#include "measure/capture_header.h"
#include "measure/data_capture.h"
#include "measure/sweep_picture.h"
#include "ui/prompts.h"

namespace qrx {

namespace {

// 1 / (1.64676 * 2^28): the magnitude word of a full-scale output.
constexpr double kMagnitudeScale = 2.2621938220881696e-09;
// Added to the scaled magnitude so a zero magnitude word gives 20 * log10(1e-8) = -160 dB rather
// than minus infinity.
constexpr double kLevelFloor = 1e-08;
// Board register that both 16-bit halves of the magnitude word are read from, high half first, in
// successive reads.
constexpr int kMagnitudeRegister = 0x12;
// Sleeps take a signed 16-bit count; longer dwells are made of such pieces.
constexpr int kLongestSleepMs = 32767;

// Sleeps the whole count in pieces no larger than kLongestSleepMs: 70000 ms becomes 32767 + 32767
// + 4466. Zero or a negative count sleeps nothing.
void sleepFor(Clock& clock, long milliseconds) {
    while (milliseconds > 0) {
        int piece =
            milliseconds > kLongestSleepMs ? kLongestSleepMs : static_cast<int>(milliseconds);
        clock.sleepMs(piece);
        milliseconds -= piece;
    }
}

// Shows the label with the field's current value on the row, then reads a new value on the next
// row, kept within 0 to 1e9.
void promptSetting(Console& console, int row, const char* label, double& field) {
    console.printAt(5, row, label, field);
    console.moveCursor(5, row + 1);
    promptReal(console, field, 0.0, 1e9);
}

// Steps of a sweep for the progress line; none when it cannot be told.
std::optional<long> sweepSteps(const SweepSettings& s) {
    // A step that is not positive, or a stop below the start, gives no count; the negated
    // comparisons make NaN values fail these tests too.
    if (!(s.stepSize > 0) || !(s.stopFrequency >= s.startFrequency)) return std::nullopt;
    // Counts the points the loop visits: start 1000, stop 2000 and step 250 give floor(4) + 1 = 5.
    double steps = std::floor((s.stopFrequency - s.startFrequency) / s.stepSize) + 1;
    // Infinite counts, and counts of 1e9 or more, get no count, which keeps the cast to long in
    // range.
    if (!(steps < 1e9)) return std::nullopt;
    return static_cast<long>(steps);
}

// What sweep.imp's header says: what was swept and measured (the range
// actually swept, and that it was stopped when it was), the set, the date,
// the rate the NCO words are worked out for, the magnitude's width.
std::vector<std::string> sweepHeader(const CaptureContext& context, const SweepSettings& s,
                                     const SweepPoints& swept) {
    // snprintf truncates the text at 240 characters rather than writing past the buffer.
    char what[240];
    // After an early stop, the last frequency actually taken is quoted as the end of the range,
    // and the stop setting is named separately.
    if (swept.stopped && !swept.points.empty()) {
        std::snprintf(what, sizeof what,
                      "frequency sweep: level of output D in dB, %.10g Hz to %.10g Hz in steps of "
                      "%.10g Hz, stopped before %.10g Hz",
                      s.startFrequency, swept.points.back().frequency, s.stepSize,
                      s.stopFrequency);
    } else {
        std::snprintf(what, sizeof what,
                      "frequency sweep: level of output D in dB, %.10g Hz to %.10g Hz in steps of "
                      "%.10g Hz",
                      s.startFrequency, s.stopFrequency, s.stepSize);
    }
    std::vector<std::string> lines = {what};
    // The set line appears only for a named set.
    if (!context.setName.empty()) lines.push_back("set: " + context.setName);
    lines.push_back(captureDateLine(static_cast<std::time_t>(context.board.clock().secondsSinceEpoch())));
    char rate[64];
    std::snprintf(rate, sizeof rate, "sample rate: %.10g Hz", s.sampleRate);
    lines.push_back(rate);
    lines.push_back("bits per sample: 32 (magnitude word)");
    return lines;
}

void reportDataFileError(Console& console) {
    console.print("COULD NOT OPEN DATA FILE \n");
    console.print("PRESS A KEY\n");
    console.readKey();
}

// sweep.imp's lines into the opened file, then sweep.png beside it.
int finishSweepFiles(CaptureContext& context, const CommonConfig& common,
                     const SweepSettings& settings, const SweepPoints& swept,
                     AtomicTextFile& file, const std::filesystem::path& sweepPath) {
    Console& console = context.console;
    std::FILE* out = file.stream();
    writeCaptureHeader(out, sweepHeader(context, settings, swept));
    for (const SweepPoint& p : swept.points)
        std::fprintf(out, "%12.10lg %12.10lg\n", p.frequency, p.levelDb);
    // If the commit fails, no picture is drawn and 1 is returned.
    if (!file.commit()) {
        reportDataFileError(console);
        return 1;
    }
    // Only the extension changes, so the picture lands beside the data file.
    const std::filesystem::path picture =
        std::filesystem::path(sweepPath).replace_extension(".png");
    std::string error;
    // Only an early stop with at least one point gives the picture a last frequency to mark.
    const std::optional<double> stoppedAfter =
        swept.stopped && !swept.points.empty()
            ? std::optional<double>(swept.points.back().frequency)
            : std::nullopt;
    if (writeSweepPicture(sweepPath, picture, common, context.setName, context.channels, settings, stoppedAfter,
                          error)) {
        if (stoppedAfter)
            console.print("Sweep stopped after %.10g Hz; plotted in %s \n", *stoppedAfter,
                          picture.string().c_str());
        else
            console.print("Sweep plotted in %s \n", picture.string().c_str());
    } else {
        console.print("No sweep picture: %s \n", error.c_str());
    }
    // A picture that could not be drawn is reported but returns 0, because the data file is
    // already committed.
    return 0;
}

}  // namespace

// Phase word for a 32-bit NCO: frequency over sample rate times 2^32, rounded to nearest, then
// reduced modulo 2^32 so negative frequencies wrap. 1 MHz at 10 MHz gives 429496730, and -1 MHz
// gives 3865470566. A NaN or infinite result, as from a zero sample rate, gives 0.
std::uint32_t sweepNcoWord(double frequency, double sampleRate) {
    double word = std::floor(frequency / sampleRate * 4294967296.0 + 0.5);
    if (!std::isfinite(word)) return 0;
    double low = std::fmod(word, 4294967296.0);
    if (low < 0) low += 4294967296.0;
    return static_cast<std::uint32_t>(low);
}

// kMagnitudeScale maps the magnitude word of a full-scale output to 1, i.e. 0 dB; half that word
// gives about -6.02 dB.
double sweepLevelDb(std::uint32_t magnitude) {
    return 20.0 * std::log10(magnitude * kMagnitudeScale + kLevelFloor);
}

int sweepLevels(CaptureContext& context, std::int16_t port, std::int16_t select,
                const CommonConfig& common, const SweepSettings& settings,
                SweepPoints& swept) {
    BoardAccess& board = context.board;
    Console& console = context.console;
    // With targetDevice 1, two more monitor table registers are written and an extra read whose
    // value is dropped precedes each magnitude half.
    const bool qrv = common.targetDevice == 1;
    // Clears the points and the stopped flag, so a failed or empty sweep never hands back the
    // caller's old points.
    swept = SweepPoints{};
    // An error of an earlier command in the same menu visit is not this sweep's.
    const bool latchedBefore = board.boardErrorLatch();
    // Only a latch that comes on during this sweep counts as its failure.
    const auto failed = [&] { return !latchedBefore && board.boardErrorLatch(); };

    // All channels: uP input, gated, fixed point; magnitude monitor table;
    // AGC at unity gain.
    board.writeChipRegister(port, select, 0xF807, settings.upInputWord);
    board.writeChipRegister(port, select, 0xF000, 0x9100);
    board.writeChipRegister(port, select, 0xF820, 0x1C);
    if (qrv) {
        board.writeChipRegister(port, select, 0xF821, 0x1C);
        board.writeChipRegister(port, select, 0xF822, 0x1D);
        board.writeChipRegister(port, select, 0xF823, 0x1D);
    } else {
        board.writeChipRegister(port, select, 0xF821, 0x1D);
    }
    board.writeChipRegister(port, select, 0xF011, 0);
    board.writeChipRegister(port, select, 0xF010, 0);

    // Dwell in whole milliseconds, capped at 1e9 before the cast so it fits a long; a value below
    // 1 sleeps nothing.
    const long dwell = settings.dwellTimeMs >= 1e9
                           ? 1000000000L
                           : static_cast<long>(std::floor(settings.dwellTimeMs));
    std::optional<ProgressLine> progress;
    std::optional<long> steps = sweepSteps(settings);
    // A single-point sweep, or one whose count cannot be told, shows no progress line.
    if (steps && *steps > 1) progress.emplace(console, "Sweeping", *steps);
    long done = 0;
    // Each point's frequency is the start plus the steps added so far; a start above the stop
    // takes no point.
    for (double f = settings.startFrequency; f <= settings.stopFrequency;) {
        board.writeChipRegister(port, select, 0xF005, sweepNcoWord(f, settings.sampleRate));
        board.writeChipRegister(port, select, 0xF006, 0);
        board.writeChipRegister(port, select, 0xF000, 0x9000);
        sleepFor(board.clock(), dwell);
        board.writeChipRegister(port, select, 0xF000, 0x9800);
        sleepFor(board.clock(), 1);

        std::uint32_t high;
        std::uint32_t low;
        // On targetDevice 1, each kept half is preceded by a read whose value is dropped.
        if (qrv) {
            board.readBoardRegister(port, select, kMagnitudeRegister);
            high = board.readBoardRegister(port, select, kMagnitudeRegister);
            board.readBoardRegister(port, select, kMagnitudeRegister);
            low = board.readBoardRegister(port, select, kMagnitudeRegister);
        } else {
            high = board.readBoardRegister(port, select, kMagnitudeRegister);
            low = board.readBoardRegister(port, select, kMagnitudeRegister);
        }
        // The halves form one 32-bit word: high 0x0001 and low 0x0002 give 65538.
        swept.points.push_back({f, sweepLevelDb(high * 65536u + low)});

        f += settings.stepSize;
        if (progress) progress->update(++done);
        // The key ends the sweep but stays for the next console read.
        if (console.abortKeyAvailable()) {
            // stopped is set only when frequencies were still left; a key after the last point
            // leaves it false, so the header and picture treat the sweep as complete.
            swept.stopped = f <= settings.stopFrequency;
            break;
        }
        // A board that stopped answering makes every later step an error too.
        if (failed()) break;
    }
    if (progress) progress->finish();
    // Returns 1 when the latch came on during the sweep; the points taken so far stay in swept
    // either way.
    return failed() ? 1 : 0;
}

int writeSweepFiles(CaptureContext& context, const CommonConfig& common,
                    const SweepSettings& settings, const SweepPoints& swept,
                    const std::filesystem::path& file) {
    // Opened before anything is written, so a file that cannot be created is reported and the old
    // one is left in place.
    AtomicTextFile out(file);
    if (!out.open()) {
        reportDataFileError(context.console);
        return 1;
    }
    return finishSweepFiles(context, common, settings, swept, out, file);
}

int runFrequencySweep(CaptureContext& context, std::int16_t port, std::int16_t select,
                      const CommonConfig& common, const SweepSettings& settings) {
    // With no directory, sweep.imp goes in the working directory.
    const std::filesystem::path sweepPath = context.directory.empty()
                                                ? std::filesystem::path("sweep.imp")
                                                : context.directory / "sweep.imp";
    // Opened first: a folder that takes no file is told before the sweep.
    AtomicTextFile file(sweepPath);
    if (!file.open()) {
        reportDataFileError(context.console);
        return 1;
    }
    SweepPoints swept;
    sweepLevels(context, port, select, common, settings, swept);
    return finishSweepFiles(context, common, settings, swept, file, sweepPath);
}

void frequencySweep(CaptureContext& context, std::int16_t port, std::int16_t select,
                    const CommonConfig& common, SweepSettings& settings) {
    Console& console = context.console;
    console.printAt(5, 3, "All channel NCOs will be swept.  Magnitude measurements will be made");
    console.printAt(5, 4, "on channel 3's output.");
    console.printAt(5, 6, "uP Input Word (0x8000 to 0x7FFF):  0x%04hX",
                    static_cast<unsigned short>(settings.upInputWord));
    console.moveCursor(5, 7);
    promptHexWord(console, settings.upInputWord, 0, 0xFFFF);
    promptSetting(console, 9, "Sample Rate:  %g", settings.sampleRate);
    promptSetting(console, 12, "Start Frequency:  %g Hz", settings.startFrequency);
    promptSetting(console, 15, "Stop Frequency:  %g Hz", settings.stopFrequency);
    promptSetting(console, 18, "Frequency Step Size:  %g Hz", settings.stepSize);
    promptSetting(console, 21, "Dwell Time Per Step (msec):  %g", settings.dwellTimeMs);
    // The values entered above stay in the caller's settings, since settings is passed by
    // reference.
    runFrequencySweep(context, port, select, common, settings);
    // The key that ended the sweep must not also close this message.
    console.discardPendingInput();
    console.messageBox("Frequency Sweep",
                       "The sweep left every channel set up for itself. Program the board again "
                       "(Program Eval Board) before the next capture or Run and Display.",
                       MessageIcon::Information);
}

}  // namespace qrx
