/*
 * Builds and runs one channel's data path menu for two device models, chosen by the common target
 * device: QRV7431 when nonzero, QRX74310 otherwise. dataPathScreen renders the input, carrier NCO
 * and CIC items in a left column and the filtering items in a right column from a ChannelConfig.
 * The entry handler passed to runMenu clears the screen, rejects entries that do not apply to the
 * current filter type, and sends items 1 to 12 to runInputItem and 13 to 28 to runFilteringItem.
 * The model changes the phase resolution, whether complex input and float formats above 4 exist,
 * and the prompt bounds. applyFormatRule and applyDecimationRule keep the exponent range and the
 * CIC bit growth within a 45-unit budget after the format or the decimation is edited.
 */
#include "menus/data_path_menu.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "menus/input_format_texts.h"
#include "menus/menu_engine.h"

namespace qrx {

namespace {

// Indexed by inputSource 0 to 6; codes 4 to 6 are the microprocessor sources whose ENI bits
// runInputItem sets.
constexpr std::array<const char*, 7> kSourceLine{" (2)  Input Source... AIN",
                                                 " (2)  Input Source... BIN",
                                                 " (2)  Input Source... CIN",
                                                 " (2)  Input Source... DIN",
                                                 " (2)  Input Source... uP (ENI bit, EN)",
                                                 " (2)  Input Source... uP (ENI bit, DIS)",
                                                 " (2)  Input Source... uP (ENI pulse)"};

// Format codes 4 (on QRV7431) to 10 show the exponent range set.
constexpr std::array<const char*, 11> kFormatLine{
    " (4)              ... Fxd Point",       " (4)              ... Float 11/3 30dB",
    " (4)              ... Float 12/3 24dB", " (4)              ... Float 13/3 18dB",
    " (4)              ... Float 14/2 %ddB", " (4)              ... Float 11/3 %ddB",
    " (4)              ... Float 12/3 %ddB", " (4)              ... Float 13/3 %ddB",
    " (4)              ... Float 14/3 %ddB", " (4)              ... Float 15/2 %ddB",
    " (4)              ... Float 16/1 %ddB"};

// Indexed by carrierOffsetInput 0 to 4, the same codes runOffsetInputItem prompts for.
constexpr std::array<const char*, 5> kCarrierOffsetLine{
    "(10)  Offset Freq.... Disabled", "(10)  Offset Freq.... 8 bit", "(10)  Offset Freq.... 16 bit",
    "(10)  Offset Freq.... 24 bit", "(10)  Offset Freq.... 32 bit"};

// Same codes as kCarrierOffsetLine, labelled for item 22, the timing offset.
constexpr std::array<const char*, 5> kTimingOffsetLine{
    "(22)  Offset Freq.... Disabled", "(22)  Offset Freq.... 8 bit", "(22)  Offset Freq.... 16 bit",
    "(22)  Offset Freq.... 24 bit", "(22)  Offset Freq.... 32 bit"};

// Indexed by outputPath 0 to 2.
constexpr std::array<const char*, 3> kOutputPathLine{"(24) Output Path..... Direct w/o serial",
                                                     "(24) Output Path..... Direct w/ serial",
                                                     "(24) Output Path..... via FIFO/AGC"};

// PN levels below this are displayed as Disabled, and runInputItem sets pnEnable only for levels
// above it.
constexpr double kPnThreshold = -108.37;
// One step of the 16-bit fine phase word: word 8192 displays as 45 degrees.
constexpr double kFineDegrees = 0.0054931640625;  // 360 / 65536

// Codes 0 to 3 have fixed text, and code 4 on QRX74310 a fixed 12 dB. Higher codes on QRV7431 fill
// in six times the exponent range, so a range of 3 shows "18dB".
std::string formatLine(const ChannelConfig& ch, bool qrv) {
    int code = ch.inputFloatFormat;
    if (code == 4 && !qrv) return " (4)              ... Float 14/2 12dB";
    if (code < 0 || code > 10) return " (4)              ... undefined";
    if (code < 4) return kFormatLine[static_cast<size_t>(code)];
    return menu::format(kFormatLine[static_cast<size_t>(code)], 6 * ch.exponentRange);
}

// "(14) Filter 1........ " and its variants for one stage.
std::string stageLine(int item, int stage, std::int16_t source, const std::string& coefFile) {
    // Unlike sourceCurrent, HB4 carries no internal/file annotation here.
    std::string head = menu::format("(%i) Filter %i........ ", item, stage);
    switch (source) {
        case 0:
            return head + std::string(datapath::fileNamePart(coefFile)) + ".imp";
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            return head + menu::format("HB%i", source);
        case 6:
            return head + "Bypassed";
        default:
            return head + "undefined";
    }
}

// A bypassed stage (source 6) shows a decimation of 1 whatever value is stored.
std::string decimationLine(int item, std::int16_t source, std::int16_t decimation) {
    return menu::format("(%i)  Decimation..... %i", item, source == 6 ? 1 : decimation);
}

// Fills column 42, rows 7 to 20. Any filter type other than 1 (Basic) shows only the program file
// and its decimation, which are items 27 and 28.
void addFilteringLines(std::vector<menu::ScreenLine>& l, const ChannelConfig& ch) {
    l.push_back(
        {42, 7,
         menu::format("(13) Filter Type..... %s", ch.filterSpec != 0 ? "Basic" : "Imported")});
    if (ch.filterSpec != 1) {
        std::string_view name = datapath::fileNamePart(ch.filterProgramFile);
        size_t dot = name.rfind('.');
        std::string base(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
        std::string ext(dot == std::string_view::npos || dot == 0 ? "" : name.substr(dot));
        l.push_back({42, 8, menu::format("(27) Filter Program . %s%s", base.c_str(), ext.c_str())});
        // %f prints six decimals.
        l.push_back({42, 9, menu::format("(28) Decimation ..... %f", ch.importedDecimation)});
        return;
    }
    l.push_back({42, 8, stageLine(14, 1, ch.fir1Source, ch.fir1CoefFile)});
    l.push_back({42, 9, decimationLine(15, ch.fir1Source, ch.fir1Decimation)});
    l.push_back({42, 10, stageLine(16, 2, ch.fir2Source, ch.fir2CoefFile)});
    l.push_back({42, 11, decimationLine(17, ch.fir2Source, ch.fir2Decimation)});
    l.push_back({42, 12, stageLine(18, 3, ch.fir3Source, ch.fir3CoefFile)});
    l.push_back({42, 13, decimationLine(19, ch.fir3Source, ch.fir3Decimation)});
    l.push_back({42, 14,
                 menu::format("(20) Resampler ...... %s",
                              ch.resamplerEnable != 0 ? "Enabled" : "Bypassed")});
    l.push_back({42, 15, menu::format("(21)  Rate .......... %-12.10lg Hz", ch.resamplerRate)});
    l.push_back({42, 16,
                 std::string(menu::pick(kTimingOffsetLine, ch.timingOffsetInput,
                                        "(22)  Offset Freq.... undefined"))});
    l.push_back({42, 17, menu::format("(23) Interp HBF...... %i", ch.interpHalfbands)});
    l.push_back({42, 18,
                 std::string(menu::pick(kOutputPathLine, ch.outputPath,
                                        "(24) Output Path..... undefined"))});
    l.push_back({42, 19,
                 ch.fifoDelay < 0 ? std::string("(25) FIFO Delay...... AUTO")
                                  : menu::format("(25) FIFO Delay....... %i", ch.fifoDelay)});
    l.push_back({42, 20, menu::format("(26) Filter 1 offset. %i", ch.fir1StartOffset)});
}

// Also applies the two model resets: QRX74310 has neither complex input nor
// the formats above 4, whatever a loaded file or the other model left.
menu::MenuScreen dataPathScreen(ChannelConfig& ch, int channelNumber, bool qrv) {
    // Built fresh from the record each time, so any edit is reflected when the screen is rebuilt.
    menu::MenuScreen screen;
    auto& l = screen.lines;
    l.push_back({30, 4, menu::format("Channel %i Data Path", channelNumber)});
    l.push_back({2, 6, "INPUT"});
    l.push_back({2, 7, menu::format(" (1)  Sample Rate.... %-12.10g Hz", ch.sampleRate)});
    l.push_back({2, 8,
                 std::string(menu::pick(kSourceLine, ch.inputSource,
                                        " (2)  Input Source... undefined )"))});
    // Writes into the record during display, so on QRX74310 the complex flag is cleared as soon as
    // the menu is drawn.
    if (!qrv) ch.complexInput = 0;
    l.push_back({2, 9,
                 menu::format(" (3)  Input Format... %s",
                              ch.inputOffsetBinary != 0 ? "Offset Bin" : "Twos Comp.") +
                     menu::format(",%s", (ch.complexInput & 1) != 0 ? "complx" : "real")});
    // Only formats above 4 are reset. Format 4 stays and is shown with its fixed 12 dB text.
    if (!qrv && ch.inputFloatFormat > 4) ch.inputFloatFormat = 0;
    l.push_back({2, 10, formatLine(ch, qrv)});
    l.push_back(
        {2, 11, menu::format(" (5)  Input Mode..... %s", ch.inputMode != 0 ? "Intrp." : "Gated")});
    l.push_back({2, 12,
                 ch.pnLevel < kPnThreshold
                     ? std::string(" (6)  PN Generator... Disabled")
                     : menu::format(" (6)  PN Level....... %-10.8g dBFS", ch.pnLevel)});
    l.push_back({2, 13, menu::format(" (7)  Demux Delay.... %i ", ch.demuxDelay)});
    l.push_back({2, 14, "CARRIER NCO"});
    l.push_back({2, 15, menu::format(" (8)  Center Freq... %+-12.10lg Hz", ch.ncoCenterFrequency)});
    // QRV7431 stores a 16-bit phase word and QRX74310 a 45-degree step code: fine word 16384 shows
    // 90 degrees, and coarse code -2 shows -90.
    double phase = qrv ? ch.phaseOffsetFine * kFineDegrees : 45.0 * ch.phaseOffsetCoarse;
    l.push_back({2, 16, menu::format(" (9)  Phase Offset.. %+-10.8g deg", phase)});
    l.push_back({2, 17,
                 std::string(menu::pick(kCarrierOffsetLine, ch.carrierOffsetInput,
                                        "(10)  Offset Freq.... undefined"))});
    l.push_back({2, 18, "CIC FILTER"});
    l.push_back({2, 19, menu::format("(11)  CIC Order...... %i", ch.cicOrder)});
    // The decimation is a 32-bit value and is cast to long to match %li.
    l.push_back(
        {2, 20, menu::format("(12)  Decimation..... %li", static_cast<long>(ch.cicDecimation))});
    l.push_back({41, 6, "FILTERING"});
    addFilteringLines(l, ch);
    l.push_back({2, 22, " (0) Main Menu"});
    l.push_back({2, 24, "ENTER SELECTION:    "});
    // Places the entry just after "ENTER SELECTION:", which starts at column 2 and, with its
    // padding, is 20 characters wide.
    screen.entryColumn = 22;
    screen.entryRow = 24;
    return screen;
}

// Formats 4 and up append the dB range that is currently set, six dB per step.
std::string modeCurrent(int code, int exponentRange, bool qrv) {
    if (code == 4 && !qrv) return "Current Mode:  14 mant, 2 exp, 12 dB range";
    if (code < 0 || code > 10) return "Current Mode:  undefined";
    std::string text = kModeCurrent[static_cast<size_t>(code)];
    if (code >= 4) text += menu::format("(set for %d dB)", 6 * exponentRange);
    return text;
}

// maxExponentRange only yields 1, 3 or 7 when it is positive, and applyFormatRule calls this only
// then. Any other value gets the full 0 to 7 list.
const char* exponentChoices(int kmax) {
    switch (kmax) {
        case 1:
            return "0: 0dB, 1: 6dB";
        case 3:
            return "0: 0dB, 1: 6dB, 2: 12dB, 3: 18dB";
        default:
            return "0: 0dB, 1: 6dB, 2: 12dB, 3: 18dB, 4: 24dB, 5: 30dB, 6: 36dB, 7: 42dB";
    }
}

// After a new input number format: the exponent range within what the format
// allows, then the CIC decimation within the 45-unit budget.
void applyFormatRule(Console& console, ChannelConfig& ch, bool qrv) {
    // Clamping first keeps the current value within 0 to kmax before the prompt. When the format
    // allows no range, a positive range is cut to 0 without a prompt.
    int kmax = datapath::maxExponentRange(ch.inputFloatFormat, qrv);
    if (ch.exponentRange > kmax) ch.exponentRange = static_cast<std::int16_t>(kmax);
    if (kmax > 0) {
        menu::drawLines(console, {{5, 20, "Exponent range:"}, {5, 21, exponentChoices(kmax)}});
        menu::promptShortAt(console, 5, 23, ch.exponentRange, 0, static_cast<std::int16_t>(kmax));
    }
    int k = ch.exponentRange;
    int n = ch.cicOrder;
    if (k > 0 && n > 0) {
        // The largest decimation R with R to the power n within 2^(45 - k). For k = 3 and n = 5,
        // 2^(42/5) is about 337.8, which truncates to 337. For k = 1 and n = 1, 2^44 exceeds the
        // int32 range, so INT32_MAX is used.
        double rmaxReal = std::pow(2.0, static_cast<double>(45 - k) / n);
        std::int32_t rmax =
            rmaxReal >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(rmaxReal);
        if (ch.cicDecimation > rmax) {
            ch.cicDecimation = rmax;
            console.messageBox(
                "Configuration warning",
                menu::format("For a CIC order of %hd, the %hd dB exponent range requires the CIC "
                             "decimation to be reduced to %ld or lower.",
                             static_cast<short>(n), static_cast<short>(6 * k),
                             static_cast<long>(rmax)),
                MessageIcon::Warning);
        }
    }
}

// After a new CIC decimation, on QRV7431 floating-point formats 4 and up.
void applyDecimationRule(Console& console, ChannelConfig& ch, bool qrv) {
    // Only QRV7431 formats 4 and up carry an exponent range to protect.
    if (!qrv || ch.inputFloatFormat < 4) return;
    int n = ch.cicOrder;
    // Bits of CIC growth, ceil(n * log2 R): R = 337 and n = 5 give 42, which leaves a range of 3
    // steps (18 dB). R = 1 gives 0 bits and allows 45 steps.
    double bits = std::ceil(std::log2(std::pow(static_cast<double>(ch.cicDecimation), n)));
    // A CIC that alone needs more than the budget leaves the range alone; the
    // guards also keep odd orders from a file out of undefined conversions.
    if (std::isnan(bits) || bits > 45) return;
    // A decimation of 0 gives minus infinity here. Clamping keeps the int conversion defined, and
    // the resulting 1045 never limits the range.
    if (bits < -1000) bits = -1000;
    int kmaxCic = 45 - static_cast<int>(bits);
    if (kmaxCic >= 0 && kmaxCic < ch.exponentRange) {
        console.messageBox(
            "Configuration warning",
            menu::format("For a CIC order of %hd and decimation of %ld, the "
                         "exponent range must be reduced to %d dB or lower.",
                         static_cast<short>(n), static_cast<long>(ch.cicDecimation), 6 * kmaxCic),
            MessageIcon::Warning);
        // The message is shown before the range is lowered, and both use the same kmaxCic.
        ch.exponentRange = static_cast<std::int16_t>(kmaxCic);
    }
}

// complexInput packs bit 0 as complex, bit 1 as "Q one clock after I" and bit 2 as the USB/LSB
// select. QRX74310 only offers the offset binary choice.
void inputFormatItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                     const ChannelLimits& hi, bool qrv) {
    console.moveCursor(5, 2);
    console.write(menu::format("Current Input Format:  %s",
                               ch.inputOffsetBinary != 0 ? "Offset Binary" : "Twos Complement") +
                  menu::format(",%s", (ch.complexInput & 1) != 0 ? "Complex" : "Real"));
    menu::drawLines(console, {{5, 4, "0 = Twos Complement"}, {5, 5, "1 = Offset Binary"}});
    menu::promptShortAt(console, 5, 7, ch.inputOffsetBinary, lo.inputOffsetBinary,
                        hi.inputOffsetBinary);
    if (!qrv) return;
    menu::drawLines(console, {{5, 9, "0 = Real"}, {5, 10, "1 = Complex"}});
    // The prompt edits a copy, so choosing Real clears the timing and select bits as well.
    std::int16_t complex = static_cast<std::int16_t>(ch.complexInput & 1);
    menu::promptShortAt(console, 5, 12, complex, 0, 1);
    if (complex == 0) {
        ch.complexInput = 0;
        return;
    }
    console.moveCursor(5, 14);
    console.write(menu::format("Q taken %s after I, USB/LSB select = %d",
                               (ch.complexInput & 2) != 0 ? "1 clock" : "2 clocks",
                               (ch.complexInput >> 2) & 1));
    menu::drawLines(console, {{5, 16, "0 = Q taken 2 clocks after I, USB/LSB select = 0"},
                              {5, 17, "1 = Q taken 1 clock  after I, USB/LSB select = 0"},
                              {5, 18, "2 = Q taken 2 clocks after I, USB/LSB select = 1"},
                              {5, 19, "3 = Q taken 1 clock  after I, USB/LSB select = 1"}});
    // Choice s fills bits 1 and 2, and the stored value 2*s + 1 keeps bit 0 set. For example, s =
    // 2 stores 5: Q two clocks after I, select 1.
    std::int16_t s = static_cast<std::int16_t>((ch.complexInput >> 1) & 3);
    menu::promptShortAt(console, 5, 21, s, 0, 3);
    ch.complexInput = static_cast<std::int16_t>(2 * s + 1);
}

void numberFormatItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                      const ChannelLimits& hi, bool qrv) {
    console.write(modeCurrent(ch.inputFloatFormat, ch.exponentRange, qrv));
    menu::drawList(console, 6, kModeListCommon);
    if (qrv) {
        menu::drawList(console, 10, kModeListQrv);
    } else {
        menu::drawLines(console, {{5, 10, " 4 = Floating Point--14b/2b, 12 dB exponent range"}});
    }
    // QRX74310 is capped at format 4 whatever the upper limit record says.
    menu::promptShortAt(console, 5, 18, ch.inputFloatFormat, lo.inputFloatFormat,
                        qrv ? hi.inputFloatFormat : std::int16_t{4});
    // Runs even when the format is unchanged, so the exponent range prompt and the budget check
    // reappear each time.
    applyFormatRule(console, ch, qrv);
}

void phaseItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
               const ChannelLimits& hi, bool qrv) {
    const char* range = "Range is %+-10.8lg to %+-10.8lg degrees ";
    const char* current = "Current NCO Phase Offset:  %+-10.8lg";
    if (!qrv) {
        double lower = 45.0 * lo.phaseOffsetCoarse;
        double upper = 45.0 * hi.phaseOffsetCoarse;
        double angle = 45.0 * ch.phaseOffsetCoarse;
        console.write(menu::format(range, lower, upper));
        console.moveCursor(5, 7);
        console.write(menu::format(current, angle));
        menu::drawLines(console, {{5, 9, " Phase offset is in 45 degree increments"}});
        menu::promptRealAt(console, 5, 11, angle, lower, upper);
        // Rounds to the nearest 45-degree step, with halves rounding up. For example, 100 degrees
        // gives floor(280/45 + 0.5) - 4 = 2, which is 90 degrees.
        double code = std::floor((angle + 180.0) / 45.0 + 0.5) - 4.0;
        // The negated test also catches a NaN angle and replaces it with the lower bound.
        if (!(code >= lo.phaseOffsetCoarse)) code = lo.phaseOffsetCoarse;
        if (code > hi.phaseOffsetCoarse) code = hi.phaseOffsetCoarse;
        ch.phaseOffsetCoarse = static_cast<std::int16_t>(code);
        return;
    }
    const double lower = -180.0;
    // The upper bound is one step short of 360, so the rounded word is at most 65535 before the
    // wrap.
    const double upper = 360.0 - kFineDegrees;
    double angle = ch.phaseOffsetFine * kFineDegrees;
    console.write(menu::format(range, lower, upper));
    console.moveCursor(5, 7);
    console.write(menu::format(current, angle));
    menu::promptRealAt(console, 5, 11, angle, lower, upper);
    // Nearest phase word, halves rounded up; 180 degrees and more wrap to
    // their negative equivalents in the signed 16-bit field.
    double word = std::floor(angle * (65536.0 / 360.0) + 0.5);
    ch.phaseOffsetFine =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(word)));
}

}  // namespace

