#include "config/common_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/common_config.h"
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

class CommonFileTest : public ::testing::Test {
  protected:
    // Built through setCommonDefaults rather than the plain constructor, so it matches what an
    // empty or unreadable file loads as.
    CommonConfig defaults() {
        CommonConfig c;
        setCommonDefaults(c);
        return c;
    }
    // Save and load both add ".top" to this base, so the file on disk is set.top in the temporary
    // directory.
    std::string base() const { return dir.path("set"); }
    // The text a save of `c` writes.
    std::string savedText(const CommonConfig& c) {
        // A save returns 0 on success; the unwritable-path test below shows it returns 1 on
        // failure.
        EXPECT_EQ(saveCommonFile(console, c, base()), 0);
        return dir.read("set.top");
    }
    CommonConfig loadText(const std::string& text) {
        dir.write("set.top", text);
        CommonConfig c;
        // The config goes in freshly constructed; the damaged-file cases show that any field the
        // load cannot read ends at its defaults() value.
        loadCommonFile(console, c, base());
        return c;
    }

    TempDir dir;
    MemoryConsole console;
};

TEST_F(CommonFileTest, DefaultsAreSavedAsTheReferenceFile) {
    EXPECT_EQ(savedText(defaults()), dataFile("default.top"));
}

TEST_F(CommonFileTest, EveryFieldSurvivesSaveAndLoad) {
    CommonConfig c;
    c.inputClockRate = 12345678.0;
    c.serialClockRate = 3;
    c.serialClockPolarity = 0;
    c.spare4 = 7;
    c.spare5 = 1;
    c.spare6 = 1;
    c.detectorMode = 2;
    c.detectorFloatFormat = 9;
    c.detectorExponentRange = 6;
    c.detectorOffsetBinary = 0;
    c.detectorExtraBits = 5;
    c.detectorSource = 6;
    c.detectorEniBitMode = 0;
    c.detectorEniOff = 0;
    c.detectorDemuxDelay = 7;
    c.detectorModeBits = 1;
    c.detectorLeakFactor = 3;
    c.detectorRectify = 0;
    c.detectorInterval = 4096;
    for (std::size_t i = 0; i < c.spareTable.size(); ++i)
        c.spareTable[i] = static_cast<std::int16_t>(31 - i);
    // A value above the largest signed 32-bit number checks that the word is written and read back
    // without being clipped.
    c.spareWord = 0xDEADBEEF;
    c.boardPort = -5;
    c.boardSelect = 3;
    c.fir0Input = 1;
    c.fir1Input = 1;
    c.fir2Input = 0;
    c.fir3Input = 1;
    c.cascadeASource = 1;
    c.cascadeBSource = 0;
    c.cascadeCSource = 2;
    c.fir0ReturnSource = 2;
    c.fir1ReturnEnable = 1;
    c.fir2ReturnEnable = 0;
    c.inputClockSource = 1;
    c.upInputInit = -32768;
    c.captureBytesPerSample = 4;
    c.polyphaseMode = 5;
    c.targetDevice = 0;

    savedText(c);
    CommonConfig back = loadText(dir.read("set.top"));
    // A clock rate that six significant digits would round is written whole.
    EXPECT_EQ(back, c);
    EXPECT_EQ(splitLines(dir.read("set.top"))[3], "  1 12345678");
}

