/*
 * Ties the common record to its file line by line. commonFileLines lists the 69 file lines in file
 * order, each pointing into the record. saveCommonFile formats a copy through that list and
 * replaces the file in one step. loadCommonFile resets the record to its defaults, then overlays
 * what the file gives and reports problems on the console. storedCommonConfig does the same into a
 * fresh record, using calls that take no console.
 */
#include "config/common_file.h"

#include "base/atomic_file.h"
#include "config/config_set_paths.h"

namespace qrx {

std::vector<ValueLine> commonFileLines(CommonConfig& c) {
    std::vector<ValueLine> lines = {
        realLine(c.inputClockRate),         //  1
        shortLine(c.serialClockRate),       //  2
        shortLine(c.serialClockPolarity),   //  3
        shortLine(c.spare4),                //  4
        shortLine(c.spare5),                //  5
        shortLine(c.spare6),                //  6
        shortLine(c.detectorMode),          //  7
        shortLine(c.detectorFloatFormat),   //  8
        shortLine(c.detectorOffsetBinary),  //  9
        shortLine(c.detectorSource),        // 10
        shortLine(c.detectorEniBitMode),    // 11
        shortLine(c.detectorEniOff),        // 12
        shortLine(c.detectorDemuxDelay),    // 13
        shortLine(c.detectorModeBits),      // 14
        shortLine(c.detectorLeakFactor),    // 15
        shortLine(c.detectorRectify),       // 16
        longLine(c.detectorInterval),       // 17
    };
    // The spare table has 32 entries, one line each.
    for (auto& entry : c.spareTable) lines.push_back(shortLine(entry));  // 18 to 49
    lines.push_back(hexWordLine(c.spareWord));                           // 50
    lines.push_back(portCodeLine(c.boardPort));                          // 51
    for (std::int16_t* f :
         {&c.boardSelect, &c.fir0Input, &c.fir1Input, &c.fir2Input, &c.fir3Input, &c.cascadeASource,
          &c.cascadeBSource, &c.cascadeCSource, &c.fir0ReturnSource, &c.fir1ReturnEnable,
          &c.fir2ReturnEnable, &c.inputClockSource, &c.upInputInit, &c.captureBytesPerSample,
          &c.polyphaseMode, &c.targetDevice})
        lines.push_back(shortLine(*f));                   // 52 to 67
    lines.push_back(shortLine(c.detectorExponentRange));  // 68
    lines.push_back(shortLine(c.detectorExtraBits));      // 69
    return lines;
}

int saveCommonFile(Console& console, const CommonConfig& common, const std::string& base) {
    const std::string path = commonFileName(base);
    // commonFileLines needs a non-const record, so a copy keeps the caller's common untouched.
    CommonConfig copy = common;
    if (replaceFileAtomically(path, formatValueFile(commonFileLines(copy)))) return 0;
    // Unlike the channel save, no key wait follows; the caller only gets 1.
    console.print("COULD NOT OPEN FILE %s \n", path.c_str());
    return 1;
}

void loadCommonFile(Console& console, CommonConfig& common, const std::string& base) {
    // Defaults first, so fields missing from a shorter file keep their default values.
    setCommonDefaults(common);
    if (base.empty()) return;
    const std::string path = commonFileName(base);
    if (auto content = readConfigFileOrReport(console, path))
        loadValueFile(console, path, *content, commonFileLines(common));
}

// Fills a fresh record and leaves any live record alone. An empty base, or a file that cannot be
// read, yields the defaults with no message.
CommonConfig storedCommonConfig(const std::string& base) {
    CommonConfig common;
    setCommonDefaults(common);
    if (base.empty()) return common;
    // parseValueFile takes no console, so problems in the content leave the fields it could not
    // fill at their defaults and print nothing.
    if (auto content = readConfigFile(commonFileName(base)))
        parseValueFile(*content, commonFileLines(common));
    return common;
}

}  // namespace qrx
