/*
 * Drives runTestMenu through a scripted SimBench console and checks what the menu draws and what
 * reaches the simulated board. A parameterized test compares each chip model's menu screen cell by
 * cell. The other tests feed entry sequences and inspect three things: the pages written between
 * screen clears, the board's chip writes and the message boxes shown. Every script ends with "0",
 * the entry that leaves the menu. Most tests also check that the script was used up, so an item
 * that reads too few or too many lines shows up as a failure.
 */
#include "diag/test_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_bench.h"

namespace qrx::test {
namespace {

// One chip model's expected menu: name becomes the suffix of the instantiated test, chip selects
// the simulated part, and rows hold all twelve labels in screen order.
struct MenuScreenCase {
    const char* name;
    sim::ChipType chip;
    const char* rows[12];  // rows 8 to 19 from column 14
};

// The two models differ only in the memory test label and in the chip name inside the poke, peek
// and reset labels; "(10)" and "(11)" start one column earlier, so every closing parenthesis lines
// up.
const MenuScreenCase kMenuScreens[] = {
    {"Qrx",
     sim::ChipType::Qrx74310,
     {" (1)  uP Interface R/W Test", " (2)  Instruction and Coefficient Memory Test",
      " (3)  Monitor Input Pins", " (4)  Marching 1 on Output Pins",
      " (5)  Poke Data into QRX74310", " (6)  Peek Data from QRX74310",
      " (7)  Poke Data into Eval Board Register", " (8)  Peek Data from Eval Board Register",
      " (9)  QRX74310 HW Reset", "(10)  QRX74310 SW Reset", "(11)  Send SyncO", " (0)  Main Menu"}},
    {"Qrv",
     sim::ChipType::Qrv7431,
     {" (1)  uP Interface R/W Test", " (2)  Instruction, Coefficient and Data Memory Test",
      " (3)  Monitor Input Pins", " (4)  Marching 1 on Output Pins", " (5)  Poke Data into QRV7431",
      " (6)  Peek Data from QRV7431", " (7)  Poke Data into Eval Board Register",
      " (8)  Peek Data from Eval Board Register", " (9)  QRV7431 HW Reset",
      "(10)  QRV7431 SW Reset", "(11)  Send SyncO", " (0)  Main Menu"}},
};

class TestMenuScreen : public ::testing::TestWithParam<MenuScreenCase> {};

TEST_P(TestMenuScreen, ShowsTheModelsLabelsAtTheirCells) {
    const MenuScreenCase& c = GetParam();
    SimBench bench(c.chip);
    // A lone "0" leaves the menu at once, so the screen checked is the first drawing of the menu.
    bench.console.addLine("0");
    CommonConfig common;
    // The target device is taken from the bench so that the configuration names the same chip the
    // bench simulates.
    common.targetDevice = static_cast<std::int16_t>(bench.targetDevice());

    runTestMenu(bench.console, *bench.access, kLpt1, 0, common);

    EXPECT_EQ(bench.console.text(36, 4, 9), "TEST MENU");
    for (int i = 0; i < 12; ++i) {
        const std::string row = bench.console.rowText(8 + i);
        // The row text starts at column 1, so 13 blanks come before each label: a label starting
        // at column 14 appears as 13 spaces followed by, for example, " (1)  uP Interface R/W
        // Test".
        EXPECT_EQ(row, std::string(13, ' ') + c.rows[i]) << "row " << 8 + i;
    }
    // The selection is typed at (33, 21), inside the prompt's trailing blanks.
    EXPECT_EQ(bench.console.text(14, 21, 21), " ENTER SELECTION:  0 ");
}

INSTANTIATE_TEST_SUITE_P(Models, TestMenuScreen, ::testing::ValuesIn(kMenuScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// "abc", an empty line, "12" and "-1" name no item (items are 0 to 11), so each only redraws the
// menu; the write log is cleared first so that only writes these entries cause would remain.
TEST(TestMenu, EntriesWithoutAnItemRedrawTheMenuWithoutTouchingTheBoard) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.console.addLines({"abc", "", "12", "-1", "0"});
    bench.board->clearWriteLog();
    CommonConfig common;

    runTestMenu(bench.console, *bench.access, kLpt1, 0, common);

    EXPECT_TRUE(bench.board->writeLog().empty());
    EXPECT_TRUE(bench.console.scriptEmpty());
}

// Items run on a cleared screen from (5, 5) with the port and select the
// main loop passed, then the menu comes back.
TEST(TestMenu, RunsItemsInTurnOnTheGivenPort) {
    // The bench is on USB board 0 and the menu is given the same port, so every item must use the
    // port it is handed rather than a default.
    SimBench bench(sim::ChipType::Qrv7431, {}, kUsbBoard0, ChipClock::Stopped);
    // The interface test ends by waiting for a key after its result; 'x' is that key.
    bench.console.addLines({"1"}).addKey('x');            // interface test
    // Poke reads an address and then a value; the peek below reads the same address back.
    bench.console.addLines({"5", "0x2003", "0x55"});      // poke
    // Peek waits for a key after printing the value, like the interface test.
    bench.console.addLines({"6", "0x2003"}).addKey('x');  // peek
    // "10" is followed by "1", which that item reads before returning; then "11", "9" and finally
    // "0" to leave.
    bench.console.addLines({"10", "1", "11", "9", "0"});  // resets, SyncO
    CommonConfig common;
    common.targetDevice = 1;

    runTestMenu(bench.console, *bench.access, kUsbBoard0, 0, common);

    const auto& pages = bench.console.pages();
    // Items run on a cleared screen, so each item's output lands in its own page; searching all
    // pages finds it wherever it fell.
    auto pageWith = [&](const std::string& text) {
        for (const std::string& page : pages)
            if (page.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(pageWith("Success!\nPress a key"));
    EXPECT_TRUE(pageWith("Data = 0x55"));
    const ChipWrites writes = chipWrites(*bench.board);
    ASSERT_GE(writes.size(), 3u);
    // Pins the exact order of the last two chip writes, which come from the last items run before
    // "0".
    EXPECT_EQ(writes[writes.size() - 2], (std::pair<std::uint16_t, std::uint32_t>{0x1019, 0}));
    EXPECT_EQ(writes.back(), (std::pair<std::uint16_t, std::uint32_t>{0xF809, 0}));
    EXPECT_TRUE(bench.console.scriptEmpty());
    EXPECT_TRUE(bench.console.messageBoxes().empty());
}

// A board error of one item does not silence the next: each reports its own.
TEST(TestMenu, EachItemReportsItsOwnBoardError) {
    SimBench bench(sim::ChipType::Qrv7431);
    // With noBoard every board access fails, so each of the two interface test runs must raise its
    // own message box.
    bench.transportFaults.noBoard = true;
    bench.console.addLines({"1"}).addKey('x');
    bench.console.addLines({"1"}).addKey('x');
    bench.console.addLine("0");
    CommonConfig common;
    common.targetDevice = 1;

    runTestMenu(bench.console, *bench.access, kLpt1, 0, common);

    EXPECT_EQ(bench.console.messageBoxes().size(), 2u);
    EXPECT_TRUE(bench.console.scriptEmpty());
}

}  // namespace
}  // namespace qrx::test
