/*
 * Tests the numeric prompts and the menu-selection parser by feeding scripted entries to an
 * in-memory console. Each prompt test queues an input line with addLine, then calls a prompt that
 * reads it, converts it, clamps it to the given bounds and writes the result back into the field
 * passed by reference. When nothing converts, the field's old value is kept, though it is still
 * clamped unless the entry was empty. Tests check the field, the text drawn at the cursor,
 * recorded message boxes and the lines read. A single console is reused by queuing a new line
 * before each prompt.
 */
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "ui/memory_console.h"

namespace qrx {
namespace {

// One row of the table: the typed entry, the field's starting value, the bounds, and the value
// expected afterwards.
struct ShortCase {
    const char* entry;
    std::int16_t start, lower, upper, expected;
};

class PromptShortCases : public ::testing::TestWithParam<ShortCase> {};

TEST_P(PromptShortCases, ConvertsAndClamps) {
    const ShortCase& c = GetParam();
    MemoryConsole console;
    console.addLine(c.entry);
    std::int16_t field = c.start;
    promptShort(console, field, c.lower, c.upper);
    EXPECT_EQ(field, c.expected) << "entry \"" << c.entry << "\"";
}

// Traced cases: "010" reads as octal 8. "08" stops at the 8 and keeps the leading 0. "  12abc"
// skips the blanks and ignores the letters. "0x" converts its 0, while a lone "-" converts
// nothing, so 5 stays.
INSTANTIATE_TEST_SUITE_P(
    Entries, PromptShortCases,
    ::testing::Values(ShortCase{"7", 1, 0, 3, 3}, ShortCase{"-2", 1, 0, 3, 0},
                      ShortCase{"x", 1, 0, 3, 1}, ShortCase{"", 1, 0, 3, 1},
                      ShortCase{"0x2", 1, 0, 3, 2}, ShortCase{"010", 0, 0, 100, 8},
                      ShortCase{"08", 5, 0, 100, 0}, ShortCase{"  12abc", 0, 0, 100, 12},
                      ShortCase{"+3", 0, -5, 5, 3}, ShortCase{"-0x10", 0, -100, 100, -16},
                      // Nothing converts, yet the bounds still apply to the old value.
                      ShortCase{"x", 9, 0, 3, 3}, ShortCase{"   ", -4, 0, 3, 0},
                      // An empty entry does not even clamp.
                      ShortCase{"", 9, 0, 3, 9},
                      // Too large for 16 bits: saturates, then the bounds apply.
                      ShortCase{"70000", 0, -32768, 32767, 32767}, ShortCase{"40000", 4, 1, 16, 16},
                      ShortCase{"-99999999", 4, -7, 956, -7}, ShortCase{"65537", 4, 1, 16, 16},
                      ShortCase{"0x", 5, 0, 100, 0}, ShortCase{"-", 5, 0, 100, 5}));

// Same layout as ShortCase, for the floating-point prompt.
struct RealCase {
    const char* entry;
    double start, lower, upper, expected;
};

class PromptRealCases : public ::testing::TestWithParam<RealCase> {};

TEST_P(PromptRealCases, ConvertsAndClamps) {
    const RealCase& c = GetParam();
    MemoryConsole console;
    console.addLine(c.entry);
    double field = c.start;
    promptReal(console, field, c.lower, c.upper);
    EXPECT_EQ(field, c.expected) << "entry \"" << c.entry << "\"";
}

// "1e9" clamps down to 1e8. Both "nan" and "-inf" end at the lower bound 1000. "abc" keeps 2000,
// within range.
INSTANTIATE_TEST_SUITE_P(
    Entries, PromptRealCases,
    ::testing::Values(
        RealCase{"5e3", 2000, 1000, 1e8, 5000}, RealCase{"1e9", 2000, 1000, 1e8, 1e8},
        RealCase{"nan", 2000, 1000, 1e8, 1000}, RealCase{"-inf", 2000, 1000, 1e8, 1000},
        RealCase{"abc", 2000, 1000, 1e8, 2000}, RealCase{"", 5, 1000, 1e8, 5},
        RealCase{"1.5", 0, 0, 10, 1.5},
        // SI prefixes and Hz after the number.
        RealCase{"65 MHz", 2000, 1000, 1e8, 65e6}, RealCase{"5MHz", 2000, 1000, 1e8, 5e6},
        RealCase{"2.5k", 2000, 1000, 1e8, 2500}, RealCase{"1.2 GHz", 2000, 1000, 2e9, 1.2e9},
        RealCase{"900 kHz ", 2000, 1000, 1e8, 9e5}, RealCase{"3000Hz", 2000, 1000, 1e8, 3000},
        RealCase{"-20k", 0, -1e5, 1e5, -20000},
        // Anything else after the number: the value stays.
        RealCase{" 2.25x", 0, 0, 10, 0}, RealCase{"65 MHzz", 2000, 1000, 1e8, 2000},
        RealCase{"5 mHz", 2000, 1000, 1e8, 2000}, RealCase{"65 M Hz x", 2000, 1000, 1e8, 2000}));

// Each rejected entry must leave the field at 2000 and raise exactly one message box that quotes
// the entry and says the value is unchanged. "12,5" shows a comma is not taken as a decimal point.
TEST(PromptReal, AnEntryThatIsNotANumberIsReportedAndChangesNothing) {
    const char* const entries[] = {"abc", "65 MHzz", "12,5"};
    for (const char* entry : entries) {
        MemoryConsole console;
        console.addLine(entry);
        double field = 2000;
        promptReal(console, field, 1000, 1e8);
        EXPECT_EQ(field, 2000) << entry;
        ASSERT_EQ(console.messageBoxes().size(), 1u) << entry;
        EXPECT_NE(console.messageBoxes()[0].text.find(entry), std::string::npos);
        EXPECT_NE(console.messageBoxes()[0].text.find("unchanged"), std::string::npos);
    }
    // A valid entry with a unit suffix must raise no message box.
    MemoryConsole console;
    console.addLine("65 MHz");
    double field = 2000;
    promptReal(console, field, 1000, 1e8);
    EXPECT_TRUE(console.messageBoxes().empty());
}

// The bracket shows the field's current value. Hex prompts print 888 as 0x378 and -1 as
// 0xffffffff, widened to 32 bits, but print zero as a bare 0.
TEST(PromptText, ShowsTheCurrentValueInEachPromptsForm) {
    struct Case {
        std::function<void(Console&)> prompt;
        const char* text;
    };
    std::int16_t port = 888, minusOne = -1, zero = 0, s = -12;
    std::uint16_t word = 16384;
    std::int32_t l = -3;
    double r = 0.5;
    const Case cases[] = {
        {[&](Console& c) { promptHexShort(c, port, -32768, 32767); }, "Enter New Value [0x378]:  "},
        {[&](Console& c) { promptHexShort(c, minusOne, -32768, 32767); },
         "Enter New Value [0xffffffff]:  "},
        {[&](Console& c) { promptHexShort(c, zero, -32768, 32767); }, "Enter New Value [0]:  "},
        {[&](Console& c) { promptHexWord(c, word, 0, 65535); }, "Enter New Value [0x4000]:  "},
        {[&](Console& c) { promptShort(c, s, -100, 100); }, "Enter New Value [-12]:  "},
        {[&](Console& c) { promptLong(c, l, -100, 100); }, "Enter New Value [-3]:  "},
        {[&](Console& c) { promptReal(c, r, 0, 1); }, "Enter New Value [0.5]:  "},
    };
    for (const auto& c : cases) {
        MemoryConsole console;
        // The prompt is drawn where the cursor stands, so the text is read back from these same
        // coordinates. The empty entry then leaves every field as it was.
        console.moveCursor(10, 7);
        console.addLine("");
        c.prompt(console);
        EXPECT_EQ(console.text(10, 7, static_cast<int>(std::string(c.text).size())), c.text);
    }
}

// neighbour sits right after port, so a write wider than 16 bits into port would show up as a
// change to neighbour.
TEST(PromptHex, StoresLowSixteenBitsAndLeavesTheNeighbourAlone) {
    struct Packed {
        std::int16_t port = 888;
        std::int16_t neighbour = 0x1234;
    } p;
    MemoryConsole console;
    console.addLine("-1");
    promptHexShort(console, p.port, -32768, 32767);
    EXPECT_EQ(p.port, -1);
    EXPECT_EQ(p.neighbour, 0x1234);

    // The same console is reused. Each addLine queues the entry for the prompt that follows it.
    std::uint16_t word = 16384;
    console.addLine("0x8000");
    promptHexWord(console, word, 0, 0xFFFF);
    EXPECT_EQ(word, 32768);  // an unsigned comparison keeps it inside the bounds
    console.addLine("0x12345");
    promptHexWord(console, word, 0, 0xFFFF);
    EXPECT_EQ(word, 0xFFFF);  // more than 16 bits saturates
    console.addLine("99999999");
    promptHexShort(console, p.port, -7, 956);
    EXPECT_EQ(p.port, 956);  // not the low 16 bits (-7937, then USB board 7)
    // "-1" becomes 0xFFFF as an unsigned word, and the upper bound 0x7FFF then brings it down.
    console.addLine("-1");
    promptHexWord(console, word, 0, 0x7FFF);
    EXPECT_EQ(word, 0x7FFF);  // 0xFFFF is above the bound, not negative
}

// The field is 32-bit, so entries beyond its range clamp to the int32 limits rather than wrapping.
TEST(PromptLong, SaturatesLikeAThirtyTwoBitLong) {
    struct Case {
        const char* entry;
        std::int32_t expected;
    };
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // Hex is accepted here too, and "0x" gives 0 as it does for shorts.
    const Case cases[] = {{"3000000000", hi},  {"-3000000000", lo}, {"0x7fffffff", hi},
                          {"-2147483648", lo}, {"123456", 123456},  {"0x", 0}};
    for (const auto& c : cases) {
        MemoryConsole console;
        console.addLine(c.entry);
        std::int32_t field = 7;
        promptLong(console, field, lo, hi);
        EXPECT_EQ(field, c.expected) << c.entry;
    }
}

// Entries are cut to 14 characters before conversion.
TEST(PromptEntry, OnlyTheFirstFourteenCharactersAreConverted) {
    MemoryConsole console;
    console.addLine("12345678901234567890");
    std::int32_t field = 0;
    promptLong(console, field, 0, std::numeric_limits<std::int32_t>::max());
    // The stored line is the first 14 digits. That number still exceeds the int32 range, so the
    // field saturates at the maximum.
    ASSERT_EQ(console.linesRead().back(), "12345678901234");
    EXPECT_EQ(field, std::numeric_limits<std::int32_t>::max());

    // After the cut, only "1.000000000000" remains, which converts to exactly 1.0.
    console.addLine("1.0000000000000009");  // the 9 is the 18th character
    double real = 0;
    promptReal(console, real, 0, 10);
    EXPECT_EQ(real, 1.0);
}

// A selection past 16 bits must not land on another item by its low bits.
TEST(MenuSelection, NumbersOutsideSixteenBitsAreNoSelection) {
    // An empty optional means the entry is no selection.
    struct Case {
        const char* entry;
        std::optional<std::int16_t> expected;
    };
    // 65556 is 65536 + 20, so its low 16 bits would select item 20. 65536 would select 0. Both
    // must yield nothing, like the non-number "x".
    const Case cases[] = {{"20", 20},       {" 0x14", 20},     {"-1", -1},
                          {"32767", 32767}, {"65556", {}},     {"65536", {}},
                          {"-32769", {}},   {"99999999999", {}}, {"x", {}}};
    for (const Case& c : cases) EXPECT_EQ(scanSelection(c.entry), c.expected) << c.entry;
}

}  // namespace
}  // namespace qrx
