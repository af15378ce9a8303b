// What `qrx-eval --list-boards` shows: the USB interface boards on the bus
// and the parallel ports the kernel knows, each with the port code that
// selects it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux_port_io.h"

namespace qrx {

struct UsbBoardEntry {
    int bus = 0;
    int address = 0;
    int boardNumber = 0;  // low byte of bcdDevice
    std::string serial;   // empty when the board has none or it could not be read
    std::string problem;  // why the serial could not be read
};

// The boards with the given ids in enumeration order; false (with `error`)
// when libusb cannot be used at all.
bool listUsbBoards(std::uint16_t vendorId, std::uint16_t productId,
                   std::vector<UsbBoardEntry>& boards, std::string& error);

// The listing as printed.
std::string boardListText(const std::vector<UsbBoardEntry>& boards,
                          const std::vector<ParallelPortEntry>& ports, const std::string& devDir);

// Lists with the build's USB ids and the system's port directories into
// `out`; the exit status (always 0: finding nothing is an answer).
int printBoardList(std::string& out, std::string& errors);

}  // namespace qrx
