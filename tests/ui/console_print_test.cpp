/*
 * Tests the printf-style printAt and print helpers of Console through RecordingConsole.
 * RecordingConsole overrides each virtual and keeps only the last cursor move and the concatenated
 * written text. The 2000-character argument checks that long output arrives whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/console.h"

namespace qrx {
namespace {

// Records writes only; enough to check the formatting helpers.
class RecordingConsole : public Console {
public:
    std::string out;
    int col = 0, row = 0;
    // printAt is expected to move here once before writing, so col and row show where the text
    // went.
    void moveCursor(int c, int r) override { col = c, row = r; }
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view t) override { out += t; }
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    int readKey() override { return 0; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view, std::string_view, MessageIcon) override {}
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}
};

TEST(ConsolePrint, FormatsShortAndLongTextAtTheCursor) {
    RecordingConsole c;
    c.printAt(36, 4, "%s %li", "MAIN", -3L);
    EXPECT_EQ(c.col, 36);
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(c.out, "MAIN -3");
    std::string longText(2000, 'x');
    c.out.clear();
    c.print("%s|", longText.c_str());
    EXPECT_EQ(c.out, longText + "|");
}

}  // namespace
}  // namespace qrx
