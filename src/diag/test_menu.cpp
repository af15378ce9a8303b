/*
 * Draws the test menu, reads a number and runs the item with that number from a table of labels
 * and actions, repeating until 0 is entered. One DiagTarget, built on entry, is handed to every
 * action. The board error latch is cleared before each action, so an action sees only its own
 * errors.
 */
#include "diag/test_menu.h"

#include <array>
#include <optional>

#include "diag/diag_target.h"
#include "diag/interface_test.h"
#include "diag/memory_test.h"
#include "diag/pin_tests.h"
#include "diag/register_access.h"
#include "ui/prompts.h"
#include "ui/screen_furniture.h"

namespace qrx {
namespace {

// Holds one label for each model plus the action; an item's index in the table is its selection
// number.
struct MenuItem {
    const char* qrxLabel;
    const char* qrvLabel;
    void (*action)(DiagTarget&);
};

// Items 1 to 11 on rows 8 to 18, then the way back on row 19.
constexpr std::array<MenuItem, 12> kItems = {{
    {" (0)  Main Menu", " (0)  Main Menu", nullptr},
    {" (1)  uP Interface R/W Test", " (1)  uP Interface R/W Test", runInterfaceTest},
    {" (2)  Instruction and Coefficient Memory Test",
     " (2)  Instruction, Coefficient and Data Memory Test", runMemoryTest},
    {" (3)  Monitor Input Pins", " (3)  Monitor Input Pins", runInputPinMonitor},
    {" (4)  Marching 1 on Output Pins", " (4)  Marching 1 on Output Pins", runMarchingOne},
    {" (5)  Poke Data into QRX74310", " (5)  Poke Data into QRV7431", pokeChipRegister},
    {" (6)  Peek Data from QRX74310", " (6)  Peek Data from QRV7431", peekChipRegister},
    {" (7)  Poke Data into Eval Board Register", " (7)  Poke Data into Eval Board Register",
     pokeBoardRegister},
    {" (8)  Peek Data from Eval Board Register", " (8)  Peek Data from Eval Board Register",
     peekBoardRegister},
    {" (9)  QRX74310 HW Reset ", " (9)  QRV7431 HW Reset ", hardwareReset},
    {"(10)  QRX74310 SW Reset", "(10)  QRV7431 SW Reset", softwareReset},
    {"(11)  Send SyncO ", "(11)  Send SyncO ", sendSyncO},
}};

constexpr int kItemColumn = 14;
constexpr int kFirstItemRow = 8;
constexpr int kLastItemRow = 19;
constexpr int kLineSize = 80;

const char* testMenuLabel(int item, int targetDevice) {
    // at() throws for an item outside 0 to 11; drawMenu only asks for items in that range.
    const MenuItem& entry = kItems.at(static_cast<std::size_t>(item));
    return targetDevice == 1 ? entry.qrvLabel : entry.qrxLabel;
}

void drawMenu(Console& console, int targetDevice) {
    console.clearScreen();
    drawTitleFrame(console);
    console.printAt(36, 4, "TEST MENU");
    // Item n goes on row 7 + n, so item 11 lands on row 18 and row 19 is left for item 0.
    for (int item = 1; item < static_cast<int>(kItems.size()); ++item)
        console.printAt(kItemColumn, kFirstItemRow + item - 1, "%s",
                        testMenuLabel(item, targetDevice));
    console.printAt(kItemColumn, kLastItemRow, "%s", testMenuLabel(0, targetDevice));
    console.printAt(14, 21, " ENTER SELECTION:    ");
    console.moveCursor(33, 21);
}

}  // namespace

void runTestMenu(Console& console, BoardAccess& board, std::int16_t boardPort,
                 std::int16_t boardSelect, const CommonConfig& common) {
    DiagTarget target{console, board, boardPort, boardSelect, common.targetDevice};
    for (;;) {
        drawMenu(console, common.targetDevice);
        // Anything that is not a number just shows the menu again.
        const std::optional<std::int16_t> entry = scanSelection(console.readLine(kLineSize));
        if (!entry) continue;
        const std::int16_t selection = *entry;
        // Item 0's action is null, so this return must come before dispatch; numbers below 0 or
        // above 11 redraw the menu instead.
        if (selection == 0) return;
        if (selection < 0 || selection >= static_cast<int>(kItems.size())) continue;
        // Each item starts on a cleared screen with the cursor at column 5, row 5, where items
        // that print without a position begin.
        console.clearScreen();
        console.moveCursor(5, 5);
        // Each item is a command of its own: a board error of an earlier one
        // must not leave this one without its error box.
        board.clearBoardErrorLatch();
        kItems[static_cast<std::size_t>(selection)].action(target);
    }
}

}  // namespace qrx
