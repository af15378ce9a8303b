/*
 * Checks how channel settings are saved to and loaded from a text file named by the base, a dot
 * and the channel number: three header lines, then 104 lines each holding a number right-aligned
 * in three columns, a space and a value. Loading fills fields by line position, keeps defaults
 * where a line cannot be read, and warns once per file about the first line outside the layout.
 * Missing and non-regular files load the channel defaults after a message and a key press; a
 * failed save leaves the old file in place. The fixture works in a temporary directory with a
 * MemoryConsole whose scripted keys must be used up.
 */
#include "config/channel_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "config/channel_config.h"
#include "config_file_support.h"
#include "temp_dir.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::dataFile;
using testing::joinLines;
using testing::screenStream;
using testing::splitLines;
using testing::TempDir;

// Builds a record holding only the given channel's defaults, which serve both as edit starting
// points and as expected results.
ChannelConfig defaultsOf(int channel) {
    ChannelConfig c;
    setChannelDefaults(c, channel);
    return c;
}

class ChannelFileTest : public ::testing::Test {
  protected:
    // Every file shares this base in the temporary directory; the channel number becomes the
    // extension.
    std::string base() const { return dir.path("set"); }
    // Saves the record, which must return 0, and returns the text written to disk.
    std::string savedText(const ChannelConfig& c, int channel) {
        EXPECT_EQ(saveChannelFile(console, c, base(), channel), 0);
        return dir.read("set." + std::to_string(channel));
    }
    // Writes the text as set.<channel> and loads it into a default-constructed record; channel 1
    // unless another is given.
    ChannelConfig loadText(const std::string& text, int channel = 1) {
        dir.write("set." + std::to_string(channel), text);
        ChannelConfig c;
        loadChannelFile(console, c, base(), channel);
        return c;
    }
    // The file lines of a record, header included.
    std::vector<std::string> linesOf(const ChannelConfig& c, int channel = 1) {
        return splitLines(savedText(c, channel));
    }

    TempDir dir;
    MemoryConsole console;
};

// The reference file holds the defaults in six digits; the one default they
// cannot hold, the resampler rate, is written in full so that it reads back.
TEST_F(ChannelFileTest, DefaultsOfChannel2AreSavedAsTheReferenceFileWithTheRateInFull) {
    std::vector<std::string> reference = splitLines(dataFile("default_channel2.2"));
    ASSERT_EQ(reference[2 + 28], " 28 270833");
    reference[2 + 28] = " 28 270833.3333333";
    EXPECT_EQ(savedText(defaultsOf(2), 2), joinLines(reference));

    // The reference file itself still loads, with its six digits.
    ChannelConfig fromReference = loadText(dataFile("default_channel2.2"), 2);
    ChannelConfig expected = defaultsOf(2);
    // Loading the six-digit reference gives the defaults except for the rate, which reads as
    // exactly 270833.
    expected.resamplerRate = 270833.0;
    EXPECT_EQ(fromReference, expected);
}

TEST_F(ChannelFileTest, DefaultsOfEveryChannelReadBackExactly) {
    // Each channel saves to its own file, and loading it back must give a record equal field by
    // field.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        savedText(defaultsOf(channel), channel);
        ChannelConfig back;
        loadChannelFile(console, back, base(), channel);
        EXPECT_EQ(back, defaultsOf(channel)) << "channel " << channel;
    }
}

