// What the remote control works on: the program state a client edits (as
// the menus edit it), the board, and the SCPI status a client reads (the
// error queue, the event status register). One session serves one client
// at a time; the configuration stays from one client to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/program_state.h"
#include "base/clock.h"
#include "board/board_access.h"
#include "board/port_io.h"
#include "board/subcommand_console.h"
#include "board/usb_device.h"
#include "measure/measurement_readout.h"
#include "measure/unattended_measurement.h"
#include "scpi/scpi_errors.h"

namespace qrx {

struct RemoteSession {
    RemoteSession(Clock& clock, PortIoProvider& ports, UsbDeviceProvider& usb,
                  std::string workingDir);

    // Runs one request line; returns the response lines, one per query,
    // each ending in '\n'.
    std::string execute(std::string_view line);

    // A new client: the error queue and the event status start empty.
    void clientConnected();

    // The defaults, as *RST sets them: set "default", binary data, output D.
    void reset();

    // Queues an error and sets its event status bit.
    void fail(int code, std::string_view detail = {});

    // What the board and the commands said since the last call (their
    // messages), for an error's detail: the last non-empty line.
    std::string lastMessage();

    std::ostringstream messages;
    SubcommandConsole console{messages};
    BoardAccess board;
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    scpi::ErrorQueue errors;
    int eventStatus = 0;

    // CAPTure:DATA? as an IEEE 488.2 block of int32 pairs, or ASCII numbers.
    bool asciiData = false;
    long captureGroups = 1024;
    // MEASure and SPECtrum: the output measured (0..3 = A..D).
    int output = 3;
    // The errors of the last COMPute's report (its ERROR lines).
    int computeErrors = 0;
    std::string computeErrorText;
    UnattendedMeasurer measurer;
};

}  // namespace qrx
