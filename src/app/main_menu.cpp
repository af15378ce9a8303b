/*
 * Draws a fixed table of menu lines and an optional one-line status, then reads a line and repeats
 * the whole drawing until the entry parses to 1 to 17 or 20.
 */
#include "app/main_menu.h"

#include <algorithm>

#include "ui/prompts.h"
#include "ui/screen_furniture.h"

namespace qrx {

namespace {

struct MenuText {
    int column;
    int row;
    const char* text;
};

// Column, row and text of each line; Initialize board sits in a second column at 49, beside item
// 1.
constexpr MenuText kMainMenu[] = {
    {36, 4, "MAIN MENU"},
    {6, 6, " (1) Signal Routing & Common Chip Setup"},
    {6, 7, " (2) Input Level Detector"},
    {6, 8, " (3) Channel 0 Menu"},
    {6, 9, " (4) Channel 1 Menu"},
    {6, 10, " (5) Channel 2 Menu"},
    {6, 11, " (6) Channel 3 Menu"},
    {6, 12, " (7) Copy Channel Configuration "},
    {6, 13, " (8) Load Configuration File"},
    {6, 14, " (9) Save Configuration File"},
    {6, 15, "(10) Compute Register Value Files"},
    {6, 16, "(11) Data Collection & Display Settings"},
    {6, 17, "(12) Program Eval Board"},
    {6, 18, "(13) Run and Display"},
    {6, 19, "(14) Generate Batch File"},
    {6, 20, "(15) Test Menu"},
    {6, 21, "(16) Select D/A Source"},
    {6, 22, "(20) Exit"},
    {49, 6, "(17) Initialize board"},
    {6, 23, " ENTER SELECTION:  "},
};

// The status goes on the last console row, below the selection prompt on row 23.
constexpr int kStatusRow = Console::kRows - 1;

// 18 and 19 are not offered, so they count as invalid entries.
bool isSelection(std::int16_t n) {
    return (n >= 1 && n <= 17) || n == 20;
}

}  // namespace

std::int16_t showMainMenu(Console& console, std::int16_t currentCode, std::string_view statusRow) {
    std::int16_t selection = currentCode;
    do {
        console.clearScreen();
        drawTitleFrame(console);
        for (const MenuText& t : kMainMenu) console.printAt(t.column, t.row, "%s", t.text);
        // Column 79 at most: writing the last cell would wrap and scroll.
        if (!statusRow.empty())
            console.printAt(1, kStatusRow, "%.*s",
                            static_cast<int>(std::min<std::size_t>(statusRow.size(), 79)),
                            statusRow.data());
        // Puts the cursor after the ENTER SELECTION prompt on row 23.
        console.moveCursor(26, 23);
        const std::string entry = console.readLine(80);
        // The loop only repeats on an invalid selection, so a failed parse keeps an invalid value
        // and the menu is drawn again.
        if (auto n = scanSelection(entry)) selection = *n;
    } while (!isSelection(selection));
    return selection;
}

}  // namespace qrx
