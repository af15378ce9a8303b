/*
 * Shows one channel's menu and returns the item chosen, 0 to 4, redrawing until a valid entry
 * arrives.
 */
#include "menus/channel_menu.h"

#include "menus/menu_engine.h"

namespace qrx {

std::int16_t channelMenu(Console& console, int channelNumber) {
    menu::MenuScreen screen;
    screen.lines = {
        {36, 4, menu::format("CHANNEL %i", channelNumber)},
        {6, 6, " (1) Data Path Menu"},
        {6, 7, " (2) AGC Menu"},
        {6, 8, " (3) Serial Output Menu"},
        {6, 9, " (4) Sync/Test Menu"},
        {6, 10, " (0) Main Menu"},
        {6, 12, " ENTER SELECTION:  "},
    };
    screen.entryColumn = 26;
    screen.entryRow = 12;
    for (;;) {
        auto entry = menu::showMenu(console, screen);
        // Anything else, including no entry, loops back to show the screen again; the caller acts
        // on the number.
        if (entry && *entry >= 0 && *entry <= 4) return *entry;
    }
}

}  // namespace qrx