TEST_F(ChannelFileTest, EditedRecordSurvivesSaveAndLoad) {
    ChannelConfig c = defaultsOf(3);
    // Sets every field, including extremes such as phaseOffsetFine -32768 and cicDecimation 65536,
    // and names with spaces, an empty name and an absolute path.
    c.sampleRate = 52000000.0;
    c.inputMode = 1;
    c.inputFloatFormat = 8;
    c.exponentRange = 6;
    c.inputOffsetBinary = 1;
    c.complexInput = 7;
    c.inputSource = 2;
    c.eniBitMode = 0;
    c.eniEnabled = 0;
    c.demuxDelay = 5;
    c.pnEnable = 1;
    c.pnLevel = -108.36;
    c.ncoCenterFrequency = -12.5e6;
    c.phaseOffsetCoarse = -4;
    c.phaseOffsetFine = -32768;
    c.carrierOffsetInput = 3;
    c.cicOrder = 0;
    c.cicDecimation = 65536;
    c.filterSpec = 0;
    c.filterProgramFile = "PROGRAMS/WIDE BAND.PRG";
    c.fir1Source = 0;
    c.fir2Source = 1;
    c.fir3Source = 0;
    c.fir1CoefFile = "COEF/LP1";
    c.fir2CoefFile = "";
    c.fir3CoefFile = "/abs/COEF/LP 3";
    c.fir1Decimation = 16;
    c.fir2Decimation = 3;
    c.fir3Decimation = 4;
    c.resamplerEnable = 1;
    c.resamplerRate = 0.1;
    c.timingOffsetInput = 4;
    c.interpHalfbands = 2;
    c.outputPath = 0;
    c.fifoDelay = 4096;
    c.phaseOutput = 1;
    c.magGain = 3;
    c.dpdtDelay = 8;
    c.phaseGain = 1;
    c.agcThreshold = -90;
    c.agcMinGain = 12.5;
    c.agcMaxGain = 48;
    c.agcAttack0 = 6;
    c.agcDecay0 = 0.0125;
    c.agcAttack1 = 1e-05;
    c.agcDecay1 = 2.5;
    c.agcSettleMode = 0;
    c.syncPosition = 2;
    c.syncPolarity = 0;
    c.outputDelay = 4095;
    c.out1SlotType = {7, 6, 5, 4, 3, 2, 1};
    c.out1SlotFormat = {10, 9, 8, 7, 6, 5, 4};
    c.out1SlotSync = {0, 1, 0, 1, 0, 1, 1};
    c.out2SlotType = {1, 2, 3, 4, 5, 6, 7};
    c.out2SlotFormat = {1, 2, 3, 4, 5, 6, 9};
    c.syncLoadCarrierNco = 0;
    c.syncResetCic = 0;
    c.syncResetFir = 1;
    c.syncResetAgc = 0;
    c.syncResetOutput = 0;
    c.syncLoadTimingNco = 0;
    c.reserved = 1;
    c.syncClearCarrierNco = 0;
    c.syncClearTimingNco = 0;
    c.routeOut1 = {1, 0, 1, 1};
    c.routeOut2 = {0, 1, 0, 0};
    c.fir1StartOffset = -255;
    c.importedDecimation = 12.25;

    // The save must write every value, reals included, so that loading gives back an equal record.
    savedText(c, 3);
    ChannelConfig back;
    loadChannelFile(console, back, base(), 3);
    EXPECT_EQ(back, c);
}

