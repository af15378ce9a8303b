// The small engine every configuration menu runs on: a menu is a list of
// texts at cells plus the cell where the selection is read; an item screen is
// a list of texts plus one value prompt. The menus themselves only build
// these lists from their tables and the record they edit.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"
#include "ui/prompts.h"

namespace qrx::menu {

// One text at a console cell (column, row), counted from 1.
struct ScreenLine {
    int column;
    int row;
    std::string text;
};

struct MenuScreen {
    bool titleFrame = true;
    std::vector<ScreenLine> lines;
    int entryColumn = 1;
    int entryRow = 1;
};

// printf-style formatting into a std::string (the screens' texts are printf
// formats kept verbatim).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text for a code from a table indexed by code; codes outside the table
// give `undefined` (codes can come from a hand-edited file).
std::string_view pick(std::span<const char* const> texts, long code, std::string_view undefined);
inline std::string_view pick(std::initializer_list<const char*> texts, long code,
                             std::string_view undefined) {
    return pick(std::span<const char* const>(texts.begin(), texts.size()), code, undefined);
}

void drawLines(Console& console, std::span<const ScreenLine> lines);
void drawLines(Console& console, std::initializer_list<ScreenLine> lines);

// Column 5 lines from `row` on, one per row.
void drawList(Console& console, int row, std::span<const char* const> texts);
inline void drawList(Console& console, int row, std::initializer_list<const char*> texts) {
    drawList(console, row, std::span<const char* const>(texts.begin(), texts.size()));
}

// Clears, draws the screen and reads a selection line (size 80) at its entry
// cell. An entry that is not a number gives nullopt; callers treat it as a
// selection outside their table.
std::optional<std::int16_t> showMenu(Console& console, const MenuScreen& screen);

// Value prompts at a cell, bounded by [lower, upper].
void promptShortAt(Console& console, int column, int row, std::int16_t& field, std::int16_t lower,
                   std::int16_t upper);
void promptLongAt(Console& console, int column, int row, std::int32_t& field, std::int32_t lower,
                  std::int32_t upper);
void promptRealAt(Console& console, int column, int row, double& field, double lower, double upper);
void promptHexShortAt(Console& console, int column, int row, std::int16_t& field,
                      std::int16_t lower, std::int16_t upper);

// The item screen of a plain short value, from the cursor on: `label` and
// the value, "Range is LOWER to UPPER" at (5, 7) and the prompt at (5, 9).
void promptShortInRange(Console& console, std::string_view label, std::int16_t& field,
                        std::int16_t lower, std::int16_t upper);

// The loop all configuration menus share: draw, read, then hand the entry to
// `onEntry`, which returns true when the menu is to end.
void runMenu(Console& console, const std::function<MenuScreen()>& screen,
             const std::function<bool(std::optional<std::int16_t>)>& onEntry);

// A prompt screen that shows the current state, a list of choices and one
// short prompt: the commonest item screen of all menus.
struct ChoiceScreen {
    std::string current;  // at (5, 5)
    int listRow;          // first row of the choice list, column 5
    std::span<const char* const> list;
    int promptRow;  // short prompt at (5, promptRow)
};
void runChoice(Console& console, const ChoiceScreen& screen, std::int16_t& field,
               std::int16_t lower, std::int16_t upper);

}  // namespace qrx::menu
