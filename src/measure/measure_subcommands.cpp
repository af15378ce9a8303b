/*
 * Runs capture, sweep and measure as one-shot commands. Each builds a ProgrammedSet on the heap,
 * which checks, loads and programs the named set, then hands its console and board to the same
 * capture, sweep or measurement code the menus use. A command fails when that code returns an
 * error or when the console's failure count rises while it runs. The reason is reported on
 * messages. The result file is written only after the work succeeded.
 */
#include "measure/measure_subcommands.h"

#include <array>
#include <memory>

#include "board/board_subcommands.h"
#include "config/config_set.h"
#include "measure/data_capture.h"
#include "measure/measurement_report.h"
#include "measure/measurements_file.h"
#include "measure/run_display.h"
#include "measure/unattended_measurement.h"

namespace qrx {

namespace {

// The start of every command: the console, the board, the set checked,
// read and programmed.
struct ProgrammedSet {
    // Members are initialised in declaration order, so messages and console exist before board is
    // built on the console.
    ProgrammedSet(SubcommandBoard devices, std::ostream& messages)
        : messages(messages), console(messages),
          board(console, devices.clock, devices.ports, devices.usb) {}

    // False (with the reason on the messages) when the set cannot be used
    // or the board was not programmed.
    bool program(const std::string& set, bool staleOk, const char* command) {
        // The steps run in order and stop at the first failure: check the set's files, load them,
        // then program. A load that raised the console's failure count stops before the board is
        // programmed.
        base = subcommandSetBase(set);
        if (!checkSetForBoard(base, command, staleOk, console, common, messages)) return false;
        loadConfigurationFiles(console, base, channels, common);
        if (console.failures() != 0) {
            messages << "qrx-eval " << command << ": cannot read the set " << base << '\n';
            return false;
        }
        return programSetOnBoard(console, board, base, common, image, command, messages);
    }

    std::ostream& messages;
    SubcommandConsole console;
    BoardAccess board;
    std::string base;
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    RegisterImage image{};
};

// The context's lambda captures set by reference, so the context must not outlive the
// ProgrammedSet. The lambda works out channel 3's output rate only when called.
CaptureContext contextFor(ProgrammedSet& set) {
    return CaptureContext{set.console,
                          set.board,
                          {},
                          [&set] {
                              return channelOutputRate(set.console, 3, set.common, set.channels);
                          },
                          set.base,
                          &set.channels};
}

}  // namespace

int captureOutputCount(int polyphaseMode) {
    // Modes 1, 2 and 3 capture 2, 3 and 4 outputs; every other mode, including 0 and negative
    // ones, captures one.
    return polyphaseMode >= 1 && polyphaseMode <= 3 ? polyphaseMode + 1 : 1;
}

int runCaptureCommand(const CaptureCommand& command, SubcommandBoard devices,
                      std::ostream& messages) {
    auto set = std::make_unique<ProgrammedSet>(devices, messages);
    if (!set->program(command.set, command.staleOk, "capture")) return 1;
    SubcommandConsole& console = set->console;
    CaptureRequest request;
    request.outputCount = static_cast<std::int16_t>(captureOutputCount(set->common.polyphaseMode));
    // Total samples is groups times outputs: the default 4096 groups in mode 3 make 16384 samples.
    request.totalSamples = static_cast<std::int32_t>(command.groups * request.outputCount);
    CaptureContext context = contextFor(*set);
    CapturedSamples samples;
    // The failure count is taken now, so an error the console reports during the capture fails the
    // command even when captureSamples returns 0.
    const int failures = console.failures();
    if (captureSamples(context, set->common.boardPort, 0, set->common, request, samples) != 0 ||
        console.failures() != failures) {
        messages << "qrx-eval capture: the capture failed; nothing written\n";
        return 1;
    }
    const std::string file = command.file.empty() ? "data.imp" : command.file;
    if (!writeCapturedSamples(samples, file)) {
        messages << "qrx-eval capture: cannot write " << file << '\n';
        return 1;
    }
    return 0;
}

int runSweepCommand(const SweepCommand& command, SubcommandBoard devices,
                    std::ostream& messages) {
    auto set = std::make_unique<ProgrammedSet>(devices, messages);
    if (!set->program(command.set, command.staleOk, "sweep")) return 1;
    SubcommandConsole& console = set->console;
    // Options left unset keep the menu's start values for the set; the dwell time and sample rate
    // always come from there.
    SweepSettings settings = initialSweepSettings(set->common);
    if (command.start) settings.startFrequency = *command.start;
    if (command.stop) settings.stopFrequency = *command.stop;
    if (command.step) settings.stepSize = *command.step;
    if (command.word) settings.upInputWord = *command.word;
    CaptureContext context = contextFor(*set);
    SweepPoints points;
    const int failures = console.failures();
    if (sweepLevels(context, set->common.boardPort, 0, set->common, settings, points) != 0 ||
        console.failures() != failures) {
        messages << "qrx-eval sweep: the sweep failed; nothing written\n";
        return 1;
    }
    const std::string file = command.file.empty() ? "sweep.imp" : command.file;
    // Compared again with the count taken before the sweep, so a failure reported on the console
    // while writing also fails the command.
    if (writeSweepFiles(context, set->common, settings, points, file) != 0 ||
        console.failures() != failures) {
        messages << "qrx-eval sweep: cannot write " << file << '\n';
        return 1;
    }
    return 0;
}

int runMeasureCommand(const MeasureCommand& command, SubcommandBoard devices, std::ostream& out,
                      std::ostream& messages) {
    auto set = std::make_unique<ProgrammedSet>(devices, messages);
    if (!set->program(command.set, command.staleOk, "measure")) return 1;
    SubcommandConsole& console = set->console;
    auto state = std::make_unique<RunDisplayState>();
    RunDisplayConfig config{set->common, set->channels, set->image, set->base};
    UnattendedMeasurement request;
    request.output = command.output;
    request.frames = command.frames;
    request.save = command.save;
    ReadoutFigures figures;
    // On success, figures hold the readout, which is written as one JSON line or as the text
    // table.
    if (!UnattendedMeasurer().measure(*state, config, console, set->board, request, figures)) {
        messages << "qrx-eval measure: the measurement failed\n";
        return 1;
    }
    out << (command.json ? measurementJson(figures) + "\n" : measurementText(figures));
    // Flushed so the result is out before the exit status is returned.
    out.flush();
    return 0;
}

}  // namespace qrx