// Exponent range steps, six dB each, that a float format allows. Formats 0 to 3 and unknown codes
// allow none, and format 4 allows 3 steps on QRV7431 only.
int datapath::maxExponentRange(int floatFormat, bool qrv7431) {
    if (floatFormat == 4) return qrv7431 ? 3 : 0;
    if (floatFormat >= 5 && floatFormat <= 8) return 7;
    if (floatFormat == 9) return 3;
    if (floatFormat == 10) return 1;
    return 0;
}

// Shared by item 10 (carrier) and item 22 (timing); the field is edited in place within lo and hi.
void datapath::runOffsetInputItem(Console& console, std::int16_t& field, std::int16_t lo,
                                  std::int16_t hi) {
    static constexpr std::array<const char*, 5> current{
        "Offset Freq input is:  Disabled", "Offset Freq input is:  8 bit",
        "Offset Freq input is:  16 bit", "Offset Freq input is:  24 bit",
        "Offset Freq input is:  32 bit"};
    console.write(menu::pick(current, field, "Offset Freq input is:  undefined"));
    menu::drawLines(console, {{5, 7, "(0=disabled, 1= 8 bit, 2= 16 bit, 3= 24 bit, 4= 32 bit)  "}});
    menu::promptShortAt(console, 5, 10, field, lo, hi);
}

