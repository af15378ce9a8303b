// The fault matrix over the program's own libusb adapter: every fault of the
// libusb test double on every command that talks to the board. This
// executable finds the double first on its library path, so the adapter's
// libusb calls reach a simulated interface board that fails as a real one
// does (refused, busy, timed out, stalled, short or empty replies, gone).
// Each cell checks what the simulated board's cells check: the fault's
// message appears once, the command ends within a few seconds of board time,
// the program is back at the main menu (exit 1 from the program subcommand),
// and no file is left half-written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/fault_matrix_cell.h"
#include "platform/libusb_device.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"

namespace qrx {
namespace {

using namespace fault_matrix;

struct DoubleFault {
    const char* name;  // as QRX_USB_DOUBLE_FAULT takes it
    // The boxes every command shows, in order.
    std::vector<std::string> boxes;
    bool stopsProgramming;  // the program subcommand exits 1
    bool lasting;           // every access fails, not just one
};

// A counted fault strikes once, on the first register command of the cell.
const std::vector<DoubleFault>& doubleFaults() {
    static const std::vector<DoubleFault> list = {
        {"", {}, false, false},
        {"access", {"USB interface board not accessible"}, true, true},
        {"busy", {"USB interface board not accessible"}, true, true},
        {"timeout", {"Transfer timed out"}, true, false},
        {"stall", {"Transfer failed (result = FALSE)"}, true, false},
        // A reply of the wrong length is a failed transfer, shown as one.
        {"short-packet", {"Reply of wrong length"}, true, false},
        {"zero-length", {"Reply of wrong length"}, true, false},
        {"disconnect", {"Unable to open USB driver"}, true, true},
    };
    return list;
}

class UsbFaultMatrix : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UsbFaultMatrix, EveryDoubleFault) {
    const Command& command = commands()[GetParam()];
    for (const DoubleFault& fault : doubleFaults()) {
        const std::string cell = std::string("usb double / ") +
                                 (*fault.name ? fault.name : "no fault") + " / " + command.name;
        // Thousands of accesses once the fault has struck: tried where it lasts.
        if (command.lengthy && !fault.lasting) continue;
        SCOPED_TRACE(cell);
        ASSERT_EQ(::setenv("QRX_USB_DOUBLE_BOARDS", "0", 1), 0);
        // A slow board clock: a command that waits out a time-out then
        // simulates few chip clocks.
        ASSERT_EQ(::setenv("QRX_USB_DOUBLE_CLOCK", "100000", 1), 0);
        ASSERT_EQ(::setenv("QRX_USB_DOUBLE_FAULT", fault.name, 1), 0);
        SteppedClock clock;
        auto unused = sim::makeSimEvalBoard(clock, {});
        sim::SimPortIoProvider ports(*unused, {});
        const auto usb = makeBoardUsbProvider();
        const Outcome out = runCell(Transport::Usb, command, clock, ports, *usb);
        EXPECT_EQ(out.inputProblem, "");
        std::vector<std::string> expected = fault.boxes;
        // The set was never programmed into the chip; a fault that fails one
        // access silently leaves the capture to find no sync either.
        if (command.needsSync && expected.empty()) expected = {"SYNCD not present"};
        if (command.stateCode == 111 && command.script.front() == "3")
            expected.push_back("Frequency Sweep");
        EXPECT_EQ(out.captions, expected);
        EXPECT_TRUE(out.backAtMenu);
        if (command.stateCode == 0) {
            EXPECT_EQ(out.exitStatus, fault.stopsProgramming ? 1 : 0) << out.text;
        }
        EXPECT_LE(out.elapsedMs, 5000);
        EXPECT_TRUE(out.strayFiles.empty()) << out.strayFiles.front();
        EXPECT_TRUE(out.changedFiles.empty()) << out.changedFiles.front();
    }
}

std::string cellName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name = commands()[info.param].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, UsbFaultMatrix,
                         ::testing::Range<std::size_t>(0, commands().size()), cellName);

}  // namespace
}  // namespace qrx
