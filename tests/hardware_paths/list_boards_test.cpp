// qrx-eval --list-boards over the libusb double and the ppdev interposer:
// what a user reads to pick the port code.
#include <gtest/gtest.h>

#include "binary_session.h"

namespace qrx::testing {
namespace {

// Runs --list-boards with both doubles loaded at once: the libusb double through the library path
// and the ppdev one through LD_PRELOAD.
class ListBoardsTest : public BinarySession {
  protected:
    BinaryRun list(const std::string& boards, const std::string& usbFault,
                   const std::string& ports) {
        // The interposer is preloaded ahead of the sanitizer runtime, so the link-order check is
        // turned off. An empty ports string makes the double create no private port list.
        const std::string env = "ASAN_OPTIONS=verify_asan_link_order=0 LD_LIBRARY_PATH='" +
                                std::string(QRX_LIBUSB_DOUBLE_DIR) + "' QRX_USB_DOUBLE_BOARDS='" +
                                boards + "' QRX_USB_DOUBLE_FAULT='" + usbFault + "' LD_PRELOAD='" +
                                std::string(QRX_PPDEV_DOUBLE) + "' QRX_PPDEV_DOUBLE_PORTS='" +
                                ports + "'";
        return run("--list-boards", "", env);
    }
};

TEST_F(ListBoardsTest, ListsEveryBoardAndPortWithItsPortCode) {
    struct Case {
        const char* boards;
        const char* usbFault;
        const char* ports;
        const char* listing;
    };
    // Port codes are the bases in decimal: 0x378 is 888 and 0x278 is 632. parport0 is listed first
    // even though it is given second. "2:SN0042" is board 2 with that serial.
    const Case cases[] = {
        {"", "", "",
         "No USB interface board found.\n"
         "No parallel port found (the ppdev driver lists them: sudo modprobe ppdev).\n"},
        {"2:SN0042,0", "", "1:0x278,0:0x378",
         "USB interface boards (port code = minus the board number):\n"
         "  bus 003 device 007: board 2, port code -2, serial SN0042\n"
         "  bus 003 device 008: board 0, port code 0\n"
         "Parallel ports (port code = base address):\n"
         "  /dev/parport0: base 0x378, port code 888\n"
         "  /dev/parport1: base 0x278, port code 632\n"},
        // Without access the board is still listed; only its serial is missing.
        {"5:SN7", "access", "",
         "USB interface boards (port code = minus the board number):\n"
         "  bus 003 device 007: board 5, port code -5, serial unknown (no access: join group "
         "plugdev)\n"
         "No parallel port found (the ppdev driver lists them: sudo modprobe ppdev).\n"},
    };
    // Every case, including the one with no boards or ports, must exit 0 and print nothing on
    // stderr.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boards);
        const BinaryRun r = list(c.boards, c.usbFault, c.ports);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.listing);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace qrx::testing
