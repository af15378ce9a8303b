// Initialize board and Select D/A Source against the simulated board.
#include "board/board_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "board/fpga_load.h"
#include "board_fixture.h"

namespace qrx::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder named after the test, with a synthetic a009.bit that
// initializeBoard can load.
class BoardCommandsTest : public BoardFixture {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qrx-commands-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers from an earlier run of the same test are removed before the folder is made
        // again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(writeSyntheticBitstream((dir / "a009.bit").string()));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Keeps only the values written to register 0, in the order they were written.
    std::vector<std::uint16_t> register0Writes() const {
        std::vector<std::uint16_t> out;
        for (const auto& [reg, value] : board.registerWrites)
            if (reg == 0) out.push_back(value);
        return out;
    }

    fs::path dir;
};

TEST_F(BoardCommandsTest, InitializeLoadsTheBitstreamAndSelectsTheClock) {
    struct Case {
        std::int16_t source;
        std::vector<std::uint16_t> writes;
    };
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        // For sources 0 to 2, register 0 gets (source + 1) << 6 with 0x02 and then 0x03 added: 0
        // gives 0x42 and 0x43, 2 gives 0xC2 and 0xC3. Sources 3 and -1 write nothing to register
        // 0, but the bitstream is still loaded once and no box appears.
        for (const Case& c : {Case{0, {0x42, 0x43}}, Case{1, {0x82, 0x83}}, Case{2, {0xC2, 0xC3}},
                              Case{3, {}}, Case{-1, {}}}) {
            SCOPED_TRACE(std::to_string(port) + " source " + std::to_string(c.source));
            board.registerWrites.clear();
            const int loadsBefore = board.fpgaLoads;
            initializeBoard(access, port, dir.string(), c.source);
            EXPECT_EQ(board.fpgaLoads, loadsBefore + 1);
            EXPECT_EQ(register0Writes(), c.writes);
            EXPECT_TRUE(console.messageBoxes().empty());
        }
    }
}

// A bitstream that cannot be opened gives one box naming the path it looked for, and the clock
// selection for source 2 is still written.
TEST_F(BoardCommandsTest, InitializeWritesTheClockEvenWhenTheBitstreamIsMissing) {
    initializeBoard(access, kLpt1, (dir / "elsewhere").string(), 2);
    EXPECT_EQ(captions(), std::vector<std::string>{"FPGA Configuration Error"});
    EXPECT_NE(console.messageBoxes()[0].text.find("/elsewhere/a009.bit"), std::string::npos);
    EXPECT_EQ(register0Writes(), (std::vector<std::uint16_t>{0xC2, 0xC3}));
}

TEST_F(BoardCommandsTest, SelectDaSourceChangesOnlyBitsFiveAndFour) {
    struct Case {
        std::uint16_t before;
        const char* entry;
        std::uint16_t after;
    };
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        // The cases touch only the 0x30 bits: entry "2" turns 0x83 into 0xA3, "0" clears them, "1"
        // leaves 0x10, and "9" ends as 0x30. An empty entry keeps the old value but still writes
        // it once.
        for (const Case& c : {Case{0x83, "2", 0xA3}, Case{0x83, "", 0x83}, Case{0xB3, "0", 0x83},
                              Case{0xFFFF, "1", 0xFFDF}, Case{0x00C3, "9", 0x00F3}}) {
            SCOPED_TRACE(std::to_string(port) + " entry '" + c.entry + "'");
            board.regs[0] = c.before;
            board.registerWrites.clear();
            // A fresh screen holds the scripted entry, with a BoardAccess bound to it, so each
            // case sees only its own input and output.
            MemoryConsole screen;
            screen.addLine(c.entry);
            BoardAccess a(screen, clock, ports, usb);
            selectDaSource(screen, a, port, 0);
            EXPECT_EQ(register0Writes(), std::vector<std::uint16_t>{c.after});
            // Both lines of the source menu must be on the screen at row 5 and row 9, starting at
            // column 5.
            EXPECT_EQ(screen.text(5, 5, 29), "    TP5, DACI       TP6, DACQ");
            EXPECT_EQ(screen.text(5, 9, 26), " 3:   SD1A            SD2A");
        }
    }
}

// After the read error's single box, the command still consumes the scripted entry instead of
// leaving it unread.
TEST_F(BoardCommandsTest, SelectDaSourceGoesOnQuietlyAfterABoardError) {
    faults.noBoard = true;
    console.addLine("1");
    selectDaSource(console, access, kLpt1, 0);
    EXPECT_EQ(captions(), std::vector<std::string>{"Port read error 0"});
    EXPECT_TRUE(console.scriptEmpty());
}

}  // namespace
}  // namespace qrx::testing
