// Every simulated board fault on every command that talks to the board, over
// both transports: the fault's message appears once (or, for a fault the
// command cannot meet, nothing at all), the command ends within a few
// seconds of board time, the program is back at the main menu (exit 1 from
// the program subcommand), and no file is left half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/fault_matrix_cell.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "sim/chip/chip_faults.h"

namespace qrx {
namespace {

using namespace fault_matrix;

// Faults that stop every access over the transport.
bool breaksTransport(const std::string& fault, Transport transport) {
    static const std::set<std::string> lpt = {"no-board", "dead-handshake", "slow-handshake"};
    static const std::set<std::string> usb = {"no-board", "usb-timeout", "bad-loopback",
                                              "status-error"};
    return (transport == Transport::Parallel ? lpt : usb).count(fault) > 0;
}

// The cell on the simulated board with `fault` (none when empty).
Outcome run(Transport transport, const std::string& fault, const Command& command) {
    // The board runs on a slow clock: a command that waits out a time-out
    // then simulates few chip clocks.
    SteppedClock clock;
    sim::SimBoardOptions options;
    options.signal.clocks = {1e5, 1e5, 1e5};
    sim::TransportFaults transportFaults;
    if (!fault.empty() && !sim::parseTransportFault(fault, transportFaults)) {
        EXPECT_TRUE(sim::parseChipFault(fault, options.faults)) << fault;
    }
    auto board = sim::makeSimEvalBoard(clock, options);
    sim::SimPortIoProvider ports(*board, transportFaults);
    sim::SimUsbDeviceProvider usb(*board, transportFaults, clock);
    return runCell(transport, command, clock, ports, usb);
}

// The boxes a cell shows, in order. A port error's caption carries a
// count over the parallel port and names the direction: both read here as
// "Port error".
std::vector<std::string> expectedCaptions(const std::string& fault, Transport transport,
                                          const Command& command) {
    const bool lpt = transport == Transport::Parallel;
    const bool initialize = command.loadsFpga;
    std::vector<std::string> boxes;
    // An FPGA that did not load leaves the parallel-port board unable to
    // answer the clock selection that follows.
    if (initialize && lpt && (fault == "no-board" || fault == "fpga-bit-count"))
        boxes = {"FPGA Configuration Error", "Port error"};
    else if (breaksTransport(fault, transport) && lpt)
        boxes = {"Port error"};
    else if (fault == "no-board")
        boxes = {"USB interface board not found"};
    else if (fault == "usb-timeout" && !lpt)
        boxes = {"Transfer timed out", "USB_init: loopback test failed"};
    else if (fault == "bad-loopback" && !lpt)
        boxes = {"USB_init: loopback test failed"};
    else if (fault == "status-error" && !lpt)
        boxes = {"Port error"};
    else if (initialize && fault == "fpga-bit-count")
        boxes = {"Error in FPGA load -- FPGA Configuration Error"};
    else if (command.needsSync)
        boxes = {"SYNCD not present"};  // the set was never programmed into the chip
    if (command.stateCode == 111 && command.script.front() == "3")
        boxes.push_back("Frequency Sweep");
    return boxes;
}

std::vector<std::string> normalized(std::vector<std::string> captions) {
    for (auto& c : captions)
        if (c.starts_with("Port read error") || c.starts_with("Port write error")) c = "Port error";
    return captions;
}

const std::vector<std::string>& faults() {
    static const std::vector<std::string> list = {
        "",
        "no-board",
        "dead-handshake",
        "slow-handshake",
        "usb-timeout",
        "bad-loopback",
        "status-error",
        "fpga-bit-count",
        "no-sync",
        "stuck-data-bit:3",
        "stuck-instruction-bit:0:5:1",
        "wrong-rom-word:5",
    };
    return list;
}

class FaultMatrix : public ::testing::TestWithParam<std::tuple<Transport, std::size_t>> {};

TEST_P(FaultMatrix, EveryFault) {
    const auto [transport, index] = GetParam();
    const Command& command = commands()[index];
    for (const std::string& fault : faults()) {
        if (command.lengthy && !breaksTransport(fault, transport)) continue;
        // A sync wait on a working board lasts its whole time-out: tried
        // without a fault, with no-sync and where the fault stops the board.
        if (command.needsSync && !fault.empty() && fault != "no-sync" &&
            !breaksTransport(fault, transport))
            continue;
        const std::string cell = std::string(transport == Transport::Parallel ? "lpt" : "usb") +
                                 " / " + (fault.empty() ? "no fault" : fault) + " / " +
                                 command.name;
        SCOPED_TRACE(cell);
        const Outcome out = run(transport, fault, command);
        EXPECT_EQ(out.inputProblem, "");
        EXPECT_EQ(normalized(out.captions), expectedCaptions(fault, transport, command));
        EXPECT_TRUE(out.backAtMenu);
        if (command.stateCode == 0) {
            EXPECT_EQ(out.exitStatus, breaksTransport(fault, transport) ? 1 : 0) << out.text;
        }
        EXPECT_LE(out.elapsedMs, 5000);
        EXPECT_TRUE(out.strayFiles.empty()) << out.strayFiles.front();
        EXPECT_TRUE(out.changedFiles.empty()) << out.changedFiles.front();
    }
}

std::string cellName(const ::testing::TestParamInfo<std::tuple<Transport, std::size_t>>& info) {
    std::string name =
        std::string(std::get<0>(info.param) == Transport::Parallel ? "Lpt_" : "Usb_") +
        commands()[std::get<1>(info.param)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultMatrix,
                         ::testing::Combine(::testing::Values(Transport::Parallel, Transport::Usb),
                                            ::testing::Range<std::size_t>(0, 18)),
                         cellName);

}  // namespace
}  // namespace qrx