// Each line of a desktop-made file lands in its own field: line n carries
// n + 1000 (texts "Tn").
TEST_F(ChannelFileTest, LinesFillTheirFieldsByPosition) {
    // The three header lines, the first matching the header the save writes.
    std::vector<std::string> lines = {"Configuration File ", "", ""};
    for (int n = 1; n <= 104; ++n) {
        bool text = n == 17 || (n >= 21 && n <= 23);
        lines.push_back(std::to_string(n) + (text ? "  T" : " ") +
                        std::to_string(n + (text ? 0 : 1000)));
    }
    // CR LF line ends are used here, so the load must drop the carriage returns to read the
    // values.
    ChannelConfig c = loadText(joinLines(lines, "\r\n"));

    using Get = std::function<double(const ChannelConfig&)>;
    const std::vector<std::pair<int, Get>> table = {
        {1, [](auto& c) { return c.sampleRate; }},
        {2, [](auto& c) { return c.inputMode; }},
        {3, [](auto& c) { return c.inputFloatFormat; }},
        {4, [](auto& c) { return c.inputOffsetBinary; }},
        {5, [](auto& c) { return c.inputSource; }},
        {6, [](auto& c) { return c.eniBitMode; }},
        {7, [](auto& c) { return c.eniEnabled; }},
        {8, [](auto& c) { return c.demuxDelay; }},
        {9, [](auto& c) { return c.pnEnable; }},
        {10, [](auto& c) { return c.pnLevel; }},
        {11, [](auto& c) { return c.ncoCenterFrequency; }},
        {12, [](auto& c) { return c.phaseOffsetCoarse; }},
        {13, [](auto& c) { return c.carrierOffsetInput; }},
        {14, [](auto& c) { return c.cicOrder; }},
        {15, [](auto& c) { return c.cicDecimation; }},
        {16, [](auto& c) { return c.filterSpec; }},
        {18, [](auto& c) { return c.fir1Source; }},
        {19, [](auto& c) { return c.fir2Source; }},
        {20, [](auto& c) { return c.fir3Source; }},
        {24, [](auto& c) { return c.fir1Decimation; }},
        {25, [](auto& c) { return c.fir2Decimation; }},
        {26, [](auto& c) { return c.fir3Decimation; }},
        {27, [](auto& c) { return c.resamplerEnable; }},
        {28, [](auto& c) { return c.resamplerRate; }},
        {29, [](auto& c) { return c.timingOffsetInput; }},
        {30, [](auto& c) { return c.interpHalfbands; }},
        {31, [](auto& c) { return c.outputPath; }},
        {32, [](auto& c) { return c.fifoDelay; }},
        {33, [](auto& c) { return c.phaseOutput; }},
        {34, [](auto& c) { return c.magGain; }},
        {35, [](auto& c) { return c.dpdtDelay; }},
        {36, [](auto& c) { return c.phaseGain; }},
        {37, [](auto& c) { return c.agcThreshold; }},
        {38, [](auto& c) { return c.agcMinGain; }},
        {39, [](auto& c) { return c.agcMaxGain; }},
        {40, [](auto& c) { return c.agcAttack0; }},
        {41, [](auto& c) { return c.agcDecay0; }},
        {42, [](auto& c) { return c.agcAttack1; }},
        {43, [](auto& c) { return c.agcDecay1; }},
        {44, [](auto& c) { return c.agcSettleMode; }},
        {45, [](auto& c) { return c.syncPosition; }},
        {46, [](auto& c) { return c.syncPolarity; }},
        {47, [](auto& c) { return c.outputDelay; }},
        {48, [](auto& c) { return c.out1SlotType[0]; }},
        {54, [](auto& c) { return c.out1SlotType[6]; }},
        {55, [](auto& c) { return c.out1SlotFormat[0]; }},
        {61, [](auto& c) { return c.out1SlotFormat[6]; }},
        {62, [](auto& c) { return c.out1SlotSync[0]; }},
        {68, [](auto& c) { return c.out1SlotSync[6]; }},
        {69, [](auto& c) { return c.out2SlotType[0]; }},
        {75, [](auto& c) { return c.out2SlotType[6]; }},
        {76, [](auto& c) { return c.out2SlotFormat[0]; }},
        {82, [](auto& c) { return c.out2SlotFormat[6]; }},
        {83, [](auto& c) { return c.syncLoadCarrierNco; }},
        {84, [](auto& c) { return c.syncResetCic; }},
        {85, [](auto& c) { return c.syncResetFir; }},
        {86, [](auto& c) { return c.syncResetAgc; }},
        {87, [](auto& c) { return c.syncResetOutput; }},
        {88, [](auto& c) { return c.syncLoadTimingNco; }},
        {89, [](auto& c) { return c.reserved; }},
        {90, [](auto& c) { return c.syncClearCarrierNco; }},
        {91, [](auto& c) { return c.syncClearTimingNco; }},
        {92, [](auto& c) { return c.routeOut1[0]; }},
        {95, [](auto& c) { return c.routeOut1[3]; }},
        {96, [](auto& c) { return c.routeOut2[0]; }},
        {99, [](auto& c) { return c.routeOut2[3]; }},
        {100, [](auto& c) { return c.fir1StartOffset; }},
        {101, [](auto& c) { return c.importedDecimation; }},
        {102, [](auto& c) { return c.exponentRange; }},
        {103, [](auto& c) { return c.complexInput; }},
        {104, [](auto& c) { return c.phaseOffsetFine; }},
    };
    for (const auto& [line, get] : table) EXPECT_EQ(get(c), line + 1000) << "line " << line;
    EXPECT_EQ(c.out1SlotType[3], 1051);
    EXPECT_EQ(c.filterProgramFile, "T17");
    EXPECT_EQ(c.fir1CoefFile, "T21");
    EXPECT_EQ(c.fir2CoefFile, "T22");
    EXPECT_EQ(c.fir3CoefFile, "T23");
}

