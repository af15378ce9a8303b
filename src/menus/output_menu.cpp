/*
 * Runs one channel's output menu over its ChannelConfig record. outputScreen lays out the sync
 * settings, the delays, the phase and magnitude settings, the per-slot settings of both outputs
 * side by side, and the pin routing. Each pass rebuilds the screen from the record. runItem sends
 * entries 1 to 7 to single-value screens, 8 to 14 to output 1's slots, 15 to 21 to output 2's
 * slots, and 22 to 29 to the routing flags. All edits are bounded by the lower and upper limit
 * records. The tables for output 2's formats are ten-entry views of output 1's, so code 10 (32-bit
 * floating) reads as undefined on output 2.
 */
#include "menus/output_menu.h"

#include <array>

#include "menus/menu_engine.h"

namespace qrx {

namespace {

// Each cell is padded to seven characters so the slot columns line up on the menu.
constexpr std::array<const char*, 8> kTypeCells{"zeros  ", "I      ", "Q      ", "Mag    ",
                                                "Phase  ", "I2     ", "Q2     ", "AGC    "};
// Each cell is nine characters wide and indexed by format code. Code 0 is printed as " 0 fixed ".
constexpr std::array<const char*, 11> kFormatCells1{
    " 0 fixed ", " 4 fixed ", " 6 fixed ", " 8 fixed ", "10 fixed ", "12 fixed ",
    "16 fixed ", "20 fixed ", "24 fixed ", "32 fixed ", "32 float "};
// Output 2 has no floating-point format.
constexpr std::span<const char* const> kFormatCells2(kFormatCells1.data(), 10);

constexpr std::array<const char*, 8> kTypeCurrent{
    "Current Data Type:  zeros", "Current Data Type:  I",     "Current Data Type:  Q",
    "Current Data Type:  Mag",   "Current Data Type:  Phase", "Current Data Type:  I2",
    "Current Data Type:  Q2",    "Current Data Type:  AGC"};
constexpr std::array<const char*, 8> kTypeList{"0 = zeros", "1 = I",  "2 = Q",  "3 = Mag",
                                               "4 = Phase", "5 = I2", "6 = Q2", "7 = AGC"};
constexpr std::array<const char*, 11> kFormatCurrent1{
    "Current Format:  slot disabled",  "Current Format:  4 bit fixed",
    "Current Format:  6 bit fixed",    "Current Format:  8 bit fixed",
    "Current Format:  10 bit fixed",   "Current Format:  12 bit fixed",
    "Current Format:  16 bit fixed",   "Current Format:  20 bit fixed",
    "Current Format:  24 bit fixed",   "Current Format:  32 bit fixed",
    "Current Format:  32 bit floating"};
// A view of the first ten entries, so output 2's format 10 falls outside it and shows "Current
// Format:  undefined".
constexpr std::span<const char* const> kFormatCurrent2(kFormatCurrent1.data(), 10);
constexpr std::array<const char*, 11> kFormatList1{
    " 0 = disabled ", " 1 =  4b fixed", " 2 =  6b fixed",   " 3 =  8b fixed",
    " 4 = 10b fixed", " 5 = 12b fixed", " 6 = 16b fixed",   " 7 = 20b fixed",
    " 8 = 24b fixed", " 9 = 32b fixed", "10 = 32b floating"};
// The format prompt for output 2 lists codes 0 to 9 only.
constexpr std::span<const char* const> kFormatList2(kFormatList1.data(), 10);

// The fallback shared by both slot texts for type and format codes that fall outside their table.
constexpr const char* kUndefined = "undefined";

constexpr std::array<const char*, 3> kSyncPosition{" (2)  Sync Position... Early",
                                                   " (2)  Sync Position... Late",
                                                   " (2)  Sync Position... Coincident"};
constexpr std::array<const char*, 4> kPhaseGain{
    " (6)  Phase Gain..... x1", " (6)  Phase Gain..... x2", " (6)  Phase Gain..... x4",
    " (6)  Phase Gain..... x8"};
constexpr std::array<const char*, 4> kMagGain{
    " (7)  Mag Gain....... x1", " (7)  Mag Gain....... x2", " (7)  Mag Gain....... x4",
    " (7)  Mag Gain....... x8"};
// Shared by the phase gain item and the magnitude gain item, which use the same codes 0 to 3.
constexpr std::array<const char*, 4> kGainList{"0 = x1", "1 = x2", "2 = x4", "3 = x8"};

// Any nonzero value counts as Y, not just 1.
const char* yesNo(std::int16_t v) {
    return v != 0 ? "Y" : "N";
}
const char* enabledText(std::int16_t v) {
    return v != 0 ? "Enabled" : "Disabled";
}

// The left-hand fields use column 2 and the phase and magnitude fields use column 40. The
// selection is read at (22, 24), just after the "ENTER SELECTION:" text.
menu::MenuScreen outputScreen(const ChannelConfig& ch, int channelNumber) {
    menu::MenuScreen screen;
    auto& l = screen.lines;
    l.push_back({29, 4, menu::format(" Channel %i Output Menu", channelNumber)});
    l.push_back(
        {2, 6, menu::format(" (1)  Sync Active..... %s", ch.syncPolarity != 0 ? "High" : "Low")});
    l.push_back({2, 7,
                 std::string(menu::pick(kSyncPosition, ch.syncPosition,
                                        " (2)  Sync Position... undefined"))});
    l.push_back({2, 8, menu::format(" (3)  Output Delay.... %i ", ch.outputDelay)});
    l.push_back({2, 9, "Output 1:                             Output 2:  "});
    l.push_back({2, 10, "     Slot Type    Bits    Sync             Slot Type    Bits"});
    // Row 10 + s holds slot s of both outputs, labelled with item numbers s + 7 and s + 14. These
    // match runItem's ranges 8 to 14 and 15 to 21. With %2i, slot 1 prints "( 8)" on the left and
    // "(15)" on the right.
    for (int s = 1; s <= kSlotCount; ++s) {
        l.push_back({2, 10 + s,
                     menu::format("(%2i)  %i   %s        (%2i)  %i   %s", s + 7, s,
                                  output1SlotText(ch, s - 1).c_str(), s + 14, s,
                                  output2SlotText(ch, s - 1).c_str())});
    }
    l.push_back(
        {40, 5, menu::format(" (4)  Phase Output... %s", ch.phaseOutput != 0 ? "Phase" : "dp/dt")});
    // While phaseOutput is nonzero, the delay is not printed at all.
    l.push_back({40, 6,
                 ch.phaseOutput != 0 ? std::string(" (5)  dp/dt Delay ... n/a")
                                     : menu::format(" (5)  dp/dt Delay.... %i", ch.dpdtDelay)});
    l.push_back(
        {40, 7,
         std::string(menu::pick(kPhaseGain, ch.phaseGain, " (6)  Phase Gain..... undefined"))});
    l.push_back(
        {40, 8, std::string(menu::pick(kMagGain, ch.magGain, " (7)  Mag Gain....... undefined"))});
    l.push_back({2, 19,
                 menu::format("Route 1 to:  (22) SD1A.. %s   (23) SD1B.. %s   (24) SD1C.. %s   "
                              "(25) SD1D.. %s",
                              yesNo(ch.routeOut1[0]), yesNo(ch.routeOut1[1]),
                              yesNo(ch.routeOut1[2]), yesNo(ch.routeOut1[3]))});
    l.push_back({2, 20,
                 menu::format("Route 2 to:  (26) SD2A.. %s   (27) SD2B.. %s   (28) SD2C.. %s   "
                              "(29) SD2D.. %s",
                              yesNo(ch.routeOut2[0]), yesNo(ch.routeOut2[1]),
                              yesNo(ch.routeOut2[2]), yesNo(ch.routeOut2[3]))});
    l.push_back({2, 22, " (0) Main Menu"});
    l.push_back({2, 24, "ENTER SELECTION:    "});
    screen.entryColumn = 22;
    screen.entryRow = 24;
    return screen;
}

// Clears the screen between the successive screens of one item. It restores the (5, 5) starting
// cursor that the first screen got from the menu loop.
void nextScreen(Console& console) {
    console.clearScreen();
    console.moveCursor(5, 5);
}

// Items 8 to 21: slot s of output 1 in three screens, of output 2 in two.
void editSlot(Console& console, ChannelConfig& ch, const ChannelLimits& lo, const ChannelLimits& hi,
              int output, size_t s) {
    // Any output number other than 1 selects output 2's arrays. The slot index s is used unchanged
    // for the value arrays and for their limits.
    auto& types = output == 1 ? ch.out1SlotType : ch.out2SlotType;
    auto& formats = output == 1 ? ch.out1SlotFormat : ch.out2SlotFormat;
    const auto& typeLo = output == 1 ? lo.out1SlotType : lo.out2SlotType;
    const auto& typeHi = output == 1 ? hi.out1SlotType : hi.out2SlotType;
    const auto& formatLo = output == 1 ? lo.out1SlotFormat : lo.out2SlotFormat;
    const auto& formatHi = output == 1 ? hi.out1SlotFormat : hi.out2SlotFormat;

    menu::runChoice(
        console,
        {std::string(menu::pick(kTypeCurrent, types[s], "Current Data Type:  undefined")), 6,
         kTypeList, 14},
        types[s], typeLo[s], typeHi[s]);
    nextScreen(console);
    // Output 1 gets the full eleven-entry tables, and output 2 the ten-entry views without the
    // floating-point code.
    auto current = output == 1 ? std::span<const char* const>(kFormatCurrent1) : kFormatCurrent2;
    auto list = output == 1 ? std::span<const char* const>(kFormatList1) : kFormatList2;
    menu::runChoice(
        console,
        {std::string(menu::pick(current, formats[s], "Current Format:  undefined")), 6, list, 18},
        formats[s], formatLo[s], formatHi[s]);
    // Output 2 slots have no sync flag, so its slot item ends after two screens.
    if (output != 1) return;
    nextScreen(console);
    console.write(menu::format("Sync Pulse:  %s", enabledText(ch.out1SlotSync[s])));
    menu::drawLines(console, {{5, 7, "0 = No Sync Pulse"}, {5, 8, "1 = Sync Pulse"}});
    menu::promptShortAt(console, 5, 10, ch.out1SlotSync[s], lo.out1SlotSync[s], hi.out1SlotSync[s]);
}

// Shows the pin name with the route's state and takes a 0 or 1 choice. The entered value is still
// bounded only by the limit records.
void editRoute(Console& console, std::int16_t& field, std::int16_t lower, std::int16_t upper,
               const char* pin) {
    console.write(menu::format("Output to %s:  %s", pin, enabledText(field)));
    menu::drawLines(console, {{5, 7, " 0 = Disabled"}, {5, 8, " 1 = Enabled"}});
    menu::promptShortAt(console, 5, 10, field, lower, upper);
}

constexpr std::array<const char*, 4> kPins1{"SD1A", "SD1B", "SD1C", "SD1D"};
constexpr std::array<const char*, 4> kPins2{"SD2A", "SD2B", "SD2C", "SD2D"};

// Items 1 to 7 return from the switch. Everything else reaches the range checks below, and numbers
// outside 1 to 29 do nothing. The slot index is counted from 0, so item 8 edits slot 0 of output 1
// and item 15 edits slot 0 of output 2.
void runItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo, const ChannelLimits& hi,
             int n) {
    switch (n) {
        case 1: {
            static constexpr std::array<const char*, 2> list{"0 = Active Low", "1 = Active High"};
            menu::runChoice(console,
                            {menu::format("Current Sync Polarity:  %s",
                                          ch.syncPolarity != 0 ? "Active High" : "Active Low"),
                             7, list, 10},
                            ch.syncPolarity, lo.syncPolarity, hi.syncPolarity);
            return;
        }
        case 2: {
            static constexpr std::array<const char*, 3> current{
                "Current Sync Position:  Early", "Current Sync Position:  Late",
                "Current Sync Position:  Coincident"};
            static constexpr std::array<const char*, 3> list{"0 = Early", "1 = Late",
                                                             "2 = Coincident (w/ First Bit)"};
            menu::runChoice(console,
                            {std::string(menu::pick(current, ch.syncPosition,
                                                    "Current Sync Position:  undefined")),
                             7, list, 11},
                            ch.syncPosition, lo.syncPosition, hi.syncPosition);
            return;
        }
        case 3:
            menu::promptShortInRange(console, "Current Output Delay:   ", ch.outputDelay,
                                     lo.outputDelay, hi.outputDelay);
            return;
        case 4: {
            static constexpr std::array<const char*, 2> list{"0 = dp/dt", "1 = phase"};
            menu::runChoice(console,
                            {menu::format("Current Phase Output Mode:  %s",
                                          ch.phaseOutput != 0 ? "phase" : "dp/dt"),
                             7, list, 10},
                            ch.phaseOutput, lo.phaseOutput, hi.phaseOutput);
            return;
        }
        case 5:
            // Edits the delay even while the menu shows it as n/a.
            menu::promptShortInRange(console, "Current dp/dt Delay:   ", ch.dpdtDelay, lo.dpdtDelay,
                                     hi.dpdtDelay);
            return;
        case 6: {
            static constexpr std::array<const char*, 4> current{
                "Current Phase Gain:  x1", "Current Phase Gain:  x2", "Current Phase Gain:  x4",
                "Current Phase Gain:  x8"};
            menu::runChoice(
                console,
                {std::string(menu::pick(current, ch.phaseGain, "Current Phase Gain:  undefined")),
                 6, kGainList, 12},
                ch.phaseGain, lo.phaseGain, hi.phaseGain);
            return;
        }
        case 7: {
            static constexpr std::array<const char*, 4> current{
                "Current Magnitude Gain:  x1", "Current Magnitude Gain:  x2",
                "Current Magnitude Gain:  x4", "Current Magnitude Gain:  x8"};
            menu::runChoice(
                console,
                {std::string(menu::pick(current, ch.magGain, "Current Magnitude Gain:  undefined")),
                 6, kGainList, 12},
                ch.magGain, lo.magGain, hi.magGain);
            return;
        }
        default:
            break;
    }
    if (n >= 8 && n <= 14) {
        editSlot(console, ch, lo, hi, 1, static_cast<size_t>(n - 8));
    } else if (n >= 15 && n <= 21) {
        editSlot(console, ch, lo, hi, 2, static_cast<size_t>(n - 15));
    } else if (n >= 22 && n <= 25) {
        // Items 22 to 25 map to indexes 0 to 3, which select both the routeOut1 entry and its pin
        // name.
        size_t p = static_cast<size_t>(n - 22);
        editRoute(console, ch.routeOut1[p], lo.routeOut1[p], hi.routeOut1[p], kPins1[p]);
    } else if (n >= 26 && n <= 29) {
        size_t p = static_cast<size_t>(n - 26);
        editRoute(console, ch.routeOut2[p], lo.routeOut2[p], hi.routeOut2[p], kPins2[p]);
    }
}

}  // namespace

