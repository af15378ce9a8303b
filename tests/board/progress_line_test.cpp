// The progress indicator keeps to the bottom row and leaves it blank.
#include "board/progress_line.h"

#include <gtest/gtest.h>

#include "ui/memory_console.h"

namespace qrx {
namespace {

TEST(ProgressLineTest, ShowsPercentOnTheBottomRowAndClearsIt) {
    MemoryConsole console;
    console.printAt(1, 10, "menu text");
    {
        ProgressLine progress(console, "Programming the board", 200);
        EXPECT_EQ(console.text(1, 25, 26), "Programming the board   0%");
        progress.update(101);
        EXPECT_EQ(console.text(1, 25, 26), "Programming the board  50%");
        progress.update(500);
        EXPECT_EQ(console.text(1, 25, 26), "Programming the board 100%");
    }
    EXPECT_EQ(console.rowText(25).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(console.text(1, 10, 9), "menu text");
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(console.cursorColumn(), 1);
}

}  // namespace
}  // namespace qrx