TEST_F(ChannelFileTest, ValuesAreWrittenInTheirLineFormats) {
    struct Case {
        const char* what;
        std::function<void(ChannelConfig&)> set;
        int line;
        const char* written;
        std::function<bool(const ChannelConfig&)> readBack;
    };
    // Reals use six significant digits when those hold the value and as many as needed otherwise;
    // 10701234 needs eight. Imported decimation always has six decimals, and an empty name leaves
    // a trailing space after the number.
    const Case cases[] = {
        {"six significant digits where they hold the value", [](auto& c) { c.sampleRate = 5e7; },
         1, "  1 5e+07", [](auto& c) { return c.sampleRate == 5e7; }},
        {"all the digits it takes otherwise", [](auto& c) { c.ncoCenterFrequency = 10701234; },
         11, " 11 10701234", [](auto& c) { return c.ncoCenterFrequency == 10701234; }},
        {"a resampler rate with a fraction", [](auto& c) { c.resamplerRate = 300000.75; }, 28,
         " 28 300000.75", [](auto& c) { return c.resamplerRate == 300000.75; }},
        {"imported decimation has six decimals", [](auto& c) { c.importedDecimation = 2.5; }, 101,
         "101 2.500000", [](auto& c) { return c.importedDecimation == 2.5; }},
        {"small reals in exponent form", [](auto& c) { c.agcAttack1 = 0.00001; }, 42, " 42 1e-05",
         [](auto& c) { return c.agcAttack1 == 0.00001; }},
        {"negative i16", [](auto& c) { c.fir1StartOffset = -7; }, 100, "100 -7",
         [](auto& c) { return c.fir1StartOffset == -7; }},
        {"i32 beyond 16 bits", [](auto& c) { c.cicDecimation = 65536; }, 15, " 15 65536",
         [](auto& c) { return c.cicDecimation == 65536; }},
        {"an empty coefficient file name", [](auto& c) { c.fir2CoefFile = ""; }, 22, " 22 ",
         [](auto& c) { return c.fir2CoefFile.empty(); }},
        {"a filter program path ending in a point loses the point",
         [](auto& c) { c.filterProgramFile = "PROGS/P1."; }, 17, " 17 PROGS/P1.",
         [](auto& c) { return c.filterProgramFile == "PROGS/P1"; }},
        {"a text with inner spaces", [](auto& c) { c.fir1CoefFile = "MY FILTERS/LP 1"; }, 21,
         " 21 MY FILTERS/LP 1", [](auto& c) { return c.fir1CoefFile == "MY FILTERS/LP 1"; }},
        {"a non-ASCII last character stays",
         [](auto& c) { c.fir3CoefFile = "filtre/passe-bas\xc3\xa9"; }, 23,
         " 23 filtre/passe-bas\xc3\xa9",
         [](auto& c) { return c.fir3CoefFile == "filtre/passe-bas\xc3\xa9"; }},
    };
    for (const Case& k : cases) {
        ChannelConfig c = defaultsOf(1);
        k.set(c);
        std::vector<std::string> lines = linesOf(c);
        // Each case edits one field of the channel-1 defaults, finds its line at index 2 + line,
        // and then reloads that same file to check the value.
        EXPECT_EQ(lines[2 + static_cast<std::size_t>(k.line)], k.written) << k.what;
        EXPECT_TRUE(k.readBack(loadText(joinLines(lines)))) << k.what;
    }
}

// Text values are read whole, however long: a path longer than a 256-byte
// line buffer survives a save and load.
TEST_F(ChannelFileTest, LongTextsSurviveSaveAndLoad) {
    ChannelConfig c = defaultsOf(0);
    // 120 + 1 + 200 + 4 = 325 characters, longer than 256 bytes like the 300-character name below.
    c.filterProgramFile = std::string(120, 'd') + "/" + std::string(200, 'p') + ".prg";
    c.fir1CoefFile = std::string(300, 'c');
    savedText(c, 0);
    ChannelConfig back;
    loadChannelFile(console, back, base(), 0);
    EXPECT_EQ(back.filterProgramFile, c.filterProgramFile);
    EXPECT_EQ(back.fir1CoefFile, c.fir1CoefFile);
    // A field on the line after the long name still loads, so reading did not lose its place.
    EXPECT_EQ(back.fir2Source, c.fir2Source);
}

