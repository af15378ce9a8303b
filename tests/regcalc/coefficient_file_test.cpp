/*
 * Exercises how filter coefficients reach the coefficient image. quantizeCoefficient turns one tap
 * into a chip word. readCoefficientFile reads the taps that follow a seven-line header and
 * collects warnings. loadFilterStage joins these steps: it classifies the taps, stores only the
 * words the stage needs at a cursor shared between stages, and fills the stage's fields. Imported
 * files are written into a TempDir and passed to loadFilterStage without their .imp extension; a
 * MemoryConsole records what is shown when a file cannot be opened. ROM sources build a stage from
 * built-in shapes and leave the cursor where it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "regcalc/filter_stage.h"
#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::impFile;
using testing::TempDir;

// A word is the tap scaled by 2^31, truncated toward zero, with its low 10 bits then cleared. For
// 0.1, 214748364.8 truncates to 0x0CCCCCCC and clears to 0x0CCCCC00. Both 1.0 and -1.0 give
// 0x80000000. For a negative value, clearing two's-complement bits moves it away from zero: -1025
// is 0xFFFFFBFF and becomes 0xFFFFF800.
TEST(QuantizeCoefficient, WordsOfKnownValues) {
    const struct {
        double x;
        std::uint32_t word;
    } cases[] = {
        {0.5, 0x40000000},
        {-0.5, 0xC0000000},
        {0.1, 0x0CCCCC00},
        {1.0, 0x80000000},
        {-1.0, 0x80000000},
        {0.0, 0},
        {-0.1, 0xF3333000},
        // Truncation toward zero, then the low 10 bits cleared.
        {1.0 / 2147483648.0 * 1023.0, 0},
        {-1.0 / 2147483648.0 * 1025.0, 0xFFFFF800},
    };
    for (const auto& c : cases) EXPECT_EQ(quantizeCoefficient(c.x), c.word) << c.x;
}

// Describes one expected result of loading an imported file: the tap lines after the header, the
// flags the stage should end with, and the taps whose quantized words must appear in the image, in
// order. For a complex stage each tap appears as a real value followed by an imaginary one.
struct Classification {
    const char* name;
    std::vector<std::string> lines;
    std::int16_t taps, symmetric, evenSymmetric, evenLength, complex, halfband;
    std::vector<double> stored;  // words expected in the image, in order
};

class CoefficientClassification : public ::testing::TestWithParam<Classification> {};

// The cursor starts at 5, so stored words must begin at image[5] and coefAddress must be 64 plus
// 5, which is 69. The cursor must advance by exactly the number of stored words, and the word just
// past them must stay zero.
TEST_P(CoefficientClassification, FieldsAndStoredWords) {
    const Classification& c = GetParam();
    TempDir dir;
    dir.write("f.imp", impFile(c.lines));
    FilterStage stage;
    CoefficientImage image{};
    std::int16_t cursor = 5;
    MemoryConsole console;
    // The file on disk is f.imp, but the stage is given the bare name f.
    EXPECT_EQ(loadFilterStage(console, stage, kSourceImported, dir.path("f"), image, cursor), 0);
    EXPECT_EQ(stage.taps, c.taps);
    EXPECT_EQ(stage.symmetric, c.symmetric);
    EXPECT_EQ(stage.evenSymmetric, c.evenSymmetric);
    EXPECT_EQ(stage.evenLength, c.evenLength);
    EXPECT_EQ(stage.complex, c.complex);
    EXPECT_EQ(stage.halfband, c.halfband);
    EXPECT_EQ(stage.coefAddress, 64 + 5);
    ASSERT_EQ(cursor, 5 + static_cast<int>(c.stored.size()));
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
        EXPECT_EQ(image[5 + i], quantizeCoefficient(c.stored[i])) << "word " << i;
    }
    EXPECT_EQ(image[cursor], 0u);
}

// A halfband keeps its first half up to the centre without the zero taps (0.1, -0.2, 0.5 out of
// 7); 1e-9 still counts as zero there, but 1e-6 does not. Other symmetric or antisymmetric stages
// keep their first half including the centre, and asymmetric ones keep every tap. Symmetry needs
// every mirrored pair equal, antisymmetry every pair negated. No taps at all reads as symmetric
// with even length. Trailing carriage returns are ignored.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CoefficientClassification,
    ::testing::Values(
        Classification{"Halfband",
                       {"0.1", "0", "-0.2", "0.5", "-0.2", "0", "0.1"},
                       7,
                       1,
                       1,
                       0,
                       0,
                       1,
                       {0.1, -0.2, 0.5}},
        Classification{"HalfbandWithTinyZeros",
                       {"0.1", "1e-9", "-0.2", "0.5", "-0.2", "1e-9", "0.1"},
                       7,
                       1,
                       1,
                       0,
                       0,
                       1,
                       {0.1, -0.2, 0.5}},
        Classification{"ZeroTapTooLargeForHalfband",
                       {"0.1", "1e-6", "-0.2", "0.5", "-0.2", "1e-6", "0.1"},
                       7,
                       1,
                       1,
                       0,
                       0,
                       0,
                       {0.1, 1e-6, -0.2, 0.5}},
        Classification{"SymmetricEven",
                       {"0.1", "0.2", "0.3", "0.3", "0.2", "0.1"},
                       6,
                       1,
                       1,
                       1,
                       0,
                       0,
                       {0.1, 0.2, 0.3}},
        Classification{"Antisymmetric",
                       {"0.1", "0", "-0.2", "0.5", "0.2", "0", "-0.1"},
                       7,
                       1,
                       0,
                       0,
                       0,
                       0,
                       {0.1, 0, -0.2, 0.5}},
        Classification{"Asymmetric", {"0.1", "0.2", "0.3"}, 3, 0, 0, 0, 0, 0, {0.1, 0.2, 0.3}},
        // Mirrored magnitudes with mixed signs are no symmetry at all.
        Classification{"MirroredMagnitudesOnly",
                       {"0.1", "0.3", "-0.3", "0.1"},
                       4,
                       0,
                       0,
                       1,
                       0,
                       0,
                       {0.1, 0.3, -0.3, 0.1}},
        Classification{"OnePairEqualOneNegated",
                       {"0.1", "0.2", "0.2", "-0.1"},
                       4,
                       0,
                       0,
                       1,
                       0,
                       0,
                       {0.1, 0.2, 0.2, -0.1}},
        // Equal end taps (zero) do not make an antisymmetric stage even.
        Classification{
            "AntisymmetricWithZeroEnds", {"0", "0.3", "-0.3", "0"}, 4, 1, 0, 1, 0, 0, {0, 0.3}},
        Classification{"ComplexFromOneTwoNumberLine",
                       {"0.25", "0.5 -0.125", "0.25"},
                       3,
                       1,
                       1,
                       0,
                       1,
                       0,
                       {0.25, 0, 0.5, -0.125, 0.25, 0}},
        Classification{"StopsAtFirstLineWithoutNumber",
                       {"0.5", "0.5", "end", "0.25"},
                       2,
                       1,
                       1,
                       1,
                       0,
                       0,
                       {0.5}},
        Classification{"NoTapsAfterHeader", {}, 0, 1, 0, 1, 0, 0, {}},
        Classification{"CrLfLines", {"0.5\r", "-0.5\r"}, 2, 1, 0, 1, 0, 0, {0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoefficientFile, WarnsOfHeadersTapsAndLinesThatAreNotWhatTheySeem) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t taps;
        // The loop puts the file path and ": " in front of each of these.
        std::vector<std::string> warnings;  // after "<path>: "
    };
    const std::string header = "a\nb\nc\nd\ne\nf\ng\n";
    const Case cases[] = {
        {"Plain", impFile({"0.5", "0.25"}), 2, {}},
        {"BlankLinesAtTheEnd", impFile({"0.5", "0.25", "", "  "}), 2, {}},
        {"WordsInTheHeader", "Infinite response\n-\nNanoseconds\nx\ny\nz\nw\n0.5\n", 1, {}},
        {"NoHeader",
         "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n0.7\n0.8\n",
         1,
         {"header line 1 reads as a number (0.1); the first 7 lines are skipped as the header",
          "header line 2 reads as a number (0.2); the first 7 lines are skipped as the header",
          "header line 3 reads as a number (0.3); the first 7 lines are skipped as the header",
          "header line 4 reads as a number (0.4); the first 7 lines are skipped as the header",
          "header line 5 reads as a number (0.5); the first 7 lines are skipped as the header",
          "header line 6 reads as a number (0.6); the first 7 lines are skipped as the header",
          "header line 7 reads as a number (0.7); the first 7 lines are skipped as the header"}},
        {"EightHeaderLines",
         header + "eighth\n0.5\n",
         0,
         {"line 8 is not a number (eighth); the taps end before it",
          "no taps after the 7 header lines"}},
        {"Empty", "", 0, {"no taps after the 7 header lines"}},
        {"GarbageAmongTaps",
         impFile({"0.5", "end", "0.25"}),
         1,
         {"line 9 is not a number (end); the taps end before it"}},
        // Spreadsheet exports: what was read is said, the first line named.
        {"IndexCommaValueRows",
         impFile({"0,0.25", "1,0.5", "2,0.25"}),
         3,
         {"line 8 has text after its numbers (\"0,0.25\"): read as 0 (and 2 more lines like "
          "it)",
          "line 9 holds a tap outside -1 to 1, which the chip cannot hold (1) (and 1 more line "
          "like it)"}},
        {"DecimalCommas",
         impFile({"-0,0012", "0,5", "-0,0012"}),
         3,
         {"line 8 has text after its numbers (\"-0,0012\"): read as -0 (and 2 more lines like "
          "it)"}},
        {"CommentAfterATap", impFile({"0.5", "0.25 0.125 ; last"}), 2,
         {"line 9 has text after its numbers (\"0.25 0.125 ; last\"): read as 0.25 0.125"}},
        {"TapsTheChipCannotHold",
         impFile({"1.0", "-1.0", "0.5 -1.5", "32767"}),
         4,
         {"line 8 holds a tap outside -1 to 1, which the chip cannot hold (1) (and 2 more lines "
          "like it)"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("w.imp", c.text);
        CoefficientFile file;
        // readCoefficientFile takes the full path with its extension, unlike loadFilterStage.
        ASSERT_TRUE(readCoefficientFile(dir.path("w.imp"), file)) << c.name;
        EXPECT_EQ(file.real.size(), c.taps) << c.name;
        std::vector<std::string> expected;
        for (const std::string& w : c.warnings) expected.push_back(dir.path("w.imp") + ": " + w);
        EXPECT_EQ(file.warnings, expected) << c.name;
    }
}

// An empty file still loads with status 0. The reader's warnings reach stage.warnings with the
// full .imp path in front.
TEST(CoefficientFile, WarningsReachTheStage) {
    TempDir dir;
    dir.write("e.imp", "");
    FilterStage stage;
    CoefficientImage image{};
    std::int16_t cursor = 0;
    MemoryConsole console;
    EXPECT_EQ(loadFilterStage(console, stage, kSourceImported, dir.path("e"), image, cursor), 0);
    EXPECT_EQ(stage.warnings,
              std::vector<std::string>{dir.path("e.imp") + ": no taps after the 7 header lines"});
}

// Taps after the 255th are not read, and reading still succeeds.
TEST(CoefficientFile, ReadsAtMost255Taps) {
    std::vector<std::string> lines(300, "0.001");
    TempDir dir;
    dir.write("long.imp", impFile(lines));
    CoefficientFile file;
    ASSERT_TRUE(readCoefficientFile(dir.path("long.imp"), file));
    EXPECT_EQ(file.real.size(), 255u);
}

// Header lines from other tools can be long: each is one of the seven,
// however long, so the taps still start at line 8.
TEST(CoefficientFile, LongHeaderLinesAreOneLineEach) {
    for (std::size_t length : {78u, 79u, 80u, 158u, 300u}) {
        SCOPED_TRACE(length);
        // The prefix is 26 characters long, so the first line is exactly length characters before
        // its newline.
        std::string text = "Designed by another tool: " + std::string(length - 26, '=') + "\n";
        for (int i = 1; i < 7; ++i) text += "header\n";
        text += "0.25\n0.5\n0.25\n";
        TempDir dir;
        dir.write("h.imp", text);
        CoefficientFile file;
        ASSERT_TRUE(readCoefficientFile(dir.path("h.imp"), file));
        EXPECT_EQ(file.real, (std::vector<double>{0.25, 0.5, 0.25}));
        EXPECT_TRUE(file.warnings.empty()) << file.warnings.front();
    }
}

TEST(CoefficientFile, LongLinesAreReadInPiecesOf79) {
    // 85 characters: the first piece is a tap, the rest of the line the next.
    const std::string line = "0.5" + std::string(76, ' ') + "0.25  ";
    TempDir dir;
    dir.write("p.imp", impFile({line}));
    CoefficientFile file;
    ASSERT_TRUE(readCoefficientFile(dir.path("p.imp"), file));
    // The first 79 characters hold 0.5 and spaces. The six that remain hold 0.25, which is read as
    // a second tap rather than an imaginary part, so complex stays false.
    EXPECT_EQ(file.real, (std::vector<double>{0.5, 0.25}));
    EXPECT_FALSE(file.complex);
}

// The halfband file stores 3 words at 0 to 2, so its stage address is 64. The asymmetric file
// stores its 3 taps at 3 to 5, which gives address 67 and a final cursor of 6.
TEST(CoefficientFile, TwoImportedStagesShareTheCursor) {
    TempDir dir;
    dir.write("a.imp", impFile({"0.1", "0", "-0.2", "0.5", "-0.2", "0", "0.1"}));
    dir.write("b.imp", impFile({"0.3", "0.2", "0.1"}));
    FilterStage first;
    FilterStage second;
    CoefficientImage image{};
    std::int16_t cursor = 0;
    MemoryConsole console;
    loadFilterStage(console, first, kSourceImported, dir.path("a"), image, cursor);
    loadFilterStage(console, second, kSourceImported, dir.path("b"), image, cursor);
    EXPECT_EQ(first.coefAddress, 64);
    EXPECT_EQ(second.coefAddress, 67);
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(image[3], quantizeCoefficient(0.3));
}

// The image stops at index 191. With the cursor at 190, only 0.1 and 0.2 fit and the cursor ends
// at 192, yet taps still reports all 4.
TEST(CoefficientFile, WordsBeyondTheImageAreDropped) {
    TempDir dir;
    dir.write("r.imp", impFile({"0.1", "0.2", "0.3", "0.4"}));
    dir.write("c.imp", impFile({"0.1 0.2", "0.3 0.4"}));
    MemoryConsole console;
    {
        FilterStage stage;
        CoefficientImage image{};
        std::int16_t cursor = 190;
        loadFilterStage(console, stage, kSourceImported, dir.path("r"), image, cursor);
        EXPECT_EQ(cursor, 192);
        EXPECT_EQ(stage.taps, 4);
        EXPECT_EQ(image[191], quantizeCoefficient(0.2));
    }
    {
        // A complex pair goes in whole or not at all.
        FilterStage stage;
        CoefficientImage image{};
        // Starting at 189, the first pair fills 189 and 190. The second pair would need 191 and
        // 192, so it is left out and 191 stays zero.
        std::int16_t cursor = 189;
        loadFilterStage(console, stage, kSourceImported, dir.path("c"), image, cursor);
        EXPECT_EQ(cursor, 191);
        EXPECT_EQ(image[189], quantizeCoefficient(0.1));
        EXPECT_EQ(image[190], quantizeCoefficient(0.2));
        EXPECT_EQ(image[191], 0u);
    }
}

// The name gets .imp appended. Row 1 shows the failure, row 2 asks for a key, and the one scripted
// key must be consumed. The call returns status 1, every checked stage field stays zero, and the
// cursor does not move.
TEST(CoefficientFile, MissingFileIsReportedAndLeavesTheStageEmpty) {
    TempDir dir;
    FilterStage stage;
    CoefficientImage image{};
    std::int16_t cursor = 3;
    MemoryConsole console;
    console.addKey(' ');
    EXPECT_EQ(loadFilterStage(console, stage, kSourceImported, dir.path("none"), image, cursor), 1);
    const std::string shown = "COULD NOT OPEN FILE " + dir.path("none.imp") + " ";
    EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(console.text(1, 2, 16), "    PRESS A KEY ");
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_EQ(stage.taps, 0);
    EXPECT_EQ(stage.symmetric, 0);
    EXPECT_EQ(stage.coefAddress, 0);
    EXPECT_EQ(cursor, 3);
}

// The file lookup ignores case: the name TAPS finds Taps.imp.
TEST(CoefficientFile, StoredNameInOtherCaseIsFound) {
    TempDir dir;
    dir.write("Taps.imp", impFile({"0.5", "0.5"}));
    FilterStage stage;
    CoefficientImage image{};
    std::int16_t cursor = 0;
    MemoryConsole console;
    EXPECT_EQ(loadFilterStage(console, stage, kSourceImported, dir.path("TAPS"), image, cursor), 0);
    EXPECT_EQ(stage.taps, 2);
}

// Sources 1 to 5 give built-in halfbands of 7 to 23 taps at fixed addresses. Any other source
// shown here, including 9 and -1, gives a 2-tap asymmetric stage of even length at address 0.
// Every case loads with status 0 whatever name is passed, and the cursor stays at 0.
TEST(RomSources, LengthsAndAddresses) {
    const struct {
        std::int16_t source, taps, address, symmetric, evenLength, halfband;
    } cases[] = {
        {1, 7, 6, 1, 0, 1},   {2, 11, 9, 1, 0, 1}, {3, 15, 13, 1, 0, 1}, {4, 19, 18, 1, 0, 1},
        {5, 23, 24, 1, 0, 1}, {6, 2, 0, 0, 1, 0},  {9, 2, 0, 0, 1, 0},   {-1, 2, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        FilterStage stage;
        CoefficientImage image{};
        std::int16_t cursor = 0;
        MemoryConsole console;
        EXPECT_EQ(loadFilterStage(console, stage, c.source, "unused", image, cursor), 0);
        EXPECT_EQ(stage.taps, c.taps) << c.source;
        EXPECT_EQ(stage.coefAddress, c.address) << c.source;
        EXPECT_EQ(stage.symmetric, c.symmetric) << c.source;
        EXPECT_EQ(stage.evenSymmetric, c.symmetric) << c.source;
        EXPECT_EQ(stage.evenLength, c.evenLength) << c.source;
        EXPECT_EQ(stage.halfband, c.halfband) << c.source;
        EXPECT_EQ(cursor, 0);
    }
}

}  // namespace
}  // namespace qrx
