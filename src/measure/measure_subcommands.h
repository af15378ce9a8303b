// `qrx-eval capture|sweep|measure SET`: the data capture menu's capture and
// frequency sweep and Run and Display, on a saved set without the menus.
// Each checks the set's register value files as `program` does, programs
// the board from them, then does its work; messages go to `messages`, no
// key is ever waited for, and files are replaced whole only when the
// operation succeeded.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "board/port_io.h"
#include "board/usb_device.h"

namespace qrx {

// The board the commands reach.
struct SubcommandBoard {
    Clock& clock;
    PortIoProvider& ports;
    UsbDeviceProvider& usb;
};

struct CaptureCommand {
    std::string set;
    bool staleOk = false;
    long groups = 4096;  // sample groups (one sample of each captured output)
    std::string file;    // empty: data.imp
};

struct SweepCommand {
    std::string set;
    bool staleOk = false;
    // Unset: the data capture menu's start values for the set.
    std::optional<double> start, stop, step;
    std::optional<std::uint16_t> word;  // uP input word
    std::string file;                   // empty: sweep.imp (the picture beside it)
};

struct MeasureCommand {
    std::string set;
    bool staleOk = false;
    int output = 3;  // 0..3 = A..D
    int frames = 10;
    bool json = false;
    bool save = false;
};

// Exit status 0, or 1 on any failure (nothing written then).
int runCaptureCommand(const CaptureCommand& command, SubcommandBoard board,
                      std::ostream& messages);
int runSweepCommand(const SweepCommand& command, SubcommandBoard board, std::ostream& messages);
// The table (or JSON object) goes to `out`.
int runMeasureCommand(const MeasureCommand& command, SubcommandBoard board, std::ostream& out,
                      std::ostream& messages);

// Outputs a capture of the set collects: those its polyphase mode puts
// side by side (D, DC, DCB, DCBA), else output D alone.
int captureOutputCount(int polyphaseMode);

}  // namespace qrx
