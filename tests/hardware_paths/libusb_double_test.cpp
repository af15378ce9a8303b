// The program's binary, unchanged, over the libusb double: the libusb
// adapter's calls reach a simulated interface board through libusb's own
// API, so a wrong endpoint, a missing claim or a misread error code in the
// adapter shows up here as a board that cannot be programmed.
#include <gtest/gtest.h>

#include "binary_session.h"

namespace qrx::testing {
namespace {

class LibusbDoubleTest : public BinarySession {
  protected:
    // The double first on the library path, boards and fault as given.
    std::string usbEnvironment(const std::string& boards, const std::string& fault = "") {
        return "LD_LIBRARY_PATH='" + std::string(QRX_LIBUSB_DOUBLE_DIR) + "'" +
               " QRX_USB_DOUBLE_BOARDS='" + boards + "' QRX_USB_DOUBLE_FAULT='" + fault + "'" +
               " QRX_USB_DOUBLE_DUMP='" + (dir / "chip.txt").string() + "'" +
               " QRX_USB_DOUBLE_TRACE='" + (dir / "trace.txt").string() + "'";
    }
};

TEST_F(LibusbDoubleTest, ProgramLoadsTheRegisterFilesIntoTheChip) {
    saveSet(-2);
    // Board 2 is the second on the bus: the search goes past another board.
    const BinaryRun r = run("--board=hw program rx1", "", usbEnvironment("0,2"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    expectChipHolds("chip.txt", kWholeSet);
    // Claimed before use, everything given back before libusb_exit.
    const std::string trace = slurp("trace.txt");
    EXPECT_NE(trace.find("claim board=2\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("close with interface claimed"), std::string::npos) << trace;
    EXPECT_NE(trace.find("exit open=0\n"), std::string::npos) << trace;
}

TEST_F(LibusbDoubleTest, MenusProgramTestCaptureAndRunOverUsb) {
    saveSet(-2);
    const std::string script =
        "12\n\n"                   // Program Eval Board
        "15\n1\n\n0\n"             // Test Menu: uP Interface R/W Test
        "11\n2\n1000\n1\n\n\n0\n"  // Capture Data: 1000 samples of output D
        "13\ns\n9\n"               // Run and Display: save, return
        "20\n";
    const BinaryRun r = run("--board=hw rx1", script, usbEnvironment("2"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("] "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Success!"), std::string::npos);

    auto dataLines = [&](const char* name) {
        std::ifstream in(dir / name);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '%') ++n;
        return n;
    };
    EXPECT_EQ(dataLines("data.imp"), 1000);
    EXPECT_GT(dataLines("output.dat"), 0);
    EXPECT_GT(dataLines("spectrum.dat"), 0);
}

TEST_F(LibusbDoubleTest, UsbFaultsAreReportedAndTheProgramEnds) {
    saveSet(-2);
    struct Case {
        const char* boards;
        const char* fault;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"", "", {"[USB interface board not found] "}},
        {"3", "", {"[USB interface board not found] "}},
        // Out of reach: one message naming the device and what to do.
        {"2",
         "access",
         {"[USB interface board not accessible] ", "/dev/bus/usb/003/007", "group plugdev"}},
        {"2",
         "busy",
         {"[USB interface board not accessible] ", "/dev/bus/usb/003/007", "another program"}},
        {"2", "timeout", {"[Transfer timed out] "}},
        {"2", "timeout:40", {"[Transfer timed out] "}},
        {"2", "stall", {"[Transfer failed (result = FALSE)] "}},
        // A reply of the wrong length is a failed transfer, shown as one.
        {"2", "short-packet:2", {"[Reply of wrong length] "}},
        {"2", "zero-length", {"[Reply of wrong length] "}},
        {"2", "disconnect:30", {"[Unable to open USB driver] "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boards) + " " + c.fault);
        const BinaryRun r = run("--board=hw program rx1", "", usbEnvironment(c.boards, c.fault));
        EXPECT_EQ(r.status, 1);
        for (const std::string& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("qrx-eval program: rx1 was not programmed completely\n"),
                  std::string::npos)
            << r.err;
        // The first message box is the only one.
        const std::size_t box = r.err.find("] ");
        if (box != std::string::npos) {
            EXPECT_EQ(r.err.find("] ", box + 2), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace qrx::testing