void datapath::runInputItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                            const ChannelLimits& hi, bool qrv, int item) {
    switch (item) {
        case 1:
            console.write(
                menu::format("Range is %+-8.6lg to %+-10.8lg", lo.sampleRate, hi.sampleRate));
            console.moveCursor(5, 7);
            console.write(menu::format("Current CLKIN Rate:  %+-12.10lg", ch.sampleRate));
            menu::promptRealAt(console, 5, 9, ch.sampleRate, lo.sampleRate, hi.sampleRate);
            return;
        case 2:
            menu::runChoice(console,
                            {std::string(menu::pick(kSourceCurrent, ch.inputSource,
                                                    "Current Input Source:  undefined")),
                             6, kSourceList, 15},
                            ch.inputSource, lo.inputSource, hi.inputSource);
            // Only the microprocessor sources change the ENI fields; choosing AIN to DIN leaves
            // them as they were.
            if (ch.inputSource == 4) {
                ch.eniBitMode = 1, ch.eniEnabled = 1;
            } else if (ch.inputSource == 5) {
                ch.eniBitMode = 1, ch.eniEnabled = 0;
            } else if (ch.inputSource == 6) {
                ch.eniBitMode = 0, ch.eniEnabled = 0;
            }
            return;
        case 3:
            inputFormatItem(console, ch, lo, hi, qrv);
            return;
        case 4:
            numberFormatItem(console, ch, lo, hi, qrv);
            return;
        case 5: {
            static constexpr std::array<const char*, 2> list{"0 = Gated", "1 = Interpolated"};
            menu::runChoice(console,
                            {menu::format("Current Input Mode:  %s",
                                          ch.inputMode != 0 ? "Interpolated" : "Gated"),
                             7, list, 10},
                            ch.inputMode, lo.inputMode, hi.inputMode);
            return;
        }
        case 6:
            console.write(ch.pnLevel < kPnThreshold
                              ? std::string("Current PN Level:  Disabled")
                              : "Current PN Level:  " + menu::format("%+-10.8lg", ch.pnLevel));
            menu::drawLines(console, {{5, 6, "Range is  -108 to -18 dBFS  "}});
            menu::promptRealAt(console, 5, 7, ch.pnLevel, lo.pnLevel, hi.pnLevel);
            // pnEnable is derived from the level each time it is edited, so a level at or below
            // the threshold turns the PN generator off.
            ch.pnEnable = ch.pnLevel > kPnThreshold ? 1 : 0;
            return;
        case 7:
            menu::promptShortInRange(console, "Current Demultiplex Delay:   ", ch.demuxDelay,
                                     lo.demuxDelay, hi.demuxDelay);
            return;
        case 8:
            console.write(menu::format("Range is %+-10.8lg to %+-10.8lg ", lo.ncoCenterFrequency,
                                       hi.ncoCenterFrequency));
            console.moveCursor(5, 7);
            console.write(
                menu::format("Current NCO Center Frequency:  %+-12.10lg", ch.ncoCenterFrequency));
            menu::promptRealAt(console, 5, 9, ch.ncoCenterFrequency, lo.ncoCenterFrequency,
                               hi.ncoCenterFrequency);
            return;
        case 9:
            phaseItem(console, ch, lo, hi, qrv);
            return;
        case 10:
            datapath::runOffsetInputItem(console, ch.carrierOffsetInput, lo.carrierOffsetInput,
                                         hi.carrierOffsetInput);
            return;
        case 11:
            // Neither exponent range rule runs here: the budget is checked again
            // when the format or the decimation is edited.
            console.write(menu::format("CIC Filter Order:  %i", ch.cicOrder));
            console.moveCursor(5, 7);
            console.write(
                menu::format("Range is %i to %i (0 = Bypassed)", lo.cicOrder, hi.cicOrder));
            menu::promptShortAt(console, 5, 9, ch.cicOrder, lo.cicOrder, hi.cicOrder);
            return;
        case 12:
            console.write(menu::format("Current CIC Decimation Value:   %li",
                                       static_cast<long>(ch.cicDecimation)));
            console.moveCursor(5, 7);
            console.write(menu::format("Range is %li - %li", static_cast<long>(lo.cicDecimation),
                                       static_cast<long>(hi.cicDecimation)));
            menu::promptLongAt(console, 5, 9, ch.cicDecimation, lo.cicDecimation, hi.cicDecimation);
            // Checked only after an edit here. Loading a file or changing the order does not run
            // it.
            applyDecimationRule(console, ch, qrv);
            return;
        default:
            return;
    }
}

