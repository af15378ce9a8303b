/*
 * Runs the DATA CAPTURE menu and the captures it starts. askCapture reads a request from the
 * operator. captureSamples then programs board registers 2, 3 and 1, waits for sync and for the
 * sample memory to fill, and reads each sample group into a CapturedSamples. writeCapturedSamples
 * turns those samples into data.imp's header and I/Q lines. captureToFile chains these steps and
 * leaves a summary in the context's lastResult, which the menu shows once on its status row.
 */
#include "measure/data_capture.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "board/progress_line.h"
#include "measure/capture_header.h"
#include "measure/capture_wait.h"
#include "measure/run_display.h"
#include "ui/prompts.h"
#include "ui/screen_furniture.h"

namespace qrx {

namespace {

constexpr const char* kMenuItems[] = {
    " (1)  Write Value to Input Reg and Capture Data",
    " (2)  Capture Data",
    " (3)  Channel D Frequency Sweep",
};

// Indexed by common.polyphaseMode; only 0..6 have text.
constexpr const char* kPolyphaseModes[] = {
    "non-polyphase",
    "channels 3 & 2 on outputs D & C",
    "channels 3, 2 & 1 on outputs D, C & B",
    "channels 3, 2, 1 & 0 on outputs D, C, B & A",
    "channels 3 & 2 mux'd on output D",
    "channels 3, 2 & 1 mux'd on output D",
    "channels 3, 2, 1 & 0 mux'd on output D",
};

// Indexed by outputCount - 1, so callers keep outputCount within 1..4.
constexpr const char* kCaptureModes[] = {
    "channel D, ",
    "channels D and C, ",
    "channels D, C and B, ",
    "channels D, C, B and A, ",
};

// Captures of at least this many sample groups show a progress line.
constexpr long kProgressThreshold = 2000;

const char* polyphaseModeText(int mode) {
    return mode >= 0 && mode <= 6 ? kPolyphaseModes[mode] : "undefined";
}

std::string readAt(Console& console, int column, int row) {
    console.moveCursor(column, row);
    return console.readLine(80);
}

// An empty directory leaves the bare name, which resolves against the current directory.
std::filesystem::path inDirectory(const CaptureContext& context, const char* name) {
    return context.directory.empty() ? std::filesystem::path(name) : context.directory / name;
}

// Waits for a key so the message stays on screen before the menu is redrawn.
void reportDataFileError(Console& console) {
    console.print("COULD NOT OPEN DATA FILE \n");
    console.print("PRESS A KEY\n");
    console.readKey();
}

// What data.imp's header says: the capture mode and bits per sample; the
// set, the date and each captured output's sample rate.
std::vector<std::string> captureHeader(const CaptureContext& context, const CommonConfig& common,
                                       int outputCount, int bytesPerSample) {
    char mode[96];
    std::snprintf(mode, sizeof mode, "capture mode: %s%d bits per sample",
                  kCaptureModes[outputCount - 1], bytesPerSample * 8);
    std::vector<std::string> lines = {mode};
    // The set line is optional, so the list holds two to four lines; writeCaptureHeader pads it to
    // seven.
    if (!context.setName.empty()) lines.push_back("set: " + context.setName);
    lines.push_back(
        captureDateLine(static_cast<std::time_t>(context.board.clock().secondsSinceEpoch())));
    if (context.channels) {
        std::string rates = "sample rate:";
        // D first, as the samples are written.
        for (int n = 0; n < outputCount; ++n) {
            // n = 0 gives output 3, printed as 'A' + 3 = 'D'.
            const int output = 3 - n;
            char rate[64];
            // Only the first entry has no comma: "sample rate: D 1e+06 Hz, C 1e+06 Hz" for two
            // outputs.
            std::snprintf(rate, sizeof rate, "%s %c %.10g Hz", n == 0 ? "" : ",", 'A' + output,
                          channelOutputRate(context.console, output, common, *context.channels));
            rates += rate;
        }
        lines.push_back(rates);
    }
    return lines;
}

void drawMenu(Console& console, const CommonConfig& common, const std::string& statusRow) {
    console.clearScreen();
    drawTitleFrame(console);
    console.printAt(36, 4, "DATA CAPTURE");
    for (int i = 0; i < 3; ++i) console.printAt(14, 6 + i, "%s", kMenuItems[i]);
    console.printAt(14, 9, " (4)  Bits captured per sample (8, 16, 24, or 32): %d",
                    common.captureBytesPerSample * 8);
    console.printAt(14, 10, " (5)  Polyphase mode: %s", polyphaseModeText(common.polyphaseMode));
    console.printAt(14, 11, " (0)  Main Menu");
    // Column 79 at most: writing the last cell would wrap and scroll.
    if (!statusRow.empty())
        console.printAt(1, Console::kRows - 1, "%.79s", statusRow.c_str());
    console.printAt(14, 21, " ENTER SELECTION:    ");
}

// What the capture prompts remember within one visit of the menu: an entry
// that does not convert keeps the previous one.
struct CaptureMemory {
    // Empty until an entry converts; a later entry that does not convert leaves the remembered
    // value in place.
    std::optional<std::int32_t> total;
    std::optional<std::int16_t> outputs;
};

// Steps 1 to 3 of a capture; false when the operator went back to the menu.
bool askCapture(Console& console, bool item1, std::uint16_t& upInputWord, CaptureMemory& memory,
                CaptureRequest& request) {
    if (item1) {
        console.printAt(5, 7, "Enter uP Input Register Data:  ");
        std::string entry = readAt(console, 36, 7);
        // Enter alone returns to the menu. An entry that does not convert keeps the previous word,
        // which lives in the sweep settings and so is shared with the sweep.
        if (entry.empty()) return false;
        if (auto value = scanShort(entry)) upInputWord = static_cast<std::uint16_t>(*value);
    }
    console.printAt(5, 9, "Enter Total Number of Samples to Capture (1 - 87381):  ");
    std::string entry = readAt(console, 60, 9);
    if (entry.empty()) return false;
    if (auto value = scanLong(entry)) memory.total = *value;
    // On a first attempt with no convertible total, nothing is remembered and the prompt returns
    // to the menu.
    if (!memory.total) return false;

    console.printAt(5, 11, "Outputs to Collect 1=D, 2=DC, 3=DCB, 4=DCBA:  ");
    console.printAt(5, 12, " (data are interleaved in the file starting w/ channel D)");
    entry = readAt(console, 51, 11);
    if (entry.empty()) return false;
    if (auto value = scanShort(entry)) memory.outputs = *value;
    if (!memory.outputs) return false;

    request.writeInputRegister = item1;
    request.upInputWord = upInputWord;
    request.totalSamples = *memory.total;
    std::int16_t k = *memory.outputs;
    // Clamped to 1..4: an entry of 7 asks for four outputs, and 0 or a negative count asks for
    // one.
    request.outputCount = k > 4 ? 4 : (k < 1 ? 1 : k);
    return true;
}

void bitsPerSample(Console& console, CommonConfig& common) {
    console.printAt(5, 12, "Enter number of bits to capture per sample (8, 16, 24, or 32):  ");
    auto value = scanSelection(readAt(console, 70, 12));
    if (!value) return;
    // Any other value leaves the setting unchanged; for example, 24 stores 3 bytes.
    switch (*value) {
        case 8:
        case 16:
        case 24:
        case 32:
            common.captureBytesPerSample = static_cast<std::int16_t>(*value / 8);
            break;
        default:
            break;
    }
}

void polyphaseMode(Console& console, CommonConfig& common, const CommonLimits& lower,
                   const CommonLimits& upper) {
    for (int mode = 0; mode <= 6; ++mode)
        console.printAt(14, 6 + mode, " (%d) %s", mode, kPolyphaseModes[mode]);
    console.printAt(10, 20, " Note: Signal Routing must be configured for desired polyphase mode");
    console.moveCursor(14, 14);
    promptShort(console, common.polyphaseMode, lower.polyphaseMode, upper.polyphaseMode);
}

// The groups of T / K that the board really captures: its length field
// has 20 bits and its memory 2^18 words. The others are never captured, so
// they are not read.
long capturedGroups(Console& console, long wanted, std::uint32_t last, int outputs, int bytes) {
    // Only the 20 low bits of T - 1 reach the board. For T = 2^20 + 10 they give 10 samples, so
    // with two outputs fit is 5.
    const long onBoard = static_cast<long>(last & 0xFFFFFu) + 1;
    // Rounds up: 10 samples on three outputs fit 4 groups.
    long fit = (onBoard + outputs - 1) / outputs;
    const long memory = BoardAccess::kCaptureMemoryWords / (static_cast<long>(outputs) * bytes);
    if (fit > memory) fit = memory;
    // With no shortfall the operator sees nothing; otherwise the smaller count is announced and
    // used.
    if (wanted <= fit) return wanted;
    console.print(
        "Only %ld of the %ld sample groups asked for are captured; data.imp holds those.\n", fit,
        wanted);
    return fit;
}

// True once the board has captured every group to be read. Otherwise the
// file is not written: reading on would give words never captured.
bool captureFilled(CaptureContext& context, std::int16_t port, std::int16_t select, int mask,
                   long groups) {
    // With no rate known the wait limit is just the 3000 ms sync allowance.
    const double rate = context.outputRate ? context.outputRate() : 0.0;
    Console& console = context.console;
    const CaptureWaitResult result =
        waitForCaptureComplete(context.board, port, select, captureWaitLimitMs(groups, rate),
                               [&console] { return console.abortKeyAvailable(); });
    // Only a timeout gets the message box. An abort key or a board error ends the capture
    // silently, and no file is written.
    if (result == CaptureWaitResult::TimedOut) reportCaptureNotFilled(console, mask);
    return result == CaptureWaitResult::Complete;
}

}  // namespace

// One bit per output from bit 10 upward, D first: 0x0400 is D alone and 0x3C00 is all four. Any
// count outside 1..3 takes all four.
std::uint32_t captureOutputBits(int outputCount) {
    switch (outputCount) {
        case 1:
            return 0x0400;
        case 2:
            return 0x0C00;
        case 3:
            return 0x1C00;
        default:
            return 0x3C00;
    }
}

std::uint32_t captureWord(std::int32_t totalSamples, int outputCount, int bytesPerSample) {
    // T - 1 with 32-bit wraparound, then shifted with its sign.
    auto last = static_cast<std::int32_t>(static_cast<std::uint32_t>(totalSamples) - 1u);
    // Example: T = 0x30000 gives last = 0x2FFFF and high = 2.
    auto high = static_cast<std::uint32_t>(last >> 16);
    // Bytes 1..4 become 0, 16, 32, 48, that is bytes - 1 in bits 5..4.
    auto bytes = static_cast<std::uint32_t>(bytesPerSample * 16 - 16);
    return high | bytes | captureOutputBits(outputCount);
}

int captureSamples(CaptureContext& context, std::int16_t port, std::int16_t select,
                   const CommonConfig& common, const CaptureRequest& request,
                   CapturedSamples& samples) {
    BoardAccess& board = context.board;
    const int bytes = common.captureBytesPerSample;
    // Clamped again because a request need not come from askCapture.
    const int k = request.outputCount > 4 ? 4 : (request.outputCount < 1 ? 1 : request.outputCount);
    const std::uint32_t last = static_cast<std::uint32_t>(request.totalSamples) - 1u;
    // Register 2 takes the low 16 bits of T - 1; the bits above them travel in register 3's word.
    board.writeBoardRegister(port, select, 2, static_cast<std::uint16_t>(last));
    const std::uint32_t word = captureWord(request.totalSamples, k, bytes);

    // Built before arming, so the header's date is taken from the board's clock at set-up.
    samples.header = captureHeader(context, common, k, bytes);
    samples.outputs = k;
    // Cleared first, so a capture that fails later returns with no words from an earlier one.
    samples.words.clear();

    board.writeBoardRegister(port, select, 3, static_cast<std::uint16_t>(word));
    // Only a rising edge of bit 0 arms: an earlier capture may have left it set.
    board.writeBoardRegister(port, select, 1, 0);
    board.writeBoardRegister(port, select, 1, 1);
    if (request.writeInputRegister)
        board.writeChipRegister(port, select, 0xF807, request.upInputWord);
    SampleSlots slots{};
    board.readSamples(common.boardPort, common.boardSelect, bytes, 0, slots, true);
    // A sync that does not come within 3000 ends the capture with 1 before any fill wait.
    if (board.waitForSync(port, select, 3000) != 0) return 1;

    // The mask takes the output bits back out of the word: two outputs give 0x0C00 >> 10 = 3,
    // meaning D and C.
    const int mask = static_cast<int>((word >> 10) & 0xF);
    // Integer division drops any remainder: T = 10 on three outputs reads 3 groups, 9 samples.
    const long groups = capturedGroups(context.console, request.totalSamples / k, last, k, bytes);
    // With T below K there are no groups, so the capture neither waits nor reads and still
    // succeeds with no words.
    if (groups > 0 && !captureFilled(context, port, select, mask, groups)) return 1;

    // Written only once the capture is known complete, before any sample is read out.
    board.writeBoardRegister(port, select, 1, 2);
    std::optional<ProgressLine> progress;
    if (groups >= kProgressThreshold)
        progress.emplace(context.console, "Reading captured samples", groups);
    // Reserving the whole size up front keeps large captures from reallocating during read-out.
    samples.words.reserve(static_cast<std::size_t>(groups) * k);
    for (long group = 0; group < groups; ++group) {
        board.readSamples(common.boardPort, common.boardSelect, bytes, mask, slots, false);
        // Slot 3 pairs with mask bit 0 (D) and slot 0 with bit 3 (A). Walking the slots downward
        // puts D first in each group, as the header states.
        for (int slot = 3; slot >= 0; --slot) {
            if ((mask & (1 << (3 - slot))) == 0) continue;
            samples.words.push_back({static_cast<std::int32_t>(slots[slot][0]),
                                     static_cast<std::int32_t>(slots[slot][1])});
        }
        if (progress) progress->update(group + 1);
    }
    if (progress) progress->finish();
    return 0;
}

bool writeCapturedSamples(const CapturedSamples& samples, const std::filesystem::path& file) {
    AtomicTextFile out(file);
    if (!out.open()) return false;
    writeCaptureHeader(out.stream(), samples.header);
    // %12.10lg keeps ten significant digits, enough for any 32-bit word to print exactly.
    for (const auto& [i, q] : samples.words)
        std::fprintf(out.stream(), "%12.10lg %12.10lg\n", static_cast<double>(i),
                     static_cast<double>(q));
    // The result of commit decides success, so a failed final step also reports the file error.
    return out.commit();
}

int captureToFile(CaptureContext& context, std::int16_t port, std::int16_t select,
                  const CommonConfig& common, const CaptureRequest& request) {
    CapturedSamples samples;
    if (captureSamples(context, port, select, common, request, samples) != 0) return 1;
    // A request's own file overrides the default data.imp in the context's directory.
    const std::filesystem::path file =
        request.file.empty() ? inDirectory(context, "data.imp") : request.file;
    if (!writeCapturedSamples(samples, file)) {
        reportDataFileError(context.console);
        return 1;
    }
    const int k = samples.outputs;
    // Counts the groups actually read, which may be fewer than asked for when the board held
    // fewer.
    const std::size_t groups = samples.words.size() / static_cast<std::size_t>(k);
    context.lastResult = "Wrote " + file.string() + ": " + std::to_string(groups) +
                         " sample groups of " + std::to_string(k) +
                         (k == 1 ? " output" : " outputs");
    return 0;
}

void dataCaptureMenu(CaptureContext& context, std::int16_t port, std::int16_t select,
                     CommonConfig& common, const CommonLimits& lower, const CommonLimits& upper,
                     std::optional<SweepSettings>& sweep) {
    Console& console = context.console;
    // Initialised only when empty, so sweep settings and the shared uP input word persist across
    // visits of this menu.
    if (!sweep) sweep = initialSweepSettings(common);
    CaptureMemory memory;
    std::string statusRow;  // shown once, as the main menu's
    for (;;) {
        // std::exchange hands the status text over and empties it, so each result shows on one
        // redraw only.
        drawMenu(console, common, std::exchange(statusRow, {}));
        // An entry that is not a number starts nothing: Enter alone must not
        // run the last capture or sweep again over its file.
        const std::optional<std::int16_t> selection = scanSelection(readAt(console, 33, 21));
        if (!selection) continue;
        console.clearScreen();
        console.moveCursor(5, 5);
        switch (*selection) {
            case 0:
                return;
            case 1:
            case 2: {
                CaptureRequest request;
                // Items 1 and 2 differ only in whether the uP input register is written before the
                // capture.
                if (askCapture(console, *selection == 1, sweep->upInputWord, memory, request) &&
                    captureToFile(context, port, select, common, request) == 0)
                    statusRow = context.lastResult;
                break;
            }
            case 3:
                frequencySweep(context, port, select, common, *sweep);
                break;
            case 4:
                bitsPerSample(console, common);
                break;
            case 5:
                polyphaseMode(console, common, lower, upper);
                break;
            // Unknown numbers simply redraw the menu.
            default:
                break;
        }
    }
}

}  // namespace qrx
