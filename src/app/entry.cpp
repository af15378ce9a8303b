#include "app/entry.h"

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/remote_server.h"
#include "app/remote_session.h"
#include "app/set_in_use.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/virtual_clock.h"
#include "board/board_access.h"
#include "board/board_subcommands.h"
#include "board/fpga_load.h"
#include "measure/measure_subcommands.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"
#include "platform/board_list.h"
#include "platform/curses_console.h"
#include "platform/libusb_device.h"
#include "platform/line_console.h"
#include "platform/linux_port_io.h"
#include "platform/png_plot_surface.h"
#include "platform/sdl_plot_window.h"
#include "plot/plot_command.h"
#include "regcalc/compute_command.h"
#include "response/response_command.h"
#include "sim/board/pin_recorder.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_fault_option.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "sim/chip/chip_dump.h"
#include "sim/signal/signal_settings.h"
#include "ui/canvas.h"
#include "ui/screen_furniture.h"
#include "ui/titles.h"

namespace qrx {

namespace {

// Exit status when input ends before Exit, and on bad usage.
constexpr int kExitInputEnded = 2;
constexpr int kExitUsage = 2;

std::string startUpDirectory() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    return ec ? std::string(".") : dir;
}

// Real parallel ports through ppdev or ioperm, the USB interface through
// libusb; access problems are reported when the board is first used.
std::string makeHardwareBoard(std::unique_ptr<PortIoProvider>& ports,
                              std::unique_ptr<UsbDeviceProvider>& usb) {
    ports = std::make_unique<LinuxPortIoProvider>();
    usb = makeBoardUsbProvider();
    return {};
}

// The board the program talks to, chosen once from the command line and
// kept for the whole run.
struct BoardStack {
    sim::TransportFaults faults;
    std::unique_ptr<sim::SimEvalBoard> simBoard;
    std::unique_ptr<PortIoProvider> ports;
    std::unique_ptr<UsbDeviceProvider> usb;
    std::unique_ptr<AtomicTextFile> pinRecord;  // --sim-vcd
    // Problems met while setting up, printed at once; a terminal shows them
    // again over the first screen, where the menus would hide stderr.
    std::vector<std::string> warnings;
};

// Empty on success, otherwise the reason the board cannot be set up.
std::string makeBoardStack(const CommandLine& cl, Clock& clock, BoardStack& stack) {
    if (cl.board == BoardChoice::Hardware) return makeHardwareBoard(stack.ports, stack.usb);

    sim::SimBoardOptions options;
    options.chip = cl.simChipQrv7431 ? sim::ChipType::Qrv7431 : sim::ChipType::Qrx74310;
    options.cold = cl.simCold;
    options.excludeOwnRunTime = true;
    std::string signalFile =
        cl.simSignalFile.empty()
            ? (std::filesystem::path(startUpDirectory()) / "qrx-sim.ini").string()
            : cl.simSignalFile;
    bool found = false;
    std::string error;
    // A bad signal file is reported and the board runs with the defaults.
    if (!sim::loadSignalSettings(signalFile, options.signal, found, error)) {
        stack.warnings.push_back(error + "; using the default input signals");
        std::fprintf(stderr, "qrx-eval: %s\n", stack.warnings.back().c_str());
    }
    if (!found && !cl.simSignalFile.empty()) return signalFile + ": no such file";
    for (const auto& fault : cl.simFaults)
        if (std::string problem = sim::applySimFault(fault, stack.faults, options.faults);
            !problem.empty())
            return problem;
    stack.simBoard = sim::makeSimEvalBoard(clock, options);
    if (!cl.simVcdFile.empty()) {
        stack.pinRecord = std::make_unique<AtomicTextFile>(cl.simVcdFile);
        if (!stack.pinRecord->open()) return "cannot create the pin record " + cl.simVcdFile;
        sim::PinRecorder::Limits limits;
        limits.seconds = cl.simVcdSeconds;
        if (cl.simVcdBytes > 0) limits.bytes = cl.simVcdBytes;
        stack.simBoard->recordPins(
            std::make_unique<sim::PinRecorder>(stack.pinRecord->stream(), limits));
    }
    stack.ports = std::make_unique<sim::SimPortIoProvider>(*stack.simBoard, stack.faults);
    // The board answers as the USB board the starting set names (port codes
    // 0 to -7 are USB boards 0 to 7), so a set on board 1 or 2 runs as it is.
    const std::int16_t port = storedCommonConfig(withoutExtension(cl.target)).boardPort;
    const int usbBoard = port <= 0 && port >= -7 ? -port : 0;
    stack.usb = std::make_unique<sim::SimUsbDeviceProvider>(*stack.simBoard, stack.faults, clock,
                                                            usbBoard);
    return {};
}

// Why the simulator faults asked for cannot all act on the board port of
// the set the program starts with (a run would then pass a test meant to
// fail), or empty.
std::string idleFaultProblem(const CommandLine& cl) {
    if (cl.board != BoardChoice::Simulated || cl.simFaults.empty() ||
        cl.action == CommandLine::Action::Batch)
        return {};
    sim::TransportFaults transport;
    sim::SimFaults chip;
    for (const auto& fault : cl.simFaults) sim::applySimFault(fault, transport, chip);
    const std::int16_t port = storedCommonConfig(withoutExtension(cl.target)).boardPort;
    const bool usb = port <= 0;
    const std::vector<std::string> idle = sim::faultsIdleOnTransport(transport, usb);
    if (idle.empty()) return {};
    return "--sim-fault=" + idle.front() + " cannot act on " + portText(port) +
           ", the board port of the set: it needs " +
           (usb ? "a parallel port (a port code of 1 or more)"
                : "a USB interface board (a port code of 0 to -7)");
}

// The host clock of the run: the real one, or one that passes only with
// the simulated board's accesses and the program's waits.
Clock& hostClock(const CommandLine& cl) {
    static VirtualClock virtualClock;
    return cl.simVirtualTime ? static_cast<Clock&>(virtualClock) : systemClock();
}

// What the simulated board leaves behind when the program is done with it:
// the chip dump asked for with --sim-dump and the pin record of --sim-vcd.
// A file that cannot be written fails a run that had succeeded.
int finishSimBoard(const CommandLine& cl, BoardStack& stack, int code) {
    if (!stack.simBoard) return code;
    auto fail = [&code](const std::string& why) {
        std::fprintf(stderr, "qrx-eval: %s\n", why.c_str());
        if (code == 0) code = 1;
    };
    if (!cl.simDumpFile.empty()) {
        std::string error;
        if (!sim::writeChipDump(stack.simBoard->chip(), cl.simDumpFile, error))
            fail("cannot write the chip dump: " + error);
    }
    if (stack.pinRecord) {
        stack.simBoard->finishPinRecording();
        const sim::PinRecorder& recorder = *stack.simBoard->pinRecorder();
        if (recorder.writeFailed() || !stack.pinRecord->commit()) {
            fail("cannot write the pin record " + cl.simVcdFile);
        } else if (!recorder.limitReached().empty()) {
            std::fprintf(stderr, "qrx-eval: the pin record %s ended early at its %s limit\n",
                         cl.simVcdFile.c_str(), recorder.limitReached().c_str());
        }
    }
    return code;
}

int runMenus(const CommandLine& cl) {
    // Character classes from the environment (UTF-8 terminals); numbers stay
    // in the C locale so that "%lg" reads and writes a decimal point.
    std::setlocale(LC_CTYPE, "");
    Clock& clock = hostClock(cl);
    // A change of the terminal's size must reach the thread that waits for
    // keys, not one of the threads started before it.
    setResizeSignalsBlocked(true);

    BoardStack boardStack;
    if (std::string error = makeBoardStack(cl, clock, boardStack); !error.empty()) {
        std::fprintf(stderr, "qrx-eval: %s\n", error.c_str());
        return 1;
    }

    Canvas canvas;
    std::unique_ptr<SdlPlotWindow> window;
    std::unique_ptr<PngPlotSurface> picture;
    PlotSurface* plot = nullptr;
    auto present = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (present("DISPLAY") || present("WAYLAND_DISPLAY")) {
        std::string error;
        window = SdlPlotWindow::create(canvas, error);
        if (!window) {
            std::fprintf(stderr, "qrx-eval: cannot open the plot window: %s\n", error.c_str());
            return finishSimBoard(cl, boardStack, 1);
        }
        plot = window.get();
    } else {
        std::string path = (std::filesystem::path(startUpDirectory()) / "qrx-plot.png").string();
        picture = std::make_unique<PngPlotSurface>(canvas, path);
        plot = picture.get();
    }

    std::unique_ptr<Console> console;
    bool terminal = false;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        std::string error;
        console = CursesConsole::open(error);
        if (console) {
            terminal = true;
            CursesConsole::installSignalHandlers();
        } else {
            std::fprintf(stderr, "qrx-eval: %s; using line mode\n", error.c_str());
        }
    }
    LineConsole* lineConsole = nullptr;
    if (!console) {
        auto lines = std::make_unique<LineConsole>(STDIN_FILENO, stdout, stderr);
        if (cl.simVirtualTime) lines->setWaitClock(clock);
        lineConsole = lines.get();
        console = std::move(lines);
    }

