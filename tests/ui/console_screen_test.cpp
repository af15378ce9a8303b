/*
 * Tests MemoryConsole, an in-memory 80x25 text screen with 1-based columns and rows, read back
 * through text, rowText and attributeAt. It also carries a scripted queue of lines, keys and file
 * choices that the input calls consume in order. The title-frame, small-box and updateTitles
 * drawing helpers are checked against the same screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/console_input.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"
#include "ui/screen_furniture.h"
#include "ui/titles.h"

namespace qrx {
namespace {

// clearScreen gives every cell the current attribute, blanks its text and homes the cursor to
// (1,1). A blank row reads back as "".
TEST(ConsoleScreen, ClearPaintsEveryCellInTheCurrentAttribute) {
    MemoryConsole console;
    console.printAt(5, 5, "left over");
    console.setTextAttribute(0x1F);
    console.clearScreen();
    for (int row = 1; row <= Console::kRows; ++row)
        for (int column = 1; column <= Console::kColumns; ++column)
            ASSERT_EQ(console.attributeAt(column, row), 0x1F) << column << "," << row;
    EXPECT_EQ(console.rowText(5), "");
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 1);
}

// Each cell keeps the attribute that was in force when it was written. write continues from the
// cursor, so "C" lands in column 5 after "AB".
TEST(ConsoleScreen, OutputTakesTheAttributeSetBeforeIt) {
    MemoryConsole console;
    console.setTextAttribute(0x1F);
    console.clearScreen();
    console.setTextAttribute(0x1A);
    console.printAt(3, 2, "AB");
    console.setTextAttribute(0x1F);
    console.write("C");
    EXPECT_EQ(console.attributeAt(3, 2), 0x1A);
    EXPECT_EQ(console.attributeAt(4, 2), 0x1A);
    EXPECT_EQ(console.attributeAt(5, 2), 0x1F);
    EXPECT_EQ(console.text(3, 2, 3), "ABC");
}

// From column 78, "abc" fills columns 78-80 and "de" wraps to row 3, and "\n" starts row 4 at
// column 1. After "Z" fills (80,25), only the next character scrolls everything up a row, so Z
// moves to row 24 and "!" starts row 25.
TEST(ConsoleScreen, LineFeedsWrapAndScroll) {
    MemoryConsole console;
    console.printAt(78, 2, "abcde\nxy");
    EXPECT_EQ(console.text(78, 2, 3), "abc");
    EXPECT_EQ(console.text(1, 3, 2), "de");
    EXPECT_EQ(console.text(1, 4, 2), "xy");

    // Filling the last cell does not scroll; the next character does.
    console.clearScreen();
    console.printAt(1, 1, "top");
    console.printAt(80, 25, "Z");
    EXPECT_EQ(console.rowText(1), "top");
    EXPECT_EQ(console.text(80, 25, 1), "Z");
    console.write("!");
    EXPECT_EQ(console.rowText(1), "");
    EXPECT_EQ(console.text(80, 24, 1), "Z");
    EXPECT_EQ(console.rowText(25), "!");
}

// Each byte written on its own is read as a character of the older single-byte code page, and the
// cells come back as the UTF-8 box characters listed.
TEST(ConsoleScreen, SingleBytesOfTheOldCodePageShowAsBoxCharacters) {
    MemoryConsole console;
    // One byte per output call, the way the frame characters are printed.
    console.printAt(1, 1, "\xC9");
    console.write("\xCD");
    console.write("\xBB");
    EXPECT_EQ(console.text(1, 1, 3), "╔═╗");
}

// readLine(size) keeps at most size-1 characters: size 10 keeps 9 and size 1 keeps none. In
// "ab═cd" with size 4, only "ab" is kept and no part of ═ is stored.
TEST(ConsoleReadLine, KeepsAtMostSizeMinusOneCharacters) {
    struct Case {
        const char* typed;
        int size;
        const char* stored;
    };
    const Case cases[] = {{"1234567890", 10, "123456789"},
                          {"123456789", 10, "123456789"},
                          {"", 80, ""},
                          {"abc", 1, ""},
                          {"ab═cd", 4, "ab"},
                          {"x", 256, "x"}};
    for (const auto& c : cases) {
        MemoryConsole console;
        console.addLine(c.typed);
        EXPECT_EQ(console.readLine(c.size), c.stored) << c.typed << " / " << c.size;
    }
}

// A size above 256 prints the message on row 1 and throws ProgramExit with code 1 before any
// scripted line is used, so the script is still not empty.
TEST(ConsoleReadLine, AskingForMoreThan256CharactersEndsTheProgram) {
    MemoryConsole console;
    console.addLine("never read");
    try {
        console.readLine(257);
        FAIL() << "readLine(257) returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(console.rowText(1), "too many characters");
    EXPECT_FALSE(console.scriptEmpty());
}

// With nothing scripted, every kind of input call throws ConsoleInputEnded instead of waiting,
// which ends a test that asks for more input than it scripted.
TEST(ConsoleReadLine, EndOfScriptEndsInput) {
    MemoryConsole console;
    EXPECT_THROW(console.readLine(80), ConsoleInputEnded);
    EXPECT_THROW(console.readKey(), ConsoleInputEnded);
    std::string path = "x.top";
    EXPECT_THROW(console.chooseFile(path, FileKind::ConfigurationFiles, false), ConsoleInputEnded);
}

// keysForLine turns a line into the codes a key read returns. An empty line gives Enter (13), and
// text gives only its first character. The names in brackets are matched without regard to case:
// arrows give 224 plus a scan code, and <f1> gives 0 then 59. In the queue, keyAvailable ignores a
// line waiting at the head, but it counts the scan code left over once the line's first code has
// been read.
TEST(ConsoleKeys, LinesStandForKeysWhereAKeyIsAwaited) {
    struct Case {
        const char* line;
        std::vector<int> keys;
    };
    const Case cases[] = {{"", {13}},
                          {"q", {'q'}},
                          {"9 and more", {'9'}},
                          {"<up>", {224, 72}},
                          {"<Down>", {224, 80}},
                          {"<left>", {224, 75}},
                          {"<right>", {224, 77}},
                          {"<esc>", {27}},
                          {"<f1>", {0, 59}}};
    for (const auto& c : cases) {
        auto keys = keysForLine(c.line);
        EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), c.keys) << c.line;
    }
    MemoryConsole console;
    console.addExtendedKey(77).addLine("<left>").addKey('9');
    EXPECT_TRUE(console.keyAvailable());
    EXPECT_EQ(console.readKey(), 224);
    EXPECT_EQ(console.readKey(), 77);
    EXPECT_FALSE(console.keyAvailable());  // a line is not a waiting key
    EXPECT_EQ(console.readKey(), 224);
    EXPECT_TRUE(console.keyAvailable());  // the scan code is still waiting
    EXPECT_EQ(console.readKey(), 75);
    EXPECT_EQ(console.readKey(), '9');
}

// Discarding drops the leftover scan code 72 and the '9' queued ahead of the line. The line and
// the key after it survive.
TEST(ConsoleKeys, DiscardDropsKeysTypedAheadButNotLines) {
    MemoryConsole console;
    console.addExtendedKey(72).addKey('9').addLine("20").addKey('x');
    EXPECT_EQ(console.readKey(), 224);
    console.discardPendingInput();
    EXPECT_EQ(console.readLine(80), "20");
    EXPECT_EQ(console.readKey(), 'x');
}

// Each script entry has a kind. Reading a line when a key is next, or a key when a file choice is
// next, throws logic_error.
TEST(ConsoleScript, WrongKindOfInputFailsTheTestLoudly) {
    MemoryConsole console;
    console.addKey('1');
    EXPECT_THROW(console.readLine(80), std::logic_error);
    console.addFileChoice("a.top");
    EXPECT_THROW(console.readKey(), std::logic_error);
}

// The frame fills rows 1-3, and the title text sits at columns 18-59 of row 2. Row 25 holds the
// version after 19 spaces, the frame cells keep the attribute set before drawing, and rows 4-24
// stay blank.
TEST(ScreenFurniture, TitleFrameCells) {
    MemoryConsole console;
    console.setTextAttribute(0x1F);
    console.clearScreen();
    drawTitleFrame(console);
    std::string bar;
    for (int i = 0; i < 78; ++i) bar += "═";
    EXPECT_EQ(console.rowText(1), "╔" + bar + "╗");
    EXPECT_EQ(console.rowText(3), "╚" + bar + "╝");
    EXPECT_EQ(console.text(1, 2, 1), "║");
    EXPECT_EQ(console.text(80, 2, 1), "║");
    EXPECT_EQ(console.text(18, 2, 42), " QRV7431 / QRX74310 CONFIGURATION SOFTWARE");
    EXPECT_EQ(console.text(2, 2, 16), std::string(16, ' '));
    EXPECT_EQ(console.rowText(25), std::string(19, ' ') + "Version 1.21");
    EXPECT_EQ(console.attributeAt(80, 3), 0x1F);
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(console.rowText(row), "") << row;
}

// The box is 11 columns by 4 rows with its top-left at column 5, row 10. Nothing outside it is
// touched.
TEST(ScreenFurniture, SmallBoxCells) {
    MemoryConsole console;
    drawSmallBox(console, 5, 10);
    EXPECT_EQ(console.text(5, 10, 11), "┌─────────┐");
    EXPECT_EQ(console.text(5, 11, 11), "│         │");
    EXPECT_EQ(console.text(5, 12, 11), "│         │");
    EXPECT_EQ(console.text(5, 13, 11), "└─────────┘");
    EXPECT_EQ(console.text(4, 10, 1), " ");
    EXPECT_EQ(console.text(16, 10, 1), " ");
    EXPECT_EQ(console.rowText(9), "");
    EXPECT_EQ(console.rowText(14), "");
}

// Ports 888, 632 and 956 are named LPT 1-3 with their hex address. Ports 0, -3 and -7 give USB 0,
// 3 and 7. -8 and 0x300 appear as LPT with the hex of their 32-bit value. Device 2 gets the same
// name as device 0. Each call on a fresh surface adds one title.
TEST(Titles, ModelAndPortTexts) {
    struct Case {
        std::int32_t port;
        std::int16_t device;
        const char* console;
        const char* plot;
    };
    const Case cases[] = {
        {888, 0, "QRX74310 Eval Board Console - LPT 1 (0x378) - default",
         "QRX74310 Eval Board - LPT 1 (0x378) - default"},
        {632, 0, "QRX74310 Eval Board Console - LPT 2 (0x278) - default",
         "QRX74310 Eval Board - LPT 2 (0x278) - default"},
        {956, 1, "QRV7431 Eval Board Console - LPT 3 (0x3BC) - default",
         "QRV7431 Eval Board - LPT 3 (0x3BC) - default"},
        {0, 0, "QRX74310 Eval Board Console - USB 0 - default",
         "QRX74310 Eval Board - USB 0 - default"},
        {-3, 1, "QRV7431 Eval Board Console - USB 3 - default",
         "QRV7431 Eval Board - USB 3 - default"},
        {-7, 0, "QRX74310 Eval Board Console - USB 7 - default",
         "QRX74310 Eval Board - USB 7 - default"},
        {-8, 0, "QRX74310 Eval Board Console - LPT 0xFFFFFFF8 - default",
         "QRX74310 Eval Board - LPT 0xFFFFFFF8 - default"},
        {0x300, 0, "QRX74310 Eval Board Console - LPT 0x300 - default",
         "QRX74310 Eval Board - LPT 0x300 - default"},
        {888, 2, "QRX74310 Eval Board Console - LPT 1 (0x378) - default",
         "QRX74310 Eval Board - LPT 1 (0x378) - default"},
    };
    for (const auto& c : cases) {
        MemoryConsole console;
        MemoryPlotSurface plot;
        updateTitles(console, &plot, c.port, c.device, "default", false);
        ASSERT_EQ(console.titles().size(), 1u);
        EXPECT_EQ(console.titles().back(), c.console);
        ASSERT_EQ(plot.titles().size(), 1u);
        EXPECT_EQ(plot.titles().back(), c.plot);
    }
    MemoryConsole console;
    updateTitles(console, nullptr, 888, 0, "rx1", false);
    EXPECT_EQ(console.titles().back(), "QRX74310 Eval Board Console - LPT 1 (0x378) - rx1");
    // The simulated board is named in both titles.
    MemoryPlotSurface plot;
    updateTitles(console, &plot, -3, 1, "rx1", true);
    EXPECT_EQ(console.titles().back(), "QRV7431 Eval Board Console - USB 3 - rx1 (simulated)");
    EXPECT_EQ(plot.titles().back(), "QRV7431 Eval Board - USB 3 - rx1 (simulated)");
}

}  // namespace
}  // namespace qrx