// Each line of a desktop-made file lands in its own field.
TEST_F(CommonFileTest, LinesFillTheirFieldsByPosition) {
    // A three-line header, then 69 lines whose value is the line number plus 100, so each field's
    // expected value names the line it came from. The CRLF line ends check that carriage returns
    // are not taken into the values.
    std::vector<std::string> lines = {"Configuration File ", "", ""};
    for (int n = 1; n <= 69; ++n)
        lines.push_back(std::to_string(n) + " " + std::to_string(n + 100));
    CommonConfig c = loadText(joinLines(lines, "\r\n"));

    struct Expect {
        int line;
        std::function<long(const CommonConfig&)> field;
    };
    const std::vector<Expect> table = {
        {1, [](const CommonConfig& c) { return static_cast<long>(c.inputClockRate); }},
        {2, [](const CommonConfig& c) { return c.serialClockRate; }},
        {3, [](const CommonConfig& c) { return c.serialClockPolarity; }},
        {4, [](const CommonConfig& c) { return c.spare4; }},
        {5, [](const CommonConfig& c) { return c.spare5; }},
        {6, [](const CommonConfig& c) { return c.spare6; }},
        {7, [](const CommonConfig& c) { return c.detectorMode; }},
        {8, [](const CommonConfig& c) { return c.detectorFloatFormat; }},
        {9, [](const CommonConfig& c) { return c.detectorOffsetBinary; }},
        {10, [](const CommonConfig& c) { return c.detectorSource; }},
        {11, [](const CommonConfig& c) { return c.detectorEniBitMode; }},
        {12, [](const CommonConfig& c) { return c.detectorEniOff; }},
        {13, [](const CommonConfig& c) { return c.detectorDemuxDelay; }},
        {14, [](const CommonConfig& c) { return c.detectorModeBits; }},
        {15, [](const CommonConfig& c) { return c.detectorLeakFactor; }},
        {16, [](const CommonConfig& c) { return c.detectorRectify; }},
        {17, [](const CommonConfig& c) { return c.detectorInterval; }},
        {18, [](const CommonConfig& c) { return c.spareTable[0]; }},
        {49, [](const CommonConfig& c) { return c.spareTable[31]; }},
        {50, [](const CommonConfig& c) { return static_cast<long>(c.spareWord); }},
        {51, [](const CommonConfig& c) { return c.boardPort; }},
        {52, [](const CommonConfig& c) { return c.boardSelect; }},
        {53, [](const CommonConfig& c) { return c.fir0Input; }},
        {54, [](const CommonConfig& c) { return c.fir1Input; }},
        {55, [](const CommonConfig& c) { return c.fir2Input; }},
        {56, [](const CommonConfig& c) { return c.fir3Input; }},
        {57, [](const CommonConfig& c) { return c.cascadeASource; }},
        {58, [](const CommonConfig& c) { return c.cascadeBSource; }},
        {59, [](const CommonConfig& c) { return c.cascadeCSource; }},
        {60, [](const CommonConfig& c) { return c.fir0ReturnSource; }},
        {61, [](const CommonConfig& c) { return c.fir1ReturnEnable; }},
        {62, [](const CommonConfig& c) { return c.fir2ReturnEnable; }},
        {63, [](const CommonConfig& c) { return c.inputClockSource; }},
        {64, [](const CommonConfig& c) { return c.upInputInit; }},
        {65, [](const CommonConfig& c) { return c.captureBytesPerSample; }},
        {66, [](const CommonConfig& c) { return c.polyphaseMode; }},
        {67, [](const CommonConfig& c) { return c.targetDevice; }},
        {68, [](const CommonConfig& c) { return c.detectorExponentRange; }},
        {69, [](const CommonConfig& c) { return c.detectorExtraBits; }},
    };
    for (const auto& e : table) EXPECT_EQ(e.field(c), e.line + 100) << "line " << e.line;
    EXPECT_EQ(c.spareTable[10], 128);
}

TEST_F(CommonFileTest, PortCodesOfLine51) {
    struct Case {
        std::int16_t port;
        const char* written;
    };
    // Ports 888, 632 and 956 are written as the codes 1, 2 and 3. Any other value, zero and
    // negatives included, is written as itself, and each reads back to the same port.
    const Case cases[] = {{888, "1"}, {632, "2"}, {956, "3"}, {0, "0"}, {-3, "-3"}, {760, "760"}};
    for (const Case& k : cases) {
        CommonConfig c = defaults();
        c.boardPort = k.port;
        std::vector<std::string> lines = splitLines(savedText(c));
        EXPECT_EQ(lines[3 + 50], " 51 " + std::string(k.written)) << k.port;
        EXPECT_EQ(loadText(joinLines(lines)).boardPort, k.port) << k.port;
    }
}

// The values the damaged-file cases start from: lines 2 and 30 differ from
// the defaults, so it shows whether they were read.
void fromFile(CommonConfig& c) {
    c.serialClockRate = 4;
    c.spareTable[12] = 99;
}

