// Faults of the simulated board's two fronts (the wire protocols), switched
// on from the command line (--sim-fault=NAME) or by tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrx::sim {

struct TransportFaults {
    // Nothing answers: the parallel port's status reads 0, no USB device.
    bool noBoard = false;
    // Failed status polls before each handshake change of the parallel port.
    int slowHandshakePolls = 0;
    // The parallel-port board never answers a strobe.
    bool deadHandshake = false;
    // USB reads on pipes 0 and 2 never complete.
    bool usbTimeout = false;
    // The USB loopback echoes 0xAA, 0x56.
    bool badLoopback = false;
    // USB replies carry status 1.
    bool statusError = false;
    // The FPGA counts 8 bits too few (USB) or ends the load two bytes early
    // (parallel port).
    bool wrongFpgaBitCount = false;
};

// Failed polls per handshake change for "slow-handshake" without a number:
// enough to use up the shared wait budget within one register write.
constexpr int kDefaultSlowHandshakePolls = 600;

// Applies one fault name ("no-board", "slow-handshake[:N]", "dead-handshake",
// "usb-timeout", "bad-loopback", "status-error", "fpga-bit-count"). False
// when the name is not one of these or its value is bad; for one of these
// names `problem` (when given) then says what is wrong.
bool parseTransportFault(std::string_view text, TransportFaults& faults,
                         std::string* problem = nullptr);

// The names of the faults switched on in `faults` that cannot act on a board
// reached through the USB interface (usb) or the parallel port (!usb).
std::vector<std::string> faultsIdleOnTransport(const TransportFaults& faults, bool usb);

}  // namespace qrx::sim
