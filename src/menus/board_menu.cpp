/*
 * Builds the board menu and runs it with menu::runMenu; the screen is rebuilt from the common
 * configuration, and runItem sends a numbered selection to its prompt, a choice list or the signal
 * routing menu. The port is one code shared by the screen, the prompt and the hooks: values below
 * 1 are USB board addresses stored negated, the three known base addresses print as LPT1 to LPT3,
 * and anything else prints as a hex base. The hooks tell the caller about port and device changes.
 */
#include "menus/board_menu.h"

#include <array>

#include "menus/menu_engine.h"
#include "menus/signal_routing_menu.h"

namespace qrx {

namespace {

constexpr std::int16_t kLpt1 = 888;  // 0x378
constexpr std::int16_t kLpt2 = 632;  // 0x278
constexpr std::int16_t kLpt3 = 956;  // 0x3BC
// The port prompt's own bounds: USB boards 0 to 7 and any I/O base.
constexpr std::int16_t kPortLower = -7;
constexpr std::int16_t kPortUpper = 32767;

// Known LPT bases are matched first; then a code below 1 prints as a USB address with its sign
// dropped, e.g. -5 as board 5 and 0 as board 0, and any other code as a hex base, e.g. 760 as
// 0x2F8.
std::string portText(std::int16_t port, const char* lptPrefix, const char* usbFormat) {
    switch (port) {
        case kLpt2:
            return std::string(lptPrefix) + "LPT2 (0x278)";
        case kLpt1:
            return std::string(lptPrefix) + "LPT1 (0x378)";
        case kLpt3:
            return std::string(lptPrefix) + "LPT3 (0x3BC)";
        default:
            break;
    }
    if (port < 1) return menu::format(usbFormat, -port);
    return std::string(lptPrefix) + menu::format("0x%X", static_cast<unsigned>(port));
}

// Indexed by the configuration's code through menu::pick, which is given a fallback text for codes
// that are not in the table.
constexpr std::array<const char*, 3> kClockSourceText{"J2: LVDS  (set JP1 pins 1&2)",
                                                      "J4: Parallel  (set JP1 pins 1&2)",
                                                      "On-board osc  (set JP1 pins 2&3)"};
constexpr std::array<const char*, 6> kSerialClockText{"Disabled", "CLK",   "CLK/2",
                                                      "CLK/4",    "CLK/8", "CLK/16"};

menu::MenuScreen boardScreen(const CommonConfig& c) {
    // Prefix passed to portText for LPT and hex codes; the USB case uses its own full format.
    const char* port = " (1)  Port.................... ";
    menu::MenuScreen screen;
    auto& l = screen.lines;
    l.push_back({36, 4, "BOARD MENU"});
    l.push_back(
        {6, 7, portText(c.boardPort, port, " (1)  Port.................... USB: board # %d")});
    l.push_back(
        {6, 8, menu::format(" (2)  Input Clock Rate........ %-12.10g Hz", c.inputClockRate)});
    l.push_back({6, 9,
                 " (3)  Input Clock Source...... " +
                     std::string(menu::pick(kClockSourceText, c.inputClockSource, "undefined"))});
    l.push_back({6, 10,
                 " (4)  Serial Clock Rate....... " +
                     std::string(menu::pick(kSerialClockText, c.serialClockRate, "undefined"))});
    l.push_back({6, 11,
                 menu::format(" (5)  Serial Clock Polarity... %s",
                              c.serialClockPolarity == 0 ? "H->L @ Midbit" : "L->H @ Midbit")});
    l.push_back({6, 12, " (6)  Signal Routing "});
    l.push_back({6, 13,
                 menu::format(" (7)  uP Input Register Init Value:  0x%04hX ",
                              static_cast<unsigned short>(c.upInputInit))});
    l.push_back(
        {6, 14,
         menu::format(" (8)  Target device: %s", c.targetDevice == 0 ? "QRX74310" : "QRV7431")});
    l.push_back({6, 15, " (0)  Main Menu"});
    l.push_back({6, 17, " ENTER SELECTION:  "});
    screen.entryColumn = 26;
    screen.entryRow = 17;
    return screen;
}

// Shows the current port and the accepted code forms, reads a new code, then expands the
// shorthands 1 to 3 to base addresses: entering 2 stores 632 (0x278). A USB code is kept as typed,
// and the caller is told the board must be reopened.
void portItem(Console& console, CommonConfig& c, const std::string& baseName,
              const BoardMenuHooks& hooks) {
    console.write(portText(c.boardPort, "Current LPT port:  ", "USB board address: %d"));
    menu::drawList(console, 7,
                   {"1     = LPT1 (0x378)", "2     = LPT2 (0x278)", "3     = LPT3 (0x3BC)",
                    "0x### = base address in hex for nonstandard LPT port",
                    "-#    = USB interface, board address # (# = 0 to 7)"});
    // The prompt shows the code the way it was entered last time.
    if (c.boardPort < 1) {
        menu::promptShortAt(console, 5, 13, c.boardPort, kPortLower, kPortUpper);
    } else {
        menu::promptHexShortAt(console, 5, 13, c.boardPort, kPortLower, kPortUpper);
    }
    // Tested on the new value, after the prompt, unlike the format choice above, which follows the
    // old one.
    if (c.boardPort < 1) {
        if (hooks.markUsbNotOpen) hooks.markUsbNotOpen();
    } else if (c.boardPort == 1) {
        c.boardPort = kLpt1;
    } else if (c.boardPort == 2) {
        c.boardPort = kLpt2;
    } else if (c.boardPort == 3) {
        c.boardPort = kLpt3;
    }
    // Either hook may be empty; titles are refreshed on every pass, changed or not.
    if (hooks.updateTitles) hooks.updateTitles(c.boardPort, c.targetDevice, baseName);
}

// Numbers outside 1 to 8 do nothing; each case prints its current value before prompting, on the
// screen boardMenu cleared with the cursor at 5,5.
void runItem(Console& console, CommonConfig& c, const CommonLimits& lo, const CommonLimits& hi,
             const std::string& baseName, const BoardMenuHooks& hooks, int n) {
    switch (n) {
        case 1:
            portItem(console, c, baseName, hooks);
            return;
        case 2:
            console.write(menu::format("Range is %+-8.6lg to %+-10.8lg", lo.inputClockRate,
                                       hi.inputClockRate));
            console.moveCursor(5, 7);
            console.write(menu::format("Current CLKIN Rate:  %+-12.10lg", c.inputClockRate));
            menu::promptRealAt(console, 5, 9, c.inputClockRate, lo.inputClockRate,
                               hi.inputClockRate);
            return;
        case 3: {
            static constexpr std::array<const char*, 3> current{
                "Input Clock Source:  J2: LVDS  (set JP1 pins 1&2)",
                "Input Clock Source:  J4: Parallel  (set JP1 pins 1&2)",
                "Input Clock Source:  On-board osc  (set JP1 pins 2&3)"};
            static constexpr std::array<const char*, 3> list{
                "0 = J2: LVDS     Clock  (set JP1 pins 1&2)",
                "1 = J4: Parallel Clock  (set JP1 pins 1&2)",
                "2 = On-board osc Clock  (set JP1 pins 2&3)"};
            // The current-value line falls back to Undefined for a source code outside the three
            // listed.
            menu::runChoice(console,
                            {std::string(menu::pick(current, c.inputClockSource,
                                                    "Input Clock Source:  Undefined")),
                             6, list, 10},
                            c.inputClockSource, lo.inputClockSource, hi.inputClockSource);
            return;
        }
        case 4: {
            static constexpr std::array<const char*, 6> list{
                "0 = Disabled", "1 = CLK", "2 = CLK/2", "3 = CLK/4", "4 = CLK/8", "5 = CLK/16"};
            // The list has six codes, 0 to 5, matching kSerialClockText; the accepted range still
            // comes from lo and hi.
            menu::runChoice(
                console,
                {"Current Serial Clock Rate:  " +
                     std::string(menu::pick(kSerialClockText, c.serialClockRate, "undefined")),
                 7, list, 15},
                c.serialClockRate, lo.serialClockRate, hi.serialClockRate);
            return;
        }
        case 5: {
            static constexpr std::array<const char*, 2> list{"0 = H->L @ midbit",
                                                             "1 = L->H @ midbit"};
            // Polarity prints H->L for 0 and L->H for any other code.
            menu::runChoice(
                console,
                {menu::format("Current Clock Polarity:  %s",
                              c.serialClockPolarity == 0 ? "H->L @ midbit" : "L->H @ midbit"),
                 7, list, 10},
                c.serialClockPolarity, lo.serialClockPolarity, hi.serialClockPolarity);
            return;
        }
        case 6:
            signalRoutingMenu(console, c);
            return;
        case 7:
            // Printed as four hex digits through an int; the prompt below uses promptShortAt, not
            // the hex prompt portItem uses for base addresses.
            console.write(menu::format("Current Register Setting:  0x%04X",
                                       static_cast<unsigned>(static_cast<int>(c.upInputInit))));
            menu::promptShortAt(console, 5, 8, c.upInputInit, lo.upInputInit, hi.upInputInit);
            return;
        case 8: {
            static constexpr std::array<const char*, 2> list{"0 = QRX74310", "1 = QRV7431"};
            menu::runChoice(
                console,
                {menu::format("Current device: %s", c.targetDevice == 0 ? "QRX74310" : "QRV7431"),
                 7, list, 10},
                c.targetDevice, lo.targetDevice, hi.targetDevice);
            // The device name appears in the titles, so the hook runs here as it does after a port
            // change.
            if (hooks.updateTitles) hooks.updateTitles(c.boardPort, c.targetDevice, baseName);
            return;
        }
        default:
            return;
    }
}

}  // namespace

void boardMenu(Console& console, CommonConfig& common, const CommonLimits& lower,
               const CommonLimits& upper, const std::string& baseName,
               const BoardMenuHooks& hooks) {
    // An empty entry returns false and 0 returns true; the handler returns false after every other
    // item too.
    menu::runMenu(
        console, [&] { return boardScreen(common); },
        [&](std::optional<std::int16_t> entry) {
            // Every item's output starts on a cleared screen with the cursor at 5,5, where
            // runItem's first line goes.
            console.clearScreen();
            console.moveCursor(5, 5);
            if (!entry) return false;
            if (*entry == 0) return true;
            runItem(console, common, lower, upper, baseName, hooks, *entry);
            return false;
        });
}

}  // namespace qrx