// Hand-edited and damaged files: whatever cannot be read keeps its default.
TEST_F(CommonFileTest, DamagedFilesKeepDefaultsWhereTheyCannotBeRead) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        std::function<void(CommonConfig&)> expected;  // applied to the defaults
        bool dropLastLineEnd = false;
    };
    // Each case edits the saved lines of the fromFile values, and the load must equal the defaults
    // with the listed changes; a case whose expectation leaves out fromFile shows that those lines
    // were not used.
    const Case cases[] = {
        {"file ends after line 30", [](auto& l) { l.resize(3 + 30); }, fromFile},
        {"line 51 value 2 selects LPT2", [](auto& l) { l[3 + 50] = " 51 2"; },
         [](CommonConfig& c) {
             fromFile(c);
             c.boardPort = 632;
         }},
        {"wrong and duplicated line numbers load by position",
         [](auto& l) {
             l[3 + 1] = "  7 5";
             l[3 + 2] = "  7 0";
         },
         [](CommonConfig& c) {
             fromFile(c);
             c.serialClockRate = 5;
             c.serialClockPolarity = 0;
         }},
        {"a line with a single number leaves its field", [](auto& l) { l[3 + 29] = " 30"; },
         [](CommonConfig& c) { c.serialClockRate = 4; }},
        {"an unparsable value leaves its field, the next line still counts",
         [](auto& l) {
             l[3 + 1] = "  2 fast";
             l[3 + 2] = "  3 0";
         },
         [](CommonConfig& c) {
             fromFile(c);
             c.serialClockRate = 1;
             c.serialClockPolarity = 0;
         }},
        {"integers are read with base detection",
         [](auto& l) {
             // With base detection, 010 is octal and gives 8, and 0x100 is hex and gives 256.
             l[3 + 12] = " 13 010";
             l[3 + 16] = " 17 0x100";
         },
         [](CommonConfig& c) {
             fromFile(c);
             c.detectorDemuxDelay = 8;
             c.detectorInterval = 256;
         }},
        {"line 50 is read as a decimal number", [](auto& l) { l[3 + 49] = " 50 123"; },
         [](CommonConfig& c) {
             fromFile(c);
             c.spareWord = 123;
         }},
        {"a last line without a line end is not used", [](auto& l) { l.resize(3 + 30); },
         [](CommonConfig& c) { c.serialClockRate = 4; }, true},
        {"lines after 69 are ignored", [](auto& l) { l.push_back(" 70 1"); }, fromFile},
        {"a line longer than 79 characters is read whole and counts once",
         [](auto& l) { l[3] = "  1" + std::string(100, ' ') + "5e+07"; },
         [](CommonConfig& c) {
             fromFile(c);
             c.inputClockRate = 5e7;
         }},
        {"a file of the header alone", [](auto& l) { l.resize(3); }, [](CommonConfig&) {}},
        {"an empty file", [](auto& l) { l.clear(); }, [](CommonConfig&) {}},
        {"a header cut short", [](auto& l) { l.resize(2); }, [](CommonConfig&) {}},
    };
    // The baseline text is a save of the defaults with fromFile's two changes, so each case can
    // tell which lines were read.
    CommonConfig start = defaults();
    fromFile(start);
    const std::vector<std::string> original = splitLines(savedText(start));
    for (const Case& k : cases) {
        std::vector<std::string> lines = original;
        k.edit(lines);
        std::string text = joinLines(lines);
        if (k.dropLastLineEnd) text.pop_back();
        CommonConfig expected = defaults();
        k.expected(expected);
        EXPECT_EQ(loadText(text), expected) << k.what;
    }
    // None of the damaged files counts as unopenable, so the open-failure message never appears.
    EXPECT_EQ(screenStream(console).find("COULD NOT"), std::string::npos);
}

TEST_F(CommonFileTest, MissingFileGivesDefaultsAfterAMessageAndAKey) {
    // The one queued key answers the PRESS A KEY wait, and scriptEmpty afterwards shows it was
    // taken.
    console.addKey('x');
    CommonConfig c;
    c.targetDevice = 0;
    // The base "nothing" becomes nothing.top, which is the name shown in the message.
    loadCommonFile(console, c, dir.path("nothing"));
    EXPECT_EQ(c, defaults());
    EXPECT_TRUE(console.scriptEmpty());
    std::string screen = screenStream(console);
    EXPECT_NE(screen.find("COULD NOT OPEN FILE " + dir.path("nothing.top") + "--LOADING DEFAULTS "),
              std::string::npos);
    EXPECT_NE(screen.find("    PRESS A KEY "), std::string::npos);
}

TEST_F(CommonFileTest, EmptyBaseNameGivesDefaultsSilently) {
    CommonConfig c;
    loadCommonFile(console, c, "");  // a key wait would throw: the script is empty
    EXPECT_EQ(c, defaults());
    // Matching a fresh console's dump shows the load wrote nothing to the screen.
    EXPECT_EQ(console.dump(), MemoryConsole().dump());
}

TEST_F(CommonFileTest, SaveThatCannotBeWrittenReportsWithoutAKeyWait) {
    // Save returns 1 when the file cannot be created. No key is queued, so a key wait here would
    // throw, as the empty-base test notes.
    EXPECT_EQ(saveCommonFile(console, defaults(), dir.path("no/such/dir/set")), 1);
    EXPECT_NE(
        screenStream(console).find("COULD NOT OPEN FILE " + dir.path("no/such/dir/set.top") + " "),
        std::string::npos);
}

}  // namespace
}  // namespace qrx