TEST_F(ChannelFileTest, DamagedFilesKeepDefaultsWhereTheyCannotBeRead) {
    // The file the cases start from differs from the defaults on lines 14,
    // 15 and 102 to 104, so it shows whether those lines were read.
    ChannelConfig start = defaultsOf(1);
    start.cicOrder = 3;
    start.cicDecimation = 12;
    start.exponentRange = 5;
    start.complexInput = 3;
    start.phaseOffsetFine = 100;
    // fromFile copies the five values that differ in the start file, for cases where all those
    // lines were read.
    auto fromFile = [start](ChannelConfig& c) {
        c.cicOrder = start.cicOrder;
        c.cicDecimation = start.cicDecimation;
        c.exponentRange = start.exponentRange;
        c.complexInput = start.complexInput;
        c.phaseOffsetFine = start.phaseOffsetFine;
    };
    auto head = [fromFile](ChannelConfig& c) {
        fromFile(c);
        c.exponentRange = 1;
        c.complexInput = 0;
        c.phaseOffsetFine = 0;
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        std::function<void(ChannelConfig&)> expected;  // applied to the defaults
        bool dropLastLineEnd = false;
    };
    const Case cases[] = {
        {"a file that ends after line 101", [](auto& l) { l.resize(3 + 101); }, head},
        {"a last line without a line end is not used", [](auto& l) { l.resize(3 + 15); },
         [](ChannelConfig& c) { c.cicOrder = 3; }, true},
        {"wrong and duplicated numbers load by position",
         [](auto& l) {
             l[3 + 13] = "  1 4";
             l[3 + 14] = "  1 20";
         },
         [fromFile](ChannelConfig& c) {
             fromFile(c);
             c.cicOrder = 4;
             c.cicDecimation = 20;
         }},
        {"an unparsable value keeps the default and reading goes on",
         [](auto& l) { l[3 + 13] = " 14 five"; },
         [fromFile](ChannelConfig& c) {
             fromFile(c);
             c.cicOrder = 5;
         }},
        {"a line with the number alone keeps the default", [](auto& l) { l[3 + 14] = " 15"; },
         [fromFile](ChannelConfig& c) {
             fromFile(c);
             c.cicDecimation = 30;
         }},
        {"integers are read with base detection",
         [](auto& l) {
             // A leading 0 means octal and 0x means hex: 010 reads as 8 and 0x10000 as 65536.
             l[3 + 13] = " 14 010";
             l[3 + 14] = " 15 0x10000";
         },
         [fromFile](ChannelConfig& c) {
             fromFile(c);
             c.cicOrder = 8;
             c.cicDecimation = 65536;
         }},
        {"i16 values keep their low 16 bits", [](auto& l) { l[3 + 13] = " 14 65539"; },
         [fromFile](ChannelConfig& c) {
             // 65539 is 0x10003; its low 16 bits give 3, the value the start file already has on
             // that line.
             fromFile(c);
             c.cicOrder = 3;
         }},
        {"an empty file", [](auto& l) { l.clear(); }, [](ChannelConfig&) {}},
        {"the header alone", [](auto& l) { l.resize(3); }, [](ChannelConfig&) {}},
        {"lines after 104 are ignored", [](auto& l) { l.push_back("105 9"); }, fromFile},
        {"a numeric line longer than 79 characters is read whole and counts once",
         [](auto& l) { l[3 + 13] = " 14" + std::string(100, ' ') + "2"; },
         [fromFile](ChannelConfig& c) {
             // The 100 padding spaces do not split the line, so cicOrder reads 2 and the lines
             // after it keep their positions.
             fromFile(c);
             c.cicOrder = 2;
         }},
    };
    // Every case edits a copy of the same saved file, whose header takes indices 0 to 2.
    const std::vector<std::string> original = linesOf(start);
    for (const Case& k : cases) {
        std::vector<std::string> lines = original;
        k.edit(lines);
        std::string text = joinLines(lines);
        // Drops the final newline so that the last kept line has no line end.
        if (k.dropLastLineEnd) text.pop_back();
        ChannelConfig expected = defaultsOf(1);
        k.expected(expected);
        EXPECT_EQ(loadText(text), expected) << k.what;
    }
    // None of the damaged files brings up the could-not-open message.
    EXPECT_EQ(screenStream(console).find("COULD NOT"), std::string::npos);
}

