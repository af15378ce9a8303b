// The progress indicator keeps to the bottom row and leaves it blank.
#include "board/progress_line.h"

#include <gtest/gtest.h>

#include "ui/memory_console.h"

namespace qrx {
namespace {

TEST(ProgressLineTest, ShowsPercentBelowTheMenuAndClearsIt) {
    MemoryConsole console;
    console.printAt(1, 23, "menu text");
    console.printAt(20, 25, "Version");
    {
        // Creating the line with a total of 200 draws 0% on row 24, between the menu on row 23 and
        // the text on row 25. An update of 101 shows 50% because 101 / 200 = 50.5 is rounded down,
        // and 500 is capped at 100%.
        ProgressLine progress(console, "Programming the board", 200);
        EXPECT_EQ(console.text(1, 24, 26), "Programming the board   0%");
        progress.update(101);
        EXPECT_EQ(console.text(1, 24, 26), "Programming the board  50%");
        progress.update(500);
        EXPECT_EQ(console.text(1, 24, 26), "Programming the board 100%");
    }
    // Leaving the scope blanks all of row 24 but keeps rows 23 and 25, and leaves the cursor at
    // column 1 of row 24.
    EXPECT_EQ(console.rowText(24).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(console.text(1, 23, 9), "menu text");
    EXPECT_EQ(console.text(20, 25, 7), "Version");
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(console.cursorColumn(), 1);
}

}  // namespace
}  // namespace qrx
