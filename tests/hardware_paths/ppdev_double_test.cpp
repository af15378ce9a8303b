// The program's binary, unchanged, over the ppdev interposer: the ppdev
// adapter's open/ioctl/close calls reach the simulated board's parallel-port
// front, so a wrong request, a missing claim or a mixed-up status or control
// bit in the adapter leaves the board unprogrammed here.
#include <gtest/gtest.h>

#include "binary_session.h"

namespace qrx::testing {
namespace {

class PpdevDoubleTest : public BinarySession {
  protected:
    std::string ppdevEnvironment(const std::string& ports, const std::string& fault = "") {
        // The sanitizer runtime is loaded after the interposer, on purpose.
        return "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
               std::string(QRX_PPDEV_DOUBLE) + "' QRX_PPDEV_DOUBLE_PORTS='" + ports +
               "' QRX_PPDEV_DOUBLE_FAULT='" + fault + "' QRX_PPDEV_DOUBLE_DUMP='" +
               (dir / "chip.txt").string() + "' QRX_PPDEV_DOUBLE_TRACE='" +
               (dir / "trace.txt").string() + "'";
    }
};

TEST_F(PpdevDoubleTest, ProgramLoadsTheRegisterFilesIntoTheChip) {
    saveSet(632);
    // The board is on the second port (0x278); the first is left alone.
    const BinaryRun r = run("--board=hw program rx1", "", ppdevEnvironment("0:0x378,1:0x278"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    expectChipHolds("chip.txt", kWholeSet);
    EXPECT_EQ(slurp("trace.txt"),
              "open /dev/parport1\nclaim /dev/parport1\nrelease /dev/parport1\n"
              "close /dev/parport1\n");
}

TEST_F(PpdevDoubleTest, InterfaceTestPassesOverThePort) {
    saveSet(888);
    const BinaryRun r = run("--board=hw rx1", "15\n1\n\n0\n20\n", ppdevEnvironment("0:0x378"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Success!"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("] "), std::string::npos) << r.err;
}

TEST_F(PpdevDoubleTest, PortOutOfReachIsExplainedAndTheProgramEnds) {
    struct Case {
        const char* ports;
        const char* fault;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"0:0x378", "eacces", {"/dev/parport0", "0x378", "group lp"}},
        {"0:0x378", "enoent", {"/dev/parport0", "0x378"}},
        {"0:0x378", "ebusy", {"/dev/parport0", "0x378"}},
        // No ppdev port at this base: direct access is tried and refused.
        {"1:0x278", "", {"0x378", "modprobe ppdev", "root"}},
    };
    saveSet(888);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ports) + " " + c.fault);
        std::filesystem::remove(dir / "trace.txt");
        const BinaryRun r = run("--board=hw program rx1", "", ppdevEnvironment(c.ports, c.fault));
        EXPECT_EQ(r.status, 1);
        // One message, then nothing more is tried.
        EXPECT_EQ(r.err.rfind("[Parallel port not available] ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("] ", r.err.find("] ") + 2), std::string::npos) << r.err;
        for (const std::string& m : c.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        const std::string trace = slurp("trace.txt");
        EXPECT_EQ(trace.find("while claimed"), std::string::npos) << trace;
        if (std::string(c.ports) == "1:0x278") {
            EXPECT_NE(trace.find("ioperm 888 "), std::string::npos) << trace;
        }
    }
}

}  // namespace
}  // namespace qrx::testing