// The text is the type cell, then the format cell, then the sync flag. For example, type 1, format
// 6 and sync 1 give "I      16 fixed  Y  ".
std::string output1SlotText(const ChannelConfig& ch, int slot) {
    size_t s = static_cast<size_t>(slot);
    std::string text(menu::pick(kTypeCells, ch.out1SlotType[s], kUndefined));
    text += menu::pick(kFormatCells1, ch.out1SlotFormat[s], kUndefined);
    text += ch.out1SlotSync[s] != 0 ? " Y  " : " N  ";
    return text;
}

// Built like output 1's text, but with no sync column. Format code 10 reads "undefined" here
// because the format table is the ten-entry view.
std::string output2SlotText(const ChannelConfig& ch, int slot) {
    size_t s = static_cast<size_t>(slot);
    std::string text(menu::pick(kTypeCells, ch.out2SlotType[s], kUndefined));
    text += menu::pick(kFormatCells2, ch.out2SlotFormat[s], kUndefined);
    return text;
}

// Follows the same loop contract as the level detector menu. Each entry clears the screen and
// moves to (5, 5) before an item runs, 0 ends the menu, and a non-numeric entry redraws it.
void outputMenu(Console& console, ChannelConfig& ch, const ChannelLimits& lower,
                const ChannelLimits& upper, int channelNumber) {
    menu::runMenu(
        console, [&] { return outputScreen(ch, channelNumber); },
        [&](std::optional<std::int16_t> entry) {
            console.clearScreen();
            console.moveCursor(5, 5);
            if (!entry) return false;
            if (*entry == 0) return true;
            runItem(console, ch, lower, upper, *entry);
            return false;
        });
}

}  // namespace qrx