TEST_F(ChannelFileTest, DesktopFileWithCarriageReturnsAndBackslashesLoads) {
    std::vector<std::string> lines = linesOf(defaultsOf(1));
    lines[3 + 16] = " 17 PROGS\\RX\\WIDE.PRG";
    lines[3 + 20] = " 21 COEF\\LP1";
    lines[3 + 22] = " 23 ";
    lines[3 + 13] = " 14 2";
    ChannelConfig c = loadText(joinLines(lines, "\r\n"));
    EXPECT_EQ(c.filterProgramFile, "PROGS/RX/WIDE.PRG");
    EXPECT_EQ(c.fir1CoefFile, "COEF/LP1");
    EXPECT_EQ(c.fir3CoefFile, "");
    EXPECT_EQ(c.cicOrder, 2);
    EXPECT_EQ(c.phaseOffsetFine, 0);
}

// Files written by other tools: every value is read as before, and the first
// line that leaves the layout is named in one warning for the file. Files in
// the layout, the desktop program's included, give none.
TEST_F(ChannelFileTest, LinesOutsideTheLayoutAreReadAsBeforeAndNamedOnce) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        std::function<void(ChannelConfig&)> expected;  // applied to the defaults; null: not checked
        int line;                                      // the line the warning names; 0 for none
        const char* says = "";
        const char* end = "\n";
    };
    // The name import1 starts at column 4, and a name is read from column 5, so it loads without
    // its first letter.
    const auto mport = [](ChannelConfig& c) { c.filterProgramFile = "mport1"; };
    const Case cases[] = {
        {"thousands separators; the second bad line is not named",
         [](auto& l) {
             l[3] = "  1 65,000,000";
             l[3 + 13] = " 14 5 and more";
         },
         [](ChannelConfig& c) {
             c.sampleRate = 65;
             c.cicOrder = 5;
         },
         4, "\"  1 65,000,000\" has text after its value 65 (\",000,000\"), which is not read"},
        {"spaces between thousands", [](auto& l) { l[3] = "  1 65 000 000"; },
         [](ChannelConfig& c) { c.sampleRate = 65; }, 4, "after its value 65 (\"000 000\")"},
        {"a decimal comma", [](auto& l) { l[3] = "  1 6,5e+07"; },
         [](ChannelConfig& c) { c.sampleRate = 6; }, 4, "after its value 6 (\",5e+07\")"},
        {"no value", [](auto& l) { l[3 + 13] = " 14 five"; }, [](ChannelConfig&) {}, 17,
         "\" 14 five\" holds no value after its number"},
        {"a tab for the space", [](auto& l) { l[3 + 16] = "17\timport1"; }, mport, 20,
         "has a tab where the layout has a space"},
        {"a number left in its columns", [](auto& l) { l[3 + 16] = "17 import1"; }, mport, 20,
         "does not hold its number in columns 1 to 3 and a space before the name"},
        {"a byte-order mark", [](auto& l) { l[0] = "\xEF\xBB\xBF" + l[0]; },
         [](ChannelConfig&) {}, 1, "it starts with a byte-order mark"},
        {"NUL bytes", [](auto& l) { l[3 + 13] += std::string(1, '\0'); }, [](ChannelConfig&) {},
         17, "it holds NUL bytes"},
        {"UTF-16",
         [](auto& l) {
             // Each byte gets a NUL after it and each line a carriage return, with FF FE put
             // before the first line. Only the warning is checked, not the values.
             for (std::string& line : l) {
                 std::string wide;
                 for (char ch : line + "\r") wide += std::string{ch, '\0'};
                 line = wide;
             }
             l[0] = "\xFF\xFE" + l[0];
         },
         nullptr, 1, "it is UTF-16 text"},
        {"the desktop program's own file", [](auto& l) { l[3 + 16] = " 17 PROGS\\RX\\WIDE.PRG"; },
         [](ChannelConfig& c) { c.filterProgramFile = "PROGS/RX/WIDE.PRG"; }, 0, "", "\r\n"},
        {"an empty name whose space an editor took", [](auto& l) { l[3 + 22] = " 23"; },
         [](ChannelConfig&) {}, 0},
        {"a number spaced out", [](auto& l) { l[3 + 13] = " 14    7   "; },
         [](ChannelConfig& c) { c.cicOrder = 7; }, 0},
    };
    const std::vector<std::string> original = linesOf(defaultsOf(1));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Counts the boxes from earlier cases so that only this load's warnings are checked.
        const std::size_t before = console.messageBoxes().size();
        std::vector<std::string> lines = original;
        k.edit(lines);
        const ChannelConfig loaded = loadText(joinLines(lines, k.end));
        if (k.expected) {
            ChannelConfig expected = defaultsOf(1);
            k.expected(expected);
            EXPECT_EQ(loaded, expected);
        }
        const std::vector<MemoryConsole::MessageBoxRecord> boxes(
            console.messageBoxes().begin() + static_cast<std::ptrdiff_t>(before),
            console.messageBoxes().end());
        if (k.line == 0) {
            // The streamed text is evaluated only when the expectation fails, which is when boxes
            // holds an entry.
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Configuration File");
        // rfind from position 0 matches only at the start, so the text must begin with the file
        // path and the line number.
        EXPECT_EQ(boxes[0].text.rfind(base() + ".1, line " + std::to_string(k.line) + ": ", 0), 0u)
            << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(k.says), std::string::npos) << boxes[0].text;
    }
    // The reference file of the desktop program is in the layout.
    const std::size_t before = console.messageBoxes().size();
    // The desktop program's reference file loads without adding a box.
    dir.write("set.2", dataFile("default_channel2.2"));
    ChannelConfig c;
    loadChannelFile(console, c, base(), 2);
    EXPECT_EQ(console.messageBoxes().size(), before);
}