    int code = 0;
    std::string note;
    {
        // The board layer reports through the console: it goes first.
        BoardAccess board(*console, clock, *boardStack.ports, *boardStack.usb);
        MainLoopDevices devices{clock, &board, plot};
        devices.simulatedBoard = cl.board == BoardChoice::Simulated;
        devices.confirmUnsavedExit = terminal;
        std::thread consoleThread([&] {
            setResizeSignalsBlocked(false);
            try {
                console->setTitle(std::string("QRX74310 Eval Board console") +
                                  std::string(devices.simulatedBoard ? kSimulatedMark : ""));
                console->clearScreen();
                // Line mode printed these on stderr before its first screen.
                if (terminal) {
                    std::string text;
                    for (const std::string& w : boardStack.warnings)
                        text += (text.empty() ? "" : "\n") + w;
                    if (!text.empty()) console->messageBox("Start-up", text, MessageIcon::Warning);
                }
                code = mainLoop(*console, devices, cl.target);
            } catch (const ConsoleInputEnded&) {
                code = kExitInputEnded;
                note = "input ended before Exit";
            } catch (const ProgramExit& e) {
                code = e.code;
            } catch (const std::exception& e) {
                code = 1;
                note = e.what();
            }
            if (window) window->stop();
        });
        if (window) window->run();
        consoleThread.join();
    }
    // A script must learn that a step failed, also when it went on to Exit
    // or ran out of lines because the failure took some of them.
    const int failures = lineConsole ? lineConsole->failures() : 0;
    console.reset();  // gives the terminal back before anything is printed
    if (!note.empty()) std::fprintf(stderr, "qrx-eval: %s\n", note.c_str());
    if (failures > 0 && (code == 0 || code == kExitInputEnded)) {
        std::fprintf(stderr, "qrx-eval: %d operation%s failed (messages above)\n", failures,
                     failures == 1 ? "" : "s");
        code = 1;
    }
    return finishSimBoard(cl, boardStack, code);
}

