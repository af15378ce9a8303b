/*
 * Runs the level detector menu over the shared CommonConfig record. Each pass of runMenu rebuilds
 * detectorScreen from the record, so an edit shows up on the next redraw. A numeric entry from 1
 * to 8 goes to runItem, whose item screens change the detector fields in place, bounded by the
 * lower and upper limit records. Entry 0 ends the menu, and a non-numeric or unlisted entry just
 * redraws it. The tables map stored codes to texts through menu::pick, so a code from a
 * hand-edited file shows as "undefined". Two items also adjust related fields: the source choice
 * sets the ENI fields, and a format change clamps the exponent range.
 */
#include "menus/level_detector_menu.h"

#include <array>

#include "menus/data_path_menu.h"
#include "menus/input_format_texts.h"
#include "menus/menu_engine.h"

namespace qrx {

namespace {

// Indexed by detectorSource, in the same code order as kSourceList.
constexpr std::array<const char*, 7> kSourceLine{" (1)  Input Source............ AIN(15:0)",
                                                 " (1)  Input Source............ BIN(15:0)",
                                                 " (1)  Input Source............ CIN(15:0)",
                                                 " (1)  Input Source............ DIN(15:0)",
                                                 " (1)  Input Source............ uP (ENI bit, EN)",
                                                 " (1)  Input Source............ uP (ENI bit, DIS)",
                                                 "  (1)  Input Source............ uP (ENI pulse)"};

// Codes 0 to 3 are fixed texts. Codes 4 to 10 carry a %d that formatLine fills with 6 times
// detectorExponentRange.
constexpr std::array<const char*, 11> kFormatLine{" (3)              ............ Fxd Point",
                                                  " (3)              ............ Float 11/3 30dB",
                                                  " (3)              ............ Float 12/3 24dB",
                                                  " (3)              ............ Float 13/3 18dB",
                                                  " (3)              ............ Float 14/2 %ddB",
                                                  " (3)              ............ Float 11/3 %ddB",
                                                  " (3)              ............ Float 12/3 %ddB",
                                                  " (3)              ............ Float 13/3 %ddB",
                                                  " (3)              ............ Float 14/3 %ddB",
                                                  " (3)              ............ Float 15/2 %ddB",
                                                  " (3)              ............ Float 16/1 %ddB"};

// Indexed by detectorMode. Code 0, the leaky integrator, is the only mode for which line (7) shows
// a leak factor.
constexpr std::array<const char*, 3> kModeLine{" (6)  Measurement Mode........ Leaky Integrator",
                                               " (6)  Measurement Mode........ Peak Detect",
                                               " (6)  Measurement Mode........ Integrator"};

// Indexed by detectorLeakFactor from 0 to 3. It is shown only while detectorMode is 0.
constexpr std::array<const char*, 4> kLeakLine{
    " (7)  Leak Factor............. 2^0  ", " (7)  Leak Factor............. 2^-8 ",
    " (7)  Leak Factor............. 2^-12", " (7)  Leak Factor............. 2^-16"};

// Any interval at or above this value is shown as Free Run, and it is also the top bound of the
// interval prompt. For example, 65536 shows "65536  samples" and 65537 shows "Free Run".
constexpr std::int32_t kFreeRun = 65537;

// The model check comes before the range check. So code 4 with targetDevice 0 always reads 12 dB,
// whatever the stored exponent range. Codes outside 0 to 10 read undefined. For codes 5 to 10, and
// code 4 on a nonzero device, the range is multiplied by 6: a range of 3 gives "Float 13/3 18dB"
// for code 7.
std::string formatLine(const CommonConfig& c) {
    int code = c.detectorFloatFormat;
    if (code == 4 && c.targetDevice == 0) return " (3)              ............ Float 14/2 12dB";
    if (code < 0 || code > 10) return " (3)              ............ undefined";
    if (code < 4) return kFormatLine[static_cast<size_t>(code)];
    return menu::format(kFormatLine[static_cast<size_t>(code)], 6 * c.detectorExponentRange);
}

// Items sit at column 8, one per row from row 7 to row 15. The entry cell (28, 17) lies just after
// the "ENTER SELECTION:" text on row 17.
menu::MenuScreen detectorScreen(const CommonConfig& c) {
    menu::MenuScreen screen;
    auto& l = screen.lines;
    l.push_back({36, 4, "LEVEL DETECTOR MENU"});
    l.push_back({8, 7,
                 std::string(menu::pick(kSourceLine, c.detectorSource,
                                        " (1)  Input Source............ undefined"))});
    l.push_back({8, 8,
                 menu::format(" (2)  Input Format............ %s",
                              c.detectorOffsetBinary == 0 ? "Twos Complement" : "Offset Binary")});
    l.push_back({8, 9, formatLine(c)});
    l.push_back(
        {8, 10, menu::format(" (4)  Demux Delay............. %i clocks", c.detectorDemuxDelay)});
    l.push_back({8, 11,
                 menu::format(" (5)  Rectify Input........... %s",
                              c.detectorRectify == 0 ? "Disabled" : "Enabled")});
    l.push_back({8, 12,
                 std::string(menu::pick(kModeLine, c.detectorMode,
                                        " (6)  Measurement Mode........ undefined"))});
    // Outside mode 0 the stored leak factor is not looked up at all, so even an out-of-table value
    // shows n/a.
    l.push_back({8, 13,
                 c.detectorMode != 0
                     ? std::string(" (7)  Leak Factor............. n/a")
                     : std::string(menu::pick(kLeakLine, c.detectorLeakFactor,
                                              " (7)  Leak Factor............. undefined"))});
    // The interval is cast to long so that it matches the %li conversion.
    l.push_back({8, 14,
                 c.detectorInterval < kFreeRun
                     ? menu::format(" (8)  Measurement Interval.... %li  samples",
                                    static_cast<long>(c.detectorInterval))
                     : std::string(" (8)  Measurement Interval.... Free Run")});
    l.push_back({8, 15, " (0)  Main Menu"});
    l.push_back({8, 17, " ENTER SELECTION:  "});
    screen.entryColumn = 28;
    screen.entryRow = 17;
    return screen;
}

// When targetDevice is 0, the upper bound of the format prompt is forced to 4, so codes 5 to 10
// cannot be entered there. After the prompt, the exponent range is lowered to the maximum for the
// new format. If that maximum is 0, the item ends without a second prompt. Otherwise it asks for a
// range from 0 to that maximum: a maximum of 1 or 3 gets a short list, and any other maximum gets
// the list running up to 42 dB.
void numberFormatItem(Console& console, CommonConfig& c, const CommonLimits& lo,
                      const CommonLimits& hi) {
    const bool qrv = c.targetDevice != 0;
    int code = c.detectorFloatFormat;
    if (code == 4 && !qrv) {
        console.write("Current Mode:  14 mant, 2 exp, 12 dB range");
    } else if (code < 0 || code > 10) {
        console.write("Current Mode:  undefined");
    } else {
        std::string text = kModeCurrent[static_cast<size_t>(code)];
        // The dB figure is 6 times the range code, so range 2 appends "(set for 12 dB)".
        if (code >= 4) text += menu::format("(set for %d dB)", 6 * c.detectorExponentRange);
        console.write(text);
    }
    menu::drawList(console, 6, kModeListCommon);
    if (qrv) {
        menu::drawList(console, 10, kModeListQrv);
    } else {
        menu::drawLines(console, {{5, 10, " 4 = Floating Point--14b/2b, 12 dB exponent range"}});
    }
    menu::promptShortAt(console, 5, 18, c.detectorFloatFormat, lo.detectorFloatFormat,
                        qrv ? hi.detectorFloatFormat : std::int16_t{4});
    // The maximum is taken for the value just entered, not the old one, so that a switch to a
    // narrower format cannot leave a larger range stored.
    int m = datapath::maxExponentRange(c.detectorFloatFormat, qrv);
    if (c.detectorExponentRange > m) c.detectorExponentRange = static_cast<std::int16_t>(m);
    if (m == 0) return;
    const char* choices = m == 1   ? "0: 0dB, 1: 6dB"
                          : m == 3 ? "0: 0dB, 1: 6dB, 2: 12dB, 3: 18dB"
                                   : "0: 0dB, 1: 6dB, 2: 12dB, 3: 18dB, 4: 24dB, 5: 30dB, "
                                     "6: 36dB, 7: 42dB";
    menu::drawLines(console, {{5, 20, "Exponent range:"}, {5, 21, choices}});
    menu::promptShortAt(console, 5, 23, c.detectorExponentRange, 0, static_cast<std::int16_t>(m));
}

// Item numbers match the labels on detectorScreen. Any other number returns without drawing
// anything.
void runItem(Console& console, CommonConfig& c, const CommonLimits& lo, const CommonLimits& hi,
             int n) {
    switch (n) {
        case 1:
            menu::runChoice(console,
                            {std::string(menu::pick(kSourceCurrent, c.detectorSource,
                                                    "Current Input Source:  undefined")),
                             6, kSourceList, 15},
                            c.detectorSource, lo.detectorSource, hi.detectorSource);
            // The ENI bit settings go with the microprocessor sources.
            if (c.detectorSource == 4) {
                // Sources 0 to 3 leave both ENI fields as they were before the prompt.
                c.detectorEniBitMode = 1, c.detectorEniOff = 0;
            } else if (c.detectorSource == 5) {
                c.detectorEniBitMode = 1, c.detectorEniOff = 1;
            } else if (c.detectorSource == 6) {
                c.detectorEniBitMode = 0, c.detectorEniOff = 1;
            }
            return;
        case 2: {
            static constexpr std::array<const char*, 2> list{"0 = Twos Complement",
                                                             "1 = Offset Binary"};
            menu::runChoice(
                console,
                {menu::format("Current Input Format:  %s",
                              c.detectorOffsetBinary == 0 ? "Twos Complement" : "Offset Binary"),
                 7, list, 10},
                c.detectorOffsetBinary, lo.detectorOffsetBinary, hi.detectorOffsetBinary);
            return;
        }
        case 3:
            numberFormatItem(console, c, lo, hi);
            return;
        case 4:
            menu::promptShortInRange(console, "Current Demultiplex Delay:   ", c.detectorDemuxDelay,
                                     lo.detectorDemuxDelay, hi.detectorDemuxDelay);
            return;
        case 5: {
            static constexpr std::array<const char*, 2> list{"1 = Enabled", "0 = Disabled"};
            menu::runChoice(console,
                            {menu::format("Input Rectifier:  %s",
                                          c.detectorRectify == 0 ? "Bypassed" : "Enabled"),
                             7, list, 10},
                            c.detectorRectify, lo.detectorRectify, hi.detectorRectify);
            return;
        }
        case 6: {
            static constexpr std::array<const char*, 3> current{
                "Level Detector Mode:  Leaky Integrator", "Level Detector Mode:  Peak Detector",
                "Level Detector Mode:  Integrator"};
            static constexpr std::array<const char*, 3> list{"0 = Leaky Integrator",
                                                             "1 = Peak Detector", "2 = Integrator"};
            menu::runChoice(console,
                            {std::string(menu::pick(current, c.detectorMode,
                                                    "Level Detector Mode:  undefined")),
                             7, list, 11},
                            c.detectorMode, lo.detectorMode, hi.detectorMode);
            return;
        }
        case 7: {
            // Offered whatever the mode, although the menu shows n/a outside
            // the leaky integrator.
            static constexpr std::array<const char*, 4> current{
                " Current Leak Factor:  2^0", " Current Leak Factor:  2^-8",
                " Current Leak Factor:  2^-12", " Current Leak Factor:  2^-16"};
            static constexpr std::array<const char*, 4> list{" 0 = 2^0", " 1 = 2^-8", " 2 = 2^-12",
                                                             " 3 = 2^-16"};
            menu::runChoice(console,
                            {std::string(menu::pick(current, c.detectorLeakFactor,
                                                    " Current Leak Factor:  undefined")),
                             7, list, 12},
                            c.detectorLeakFactor, lo.detectorLeakFactor, hi.detectorLeakFactor);
            return;
        }
        case 8:
            // The range shown is read from the limit records, with the upper limit printed minus
            // one. The prompt itself accepts 1 to kFreeRun.
            console.write(c.detectorInterval < kFreeRun
                              ? menu::format("Current Integration Time:   %li",
                                             static_cast<long>(c.detectorInterval))
                              : std::string("Current Integration Time:   Free Run"));
            console.moveCursor(5, 7);
            console.write(menu::format("Range is %li to %li",
                                       static_cast<long>(lo.detectorInterval),
                                       static_cast<long>(hi.detectorInterval) - 1));
            menu::drawLines(console, {{5, 8, "Set to 65537 for free run"}});
            menu::promptLongAt(console, 5, 10, c.detectorInterval, 1, kFreeRun);
            return;
        default:
            return;
    }
}

}  // namespace

// Each entry first clears the screen and puts the cursor at (5, 5). Item screens that write their
// current value at the cursor depend on this, for example the demultiplex delay label. The
// baseName parameter is not used.
void levelDetectorMenu(Console& console, CommonConfig& common, const CommonLimits& lower,
                       const CommonLimits& upper, const std::string& /*baseName*/) {
    menu::runMenu(
        console, [&] { return detectorScreen(common); },
        [&](std::optional<std::int16_t> entry) {
            console.clearScreen();
            console.moveCursor(5, 5);
            if (!entry) return false;
            if (*entry == 0) return true;
            runItem(console, common, lower, upper, *entry);
            return false;
        });
}

}  // namespace qrx
