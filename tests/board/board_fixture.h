// A BoardAccess wired to the simulated fronts over a RecordingBoard, with an
// in-memory console that records the message boxes.
#pragma once

#include <gtest/gtest.h>

#include "board/board_access.h"
#include "board_test_support.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_usb_device.h"
#include "ui/memory_console.h"

namespace qrx::testing {

class BoardFixture : public ::testing::Test {
  protected:
    static constexpr std::int16_t kLpt1 = 888;  // 0x378

    sim::SimParallelPort& lptPort(std::uint32_t base = 0x378) { return ports.port(base); }
    sim::SimUsbBoard& usbBoard() { return usb.usbBoard(); }
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const auto& box : console.messageBoxes()) out.push_back(box.caption);
        return out;
    }

    ManualClock clock{10 * 3600 * 1000000LL};
    MemoryConsole console;
    RecordingBoard board;
    sim::TransportFaults faults;
    sim::SimPortIoProvider ports{board, faults};
    sim::SimUsbDeviceProvider usb{board, faults, clock};
    BoardAccess access{console, clock, ports, usb};
};

}  // namespace qrx::testing