int runServeCommand(const CommandLine& cl) {
    Clock& clock = hostClock(cl);
    BoardStack boardStack;
    if (std::string error = makeBoardStack(cl, clock, boardStack); !error.empty()) {
        std::fprintf(stderr, "qrx-eval: %s\n", error.c_str());
        return 1;
    }
    auto session = std::make_unique<RemoteSession>(clock, *boardStack.ports, *boardStack.usb,
                                                   startUpDirectory());
    RemoteServerOptions options;
    options.address = cl.listenAddress;
    options.port = cl.listenPort;
    options.idleSeconds = cl.idleSeconds;
    const int code = runRemoteServer(*session, options, std::cerr);
    session.reset();
    return finishSimBoard(cl, boardStack, code);
}

int runBoardCommand(const CommandLine& cl) {
    Clock& clock = hostClock(cl);
    if (cl.action == CommandLine::Action::Batch)
        return runBatchCommand(cl.target, clock, std::cerr);
    BoardStack boardStack;
    if (std::string error = makeBoardStack(cl, clock, boardStack); !error.empty()) {
        std::fprintf(stderr, "qrx-eval: %s\n", error.c_str());
        return 1;
    }
    const SubcommandBoard board{clock, *boardStack.ports, *boardStack.usb};
    int code = 1;
    switch (cl.action) {
        case CommandLine::Action::Capture:
            code = runCaptureCommand(cl.capture, board, std::cerr);
            break;
        case CommandLine::Action::Sweep:
            code = runSweepCommand(cl.sweep, board, std::cerr);
            break;
        case CommandLine::Action::Measure:
            code = runMeasureCommand(cl.measure, board, std::cout, std::cerr);
            break;
        default:
            code = runProgramCommand(cl.target, clock, *boardStack.ports, *boardStack.usb,
                                     std::cerr, cl.staleOk);
            break;
    }
    return finishSimBoard(cl, boardStack, code);
}

}  // namespace

int programMain(int argc, char** argv) {
    // Past a file size limit (ulimit -f) a write then fails and the save is
    // reported and abandoned, the old file kept; by default the signal
    // would end the program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLine cl;
    if (std::string error = parseCommandLine(argc, argv, cl); !error.empty()) {
        std::fprintf(stderr, "qrx-eval: %s (see qrx-eval --help)\n", error.c_str());
        return kExitUsage;
    }
    switch (cl.action) {
        case CommandLine::Action::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf("qrx-eval %s\n", kProgramVersion);
            return 0;
        case CommandLine::Action::ListBoards: {
            std::string list, errors;
            const int status = printBoardList(list, errors);
            std::fputs(errors.c_str(), stderr);
            std::fputs(list.c_str(), stdout);
            return status;
        }
        case CommandLine::Action::Compute:
            return computeUnlessHeld(cl.target, cl.force, std::cerr);
        case CommandLine::Action::Response:
            return runResponseCommand(cl.response, std::cerr);
        case CommandLine::Action::Plot:
            return runPlotCommand(cl.plotFiles, cl.plotOutput, std::cerr);
        case CommandLine::Action::MakeSimBitstream:
            if (!writeSyntheticBitstream(cl.target)) {
                std::fprintf(stderr, "qrx-eval: cannot write %s\n", cl.target.c_str());
                return 1;
            }
            return 0;
        case CommandLine::Action::Program:
        case CommandLine::Action::Capture:
        case CommandLine::Action::Sweep:
        case CommandLine::Action::Measure:
        case CommandLine::Action::Serve:
        case CommandLine::Action::Batch:
        case CommandLine::Action::Menus:
            break;
    }
    if (std::string problem = idleFaultProblem(cl); !problem.empty()) {
        std::fprintf(stderr, "qrx-eval: %s\n", problem.c_str());
        return kExitUsage;
    }
    if (cl.action == CommandLine::Action::Serve) return runServeCommand(cl);
    return cl.action == CommandLine::Action::Menus ? runMenus(cl) : runBoardCommand(cl);
}

}  // namespace qrx
