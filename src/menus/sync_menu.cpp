/*
 * Shows one channel's eight SyncIn switches as Enabled or Disabled and edits them one at a time.
 * kItems ties each menu number to its ChannelConfig field and to the wording of its edit screen.
 * runMenu asks syncScreen to rebuild the list from the live values. The entry handler then prompts
 * for a new value within that field's lower and upper limits.
 */
#include "menus/sync_menu.h"

#include <array>

#include "menus/menu_engine.h"

namespace qrx {

namespace {

// One switch; both the menu line and the edit-screen text take the state word through %s.
struct SyncItem {
    const char* menuLine;   // at (14, 6 + item)
    const char* stateLine;  // item screen, at (5, 5)
    std::int16_t ChannelConfig::*field;
};

// The menu rows follow the item numbers; the item screens name the same
// switches in their own words.
constexpr std::array<SyncItem, 8> kItems{{
    {" (1)  Load Carrier NCO Freq on SyncIn......... %s", "Load Carrier NCO on SyncIn:  %s",
     &ChannelConfig::syncLoadCarrierNco},
    {" (2)  Clear Carrier NCO Feedback on SyncIn.... %s",
     "Clear Carrier NCO Phase Accum. on SyncIn:  %s", &ChannelConfig::syncClearCarrierNco},
    {" (3)  Reset CIC Filter on SyncIn.............. %s", "Reset CIC Fitler on SyncIn:  %s",
     &ChannelConfig::syncResetCic},
    {" (4)  Reset FIR Filters on SyncIn............. %s", "Reset FIR Filters on SyncIn:  %s",
     &ChannelConfig::syncResetFir},
    {" (5)  Load Timing NCO Frequency on SyncIn..... %s", "Load Timing NCO on SyncIn:  %s",
     &ChannelConfig::syncLoadTimingNco},
    {" (6)  Clear Timing NCO Feedback on SyncIn..... %s",
     "Clear Timing NCO Phase Accum. on SyncIn:  %s", &ChannelConfig::syncClearTimingNco},
    {" (7)  Reset AGC on SyncIn..................... %s", "Reset AGC on SyncIn:  %s",
     &ChannelConfig::syncResetAgc},
    {" (8)  Reset Output on SyncIn.................. %s", "Reset Serial Output on SyncIn:  %s",
     &ChannelConfig::syncResetOutput},
}};

// Any nonzero value counts as Enabled, not only 1.
const char* enabledText(std::int16_t value) {
    return value != 0 ? "Enabled" : "Disabled";
}

menu::MenuScreen syncScreen(const ChannelConfig& ch, int channelNumber) {
    menu::MenuScreen screen;
    screen.lines.push_back({30, 4, menu::format("Channel %i Sync Menu", channelNumber)});
    // Item i (counting from 0) goes on row 7 + i, so items 1 to 8 take rows 7 to 14. Row 15 stays
    // blank before the Main Menu line on row 16.
    for (size_t i = 0; i < kItems.size(); ++i) {
        screen.lines.push_back(
            {14, 7 + static_cast<int>(i),
             menu::format(kItems[i].menuLine, enabledText(ch.*kItems[i].field))});
    }
    screen.lines.push_back({14, 16, " (0)  Main Menu"});
    screen.lines.push_back({14, 18, " ENTER SELECTION:    "});
    // Places the entry inside the blank tail of the prompt that starts at column 14 on row 18.
    screen.entryColumn = 33;
    screen.entryRow = 18;
    return screen;
}

}  // namespace

void syncMenu(Console& console, ChannelConfig& ch, const ChannelLimits& lower,
              const ChannelLimits& upper, int channelNumber) {
    menu::runMenu(
        console, [&] { return syncScreen(ch, channelNumber); },
        [&](std::optional<std::int16_t> entry) {
            // The screen is cleared first, so an item's edit text appears on a blank page at (5,
            // 5).
            console.clearScreen();
            console.moveCursor(5, 5);
            if (!entry) return false;
            // Returns true only for 0, the Main Menu entry; every other path returns false.
            if (*entry == 0) return true;
            // Numbers outside 1 to 8 are ignored.
            if (*entry < 1 || *entry > static_cast<int>(kItems.size())) return false;
            const SyncItem& item = kItems[static_cast<size_t>(*entry - 1)];
            std::int16_t& field = ch.*item.field;
            console.write(menu::format(item.stateLine, enabledText(field)));
            console.moveCursor(5, 6);
            console.write("0 = Disabled  1 = Enabled  ");
            // The limits are read through the same member pointer, so each switch is bounded by
            // its own field: item 3 uses lower.syncResetCic and upper.syncResetCic.
            menu::promptShortAt(console, 5, 7, field, lower.*item.field, upper.*item.field);
            return false;
        });
}

}  // namespace qrx