TEST_F(ChannelFileTest, FilesNamedInOtherLetterCaseAreFound) {
    // The file exists only as RX1.2, yet the base rx1 finds it.
    dir.write("RX1.2", joinLines(linesOf(
                           [] {
                               ChannelConfig c = defaultsOf(2);
                               c.cicDecimation = 44;
                               return c;
                           }(),
                           2)));
    ChannelConfig c;
    loadChannelFile(console, c, dir.path("rx1"), 2);
    EXPECT_EQ(c.cicDecimation, 44);
}

TEST_F(ChannelFileTest, MissingFileGivesTheChannelDefaultsAfterAMessageAndAKey) {
    // One scripted key answers the key wait; scriptEmpty then shows it was consumed.
    console.addKey('x');
    ChannelConfig c = defaultsOf(0);
    // The record starts as edited channel-0 defaults, so the result shows every field replaced by
    // channel 3's defaults.
    c.cicDecimation = 99;
    loadChannelFile(console, c, dir.path("nothing"), 3);
    EXPECT_EQ(c, defaultsOf(3));
    EXPECT_TRUE(console.scriptEmpty());
    std::string screen = screenStream(console);
    EXPECT_NE(screen.find("COULD NOT OPEN FILE " + dir.path("nothing.3") + "--LOADING DEFAULTS "),
              std::string::npos);
    EXPECT_NE(screen.find("    PRESS A KEY "), std::string::npos);
}

// A device never ends and a FIFO with no writer never opens: neither may
// hold up loading, and neither is a set file.
TEST_F(ChannelFileTest, WhatIsNotARegularFileIsRefusedWithTheLoadMessage) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // A plain read of each would block, never end, or find no file; a regular file of over 1 MiB
    // must be refused as well.
    const Case cases[] = {
        {"a FIFO with no writer",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a link to /dev/urandom",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); }},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a regular file far larger than any set file",
         [](const std::string& p) {
             std::ofstream(p) << "Configuration File \n\n\n" << std::string(1 << 20, ' ');
         }},
    };
    // channel only numbers the file names so the cases do not collide; every load is for channel
    // 2.
    int channel = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string name = "odd" + std::to_string(channel);
        const std::string path = dir.path(name + ".2");
        k.make(path);
        console.addKey('x');
        ChannelConfig c = defaultsOf(0);
        c.cicDecimation = 99;
        loadChannelFile(console, c, dir.path(name), 2);
        EXPECT_EQ(c, defaultsOf(2));
        EXPECT_TRUE(console.scriptEmpty());
        EXPECT_NE(screenStream(console).find("COULD NOT OPEN FILE " + path + "--LOADING DEFAULTS "),
                  std::string::npos);
        ++channel;
    }
}

TEST_F(ChannelFileTest, HexadecimalRealsReadAsTheirFormatReadsThem) {
    std::vector<std::string> lines = linesOf(defaultsOf(1));
    // -0x1p18 is minus 2 to the power 18, which is -262144.
    lines[3 + 10] = " 11 -0x1p18";
    ChannelConfig c = loadText(joinLines(lines));
    EXPECT_EQ(c.ncoCenterFrequency, -262144.0);
}

