// The program and batch subcommands on a saved, computed set.
#include "board/board_subcommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board_test_support.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_usb_device.h"
#include "ui/memory_console.h"

namespace qrx::testing {
namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, and every saved file starts from the base path rx1 inside it.
class BoardSubcommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qrx-subcommand-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        base = (dir / "rx1").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a complete set to disk: the common file with the given port, the per-channel files
    // and the computed register files, so program and batch have everything they read.
    void saveSet(std::int16_t port) {
        CommonConfig common;
        setCommonDefaults(common);
        common.boardPort = port;
        // QRX74310 adds no register 28 lines, which keeps the count of 1430 chip writes and batch
        // lines fixed.
        common.targetDevice = 0;  // QRX74310: no register 28 lines
        std::array<ChannelConfig, kChannelCount> channels;
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
        MemoryConsole console;
        ASSERT_EQ(saveCommonFile(console, common, base), 0);
        for (int n = 0; n < kChannelCount; ++n)
            ASSERT_EQ(saveChannelFile(console, channels[n], base, n), 0);
        ASSERT_EQ(computeRegisterFileSet(console, base, common, channels), 0);
    }

    // Builds new providers over the shared board and faults each time and passes the .top path, so
    // faults set before the call reach this run.
    int program() {
        sim::SimPortIoProvider ports(board, faults);
        sim::SimUsbDeviceProvider usb(board, faults, clock);
        return runProgramCommand(base + ".top", clock, ports, usb, messages);
    }

    fs::path dir;
    std::string base;
    ManualClock clock;
    RecordingBoard board;
    sim::TransportFaults faults;
    std::ostringstream messages;
};

TEST_F(BoardSubcommandsTest, ProgramWritesTheWholeSetOverTheSavedPort) {
    // Port 888 is the parallel port. This test passes the base path without ".top", which also
    // works.
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{-2}}) {
        SCOPED_TRACE(port);
        board.chipWrites.clear();
        messages.str("");
        saveSet(port);
        sim::SimPortIoProvider ports(board, faults);
        sim::SimUsbDeviceProvider usb(board, faults, clock, 2);
        EXPECT_EQ(runProgramCommand(base, clock, ports, usb, messages), 0) << messages.str();
        // The whole set comes to 1430 chip writes, and success prints nothing.
        EXPECT_EQ(board.chipWrites.size(), 1430u);
        EXPECT_EQ(messages.str(), "");
    }
}

TEST_F(BoardSubcommandsTest, ProgramFailsWithTheReason) {
    struct Case {
        const char* name;
        const char* removed;
        bool noBoard;
        const char* message;
    };
    // A missing .top cannot be read, a missing .r1 leaves the set without register value files,
    // and a missing board fails the first port write.
    for (const Case& c : {Case{"set missing", ".top", false, "cannot read "},
                          Case{"register file missing", ".r1", false, "has no register value files"},
                          Case{"no board", nullptr, true, "[Port write error 7] "}}) {
        SCOPED_TRACE(c.name);
        saveSet(888);
        // saveSet writes every file again first, so a file removed in one case is back for the
        // next.
        if (c.removed) fs::remove(base + c.removed);
        faults.noBoard = c.noBoard;
        messages.str("");
        board.chipWrites.clear();
        EXPECT_EQ(program(), 1);
        EXPECT_NE(messages.str().find(c.message), std::string::npos) << messages.str();
        // A set that cannot be used leaves the board alone.
        if (c.removed) EXPECT_TRUE(board.chipWrites.empty());
    }
}

TEST_F(BoardSubcommandsTest, BatchWritesTheFileBesideTheSet) {
    saveSet(-3);
    EXPECT_EQ(runBatchCommand(base, clock, messages), 0) << messages.str();
    std::ifstream in(base + ".bat");
    std::string first;
    std::getline(in, first);
    // rfind with position 0 checks that the first line starts with the wr743 text.
    EXPECT_EQ(first.rfind("wr743 0xFFFFFFFD 0 0xF800 0x", 0), 0u) << first;
    int lines = 1;
    for (std::string line; std::getline(in, line);) ++lines;
    // Batch writes one line per chip write, 1430 lines for the same set as program.
    EXPECT_EQ(lines, 1430);

    fs::remove(base + ".r3");
    // messages is not cleared, so the search below looks through everything written so far.
    EXPECT_EQ(runBatchCommand(base, clock, messages), 1);
    EXPECT_NE(messages.str().find("COULD NOT OPEN FILE " + base + ".r3"), std::string::npos);
}

}  // namespace
}  // namespace qrx::testing
