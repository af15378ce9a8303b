// The fixed pieces every menu screen is built from.
#pragma once

#include "ui/console.h"

namespace qrx {

// Double-line frame over rows 1 to 3 with the program heading at (18, 2) and
// the version line at (20, 25). Menus clear the screen, call this, then put
// their own title at (36, 4).
void drawTitleFrame(Console& console);

// An 11 x 4 single-line box with its top-left corner at (column, row).
void drawSmallBox(Console& console, int column, int row);

inline constexpr const char* kProgramVersion = "1.21";

}  // namespace qrx