TEST_F(ChannelFileTest, EmptyBaseNameGivesDefaultsSilently) {
    ChannelConfig c;
    loadChannelFile(console, c, "", 2);  // a key wait would throw: the script is empty
    EXPECT_EQ(c, defaultsOf(2));
    // Not even the open message appears: the screen equals that of a fresh console.
    EXPECT_EQ(console.dump(), MemoryConsole().dump());
}

class ChannelFileSaveFailureTest : public ChannelFileTest {
  protected:
    // Checks that the failed save named the file, printed the key prompt and consumed the one
    // scripted key.
    void expectReportedWithKeyWait(const std::string& file) {
        EXPECT_TRUE(console.scriptEmpty());
        std::string screen = screenStream(console);
        EXPECT_NE(screen.find("COULD NOT OPEN FILE " + file + " "), std::string::npos) << screen;
        EXPECT_NE(screen.find("PRESS A KEY"), std::string::npos);
    }
    // Sorted names of all entries in the temporary directory, used to show that no temporary file
    // is left behind.
    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ChannelFileSaveFailureTest, MissingDirectory) {
    console.addKey('x');
    // The directory none does not exist, so the save returns 1 and reports set.0 inside it.
    EXPECT_EQ(saveChannelFile(console, defaultsOf(0), dir.path("none/set"), 0), 1);
    expectReportedWithKeyWait(dir.path("none/set.0"));
}

// A write that fails half-way (here: the file size limit) leaves the old file
// as it was and no temporary file behind.
TEST_F(ChannelFileSaveFailureTest, FailedWriteLeavesTheOldFile) {
    dir.write("set.1", "old contents\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that passing the size limit makes the write fail instead of ending the
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 200 bytes is less than a 107-line file, so the save fails part way.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    console.addKey('x');
    int result = saveChannelFile(console, defaultsOf(1), base(), 1);
    // The limit and the handler are restored before any check, so a failing check cannot leave
    // them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(dir.read("set.1"), "old contents\n");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"set.1"});
    expectReportedWithKeyWait(dir.path("set.1"));
}

TEST_F(ChannelFileSaveFailureTest, TargetThatCannotBeReplaced) {
    // A non-empty directory sits where set.2 should go, so the replacement fails and the directory
    // stays.
    std::filesystem::create_directories(dir.path("set.2/inside"));
    console.addKey('x');
    EXPECT_EQ(saveChannelFile(console, defaultsOf(2), base(), 2), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("set.2/inside")));
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"set.2"});
    expectReportedWithKeyWait(dir.path("set.2"));
}

TEST_F(ChannelFileTest, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    dir.write("set.0", "old\n");
    // A mode of 0640 must survive the save, rather than the new file taking default permissions.
    std::filesystem::permissions(dir.path("set.0"), std::filesystem::perms(0640));
    savedText(defaultsOf(0), 0);
    EXPECT_EQ(std::filesystem::status(dir.path("set.0")).permissions(),
              std::filesystem::perms(0640));
    // 107 lines: three header lines and 104 value lines.
    EXPECT_EQ(splitLines(dir.read("set.0")).size(), 107u);
}

}  // namespace
}  // namespace qrx

namespace qrx {
namespace {

// File names up to the file system's limit save and load; longer ones are
// refused by the system and reported like any other failed save.
TEST_F(ChannelFileSaveFailureTest, FileNamesAtAndBeyondTheLengthLimit) {
    // 253 characters plus .0 make 255, the usual file name limit on Linux file systems; one more
    // character is refused by the system.
    const std::string longest = dir.path(std::string(253, 'n'));  // 255 with ".0"
    ChannelConfig c = defaultsOf(0);
    c.cicDecimation = 17;
    EXPECT_EQ(saveChannelFile(console, c, longest, 0), 0);
    ChannelConfig back;
    loadChannelFile(console, back, longest, 0);
    EXPECT_EQ(back.cicDecimation, 17);

    const std::string tooLong = dir.path(std::string(254, 'n'));
    console.addKey('x');
    EXPECT_EQ(saveChannelFile(console, c, tooLong, 0), 1);
    // The report names the full file, the base with .0 added.
    expectReportedWithKeyWait(tooLong + ".0");
}

}  // namespace
}  // namespace qrx
