// The command line of qrx-eval.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "measure/measure_subcommands.h"
#include "response/response_command.h"

namespace qrx {

enum class BoardChoice { Hardware, Simulated };

struct CommandLine {
    enum class Action {
        Menus,
        Help,
        Version,
        ListBoards,
        Compute,
        Program,
        Batch,
        MakeSimBitstream,
        Response,
        Plot,
        Capture,
        Sweep,
        Measure,
        Serve
    };
    Action action = Action::Menus;
    BoardChoice board = BoardChoice::Hardware;
    // The set to start with (menus) or to work on (subcommands); the
    // bitstream file for make-sim-bitstream.
    std::string target;
    // program: program register value files older than their set.
    bool staleOk = false;
    // compute: replace the files of a set another copy of the program holds.
    bool force = false;
    // Simulated board only.
    std::string simSignalFile;  // empty: qrx-sim.ini in the start-up directory
    bool simCold = false;
    // Host time that passes only with board accesses and waits (--sim-time=virtual).
    bool simVirtualTime = false;
    bool simChipQrv7431 = true;  // the model a new configuration targets
    std::vector<std::string> simFaults;
    // response: the set, channel and grid.
    ResponseRequest response;
    // capture, sweep, measure: what each does (the set is in `target`).
    CaptureCommand capture;
    SweepCommand sweep;
    MeasureCommand measure;
    // serve: the address and TCP port to listen on, and how long a client
    // may stay silent before its connection is closed.
    std::string listenAddress = "127.0.0.1";
    unsigned short listenPort = 5025;
    int idleSeconds = 300;
    // plot: the files and the picture (empty: beside the first file).
    std::vector<std::string> plotFiles;
    std::string plotOutput;
    // Written when the program ends: what the simulated chip holds.
    std::string simDumpFile;
    // The board's pins recorded as a Value Change Dump, for at most this long
    // (seconds of board time, 0: no limit) and this many bytes (0: default).
    std::string simVcdFile;
    double simVcdSeconds = 0;
    std::uint64_t simVcdBytes = 0;
};

// Empty on success, otherwise a one-line reason (bad usage).
std::string parseCommandLine(int argc, const char* const* argv, CommandLine& out);

// The text of --help.
std::string usageText();

}  // namespace qrx