// Edits ch in place; lower and upper bound every prompt except the few fixed bounds in the item
// code.
void dataPathMenu(Console& console, ChannelConfig& ch, const ChannelLimits& lower,
                  const ChannelLimits& upper, int channelNumber, const CommonConfig& common,
                  const std::string& startupDir) {
    const bool qrv = common.targetDevice != 0;
    menu::runMenu(
        console, [&] { return dataPathScreen(ch, channelNumber, qrv); },
        [&](std::optional<std::int16_t> entry) {
            // A missing entry becomes -1, which clears the screen and is then rejected as out of
            // range.
            int n = entry ? *entry : -1;
            // The filter program chooser opens over the menu as it stands.
            if (n != 27) {
                console.clearScreen();
                console.moveCursor(5, 5);
            }
            if (n == 0) return true;
            if (n < 1 || n > 28) return false;
            // Item 13 is open for both filter types; Imported (0) hides items 14 to 26 and Basic
            // (1) hides items 27 and 28, as the screen does.
            if (ch.filterSpec == 0 && n >= 14 && n <= 26) return false;
            if (ch.filterSpec == 1 && n >= 27) return false;
            if (n <= 12) {
                datapath::runInputItem(console, ch, lower, upper, qrv, n);
            } else {
                datapath::runFilteringItem(console, ch, lower, upper, startupDir, n);
            }
            // Only entry 0 returns true; every other entry returns false, whether or not it was
            // handled.
            return false;
        });
}

}  // namespace qrx
