/*
 * Builds the AGC menu screen for one channel and runs it through menu::runMenu: the screen is
 * rebuilt from the channel record, and the selection handler edits that record in place. Items 1
 * to 7 share one table of texts and pointers to members, so the same entry serves the channel
 * field and its lower and upper limits; item 8 edits the settling mode.
 */
#include "menus/agc_menu.h"

#include <array>

#include "menus/menu_engine.h"

namespace qrx {

namespace {

// Items 1 to 7: a real field with its menu line, range line and current line.
struct AgcRealItem {
    int row;
    const char* menuLine;
    const char* rangeLine;
    const char* currentLine;
    // Applied with the same pointer to the channel and to both limit records.
    double ChannelConfig::*field;
};

constexpr const char* kSlewRange = "Range is %+-8.6lg to %+-8.6lg dB/output sample";

// The menu numbers the slew rate sets 0 and 1, the item screens 1 and 2.
constexpr std::array<AgcRealItem, 7> kRealItems{{
    {8, " (1)  Threshold.....................%+-6.4g   dBFS", "Range is %+-8.6lg to %+-8.6lg dBFS",
     "Current AGC Threshold:  %+-10.8lg", &ChannelConfig::agcThreshold},
    {10, " (2)  Minimum Gain..................%+-6.4g   dB", "Range is %+-8.6lg to %+-8.6lg dB",
     "Current Minimum AGC Gain:  %+-10.8lg", &ChannelConfig::agcMinGain},
    {11, " (3)  Maximum Gain..................%+-6.4g   dB", "Range is %+-8.6lg to %+-8.6lg dB",
     "Current Maximum AGC Gain:  %+-10.8lg", &ChannelConfig::agcMaxGain},
    {13, " (4)  Slew Rate 0 (Attack)..........%+-8.4g dB/output", kSlewRange,
     "Current AGC Attack Slew Rate 1:  %+-10.8lg", &ChannelConfig::agcAttack0},
    {14, " (5)  Slew Rate 0 (Decay)...........%+-8.4g dB/output", kSlewRange,
     "Current AGC Decay Slew Rate 1:  %+-10.8lg", &ChannelConfig::agcDecay0},
    {15, " (6)  Slew Rate 1 (Attack)..........%+-8.4g dB/output", kSlewRange,
     "Current AGC Attack Slew Rate 2:  %+-10.8lg", &ChannelConfig::agcAttack1},
    {16, " (7)  Slew Rate 1 (Decay)...........%+-8.4g dB/output", kSlewRange,
     "Current AGC Decay Slew Rate 2:  %+-10.8lg", &ChannelConfig::agcDecay1},
}};

// Any nonzero mode reads as Mean, not just 1.
const char* settleText(std::int16_t mode) {
    return mode != 0 ? "Mean" : "Median";
}

menu::MenuScreen agcScreen(const ChannelConfig& ch, int channelNumber) {
    menu::MenuScreen screen;
    auto& l = screen.lines;
    l.push_back({33, 4, menu::format("Channel %i AGC", channelNumber)});
    l.push_back({14, 7, "OUTPUT LEVEL"});
    l.push_back({14, 9, "LIMITS"});
    l.push_back({14, 12, "SLEW RATES"});
    for (const AgcRealItem& item : kRealItems) {
        // Each line's format takes the field's current value, so the numbers shown are the
        // record's at the time the screen is built.
        l.push_back({14, item.row, menu::format(item.menuLine, ch.*item.field)});
    }
    l.push_back({14, 17, "Mode"});
    l.push_back(
        {14, 18,
         menu::format(" (8)  AGC Settles to................%s", settleText(ch.agcSettleMode))});
    l.push_back({14, 19, " (0)  Main Menu"});
    l.push_back({14, 21, " ENTER SELECTION:    "});
    screen.entryColumn = 33;
    screen.entryRow = 21;
    return screen;
}

}  // namespace

void agcMenu(Console& console, ChannelConfig& ch, const ChannelLimits& lower,
             const ChannelLimits& upper, int channelNumber) {
    menu::runMenu(
        console, [&] { return agcScreen(ch, channelNumber); },
        [&](std::optional<std::int16_t> entry) {
            console.clearScreen();
            console.moveCursor(5, 5);
            // No number entered: nothing changes, and false is returned as for any item but 0.
            if (!entry) return false;
            int n = *entry;
            if (n == 0) return true;
            if (n >= 1 && n <= 7) {
                // Item n sits at index n - 1; 3 selects Maximum Gain, on row 11.
                const AgcRealItem& item = kRealItems[static_cast<size_t>(n - 1)];
                // A reference, so promptRealAt writes the new value straight into the channel
                // record.
                double& field = ch.*item.field;
                console.write(menu::format(item.rangeLine, lower.*item.field, upper.*item.field));
                console.moveCursor(5, 7);
                console.write(menu::format(item.currentLine, field));
                // The bounds come from the same member of the lower and upper limit records as the
                // range line printed above.
                menu::promptRealAt(console, 5, 9, field, lower.*item.field, upper.*item.field);
            } else if (n == 8) {
                console.write(
                    menu::format("Current AGC Settling Mode:  %s", settleText(ch.agcSettleMode)));
                console.moveCursor(5, 6);
                console.write("0 = Median  1 = Mean  ");
                // Bounded by the limit records' agcSettleMode rather than by the two choices
                // listed.
                menu::promptShortAt(console, 5, 7, ch.agcSettleMode, lower.agcSettleMode,
                                    upper.agcSettleMode);
            }
            // Only item 0 returns true; items 1 to 8 and unknown numbers fall through to false.
            return false;
        });
}

}  // namespace qrx
