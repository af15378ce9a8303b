// The main menu screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/console.h"

namespace qrx {

// Draws the main menu until the operator enters 1 to 17 or 20; returns it.
// An entry that is no number keeps the previous selection, which starts as
// `currentCode` (never a valid selection, so the menu is drawn again).
// `statusRow`, when not empty, is shown on the row below the selection: what
// the last command wrote, or a note from the start.
std::int16_t showMainMenu(Console& console, std::int16_t currentCode,
                          std::string_view statusRow = {});

}  // namespace qrx
