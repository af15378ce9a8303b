/*
 * Carries out the shared menu engine. It provides printf-style formatting into strings, lookups
 * from code to text with a fallback, drawing of texts at console cells, value prompts that first
 * move to a cell and then hand over to the ui prompts, and the redraw-and-dispatch loop. runMenu
 * calls the screen builder again on each pass, shows the result through showMenu, and passes the
 * parsed selection to the menu's handler until that handler returns true.
 */
#include "menus/menu_engine.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "ui/prompts.h"
#include "ui/screen_furniture.h"

namespace qrx::menu {

// A copy of the argument list is used for the first pass because a va_list is consumed once read.
// Most texts fit in 256 bytes. A longer result, say n = 300, fails the size check, so a 301-byte
// buffer is filled from the untouched original list. A negative n, which signals an encoding
// error, returns an empty string.
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

// A negative code is rejected before the unsigned cast, so it cannot wrap into a large index. With
// a three-entry table, codes 0 to 2 give texts, and 3 or -1 give `undefined`.
std::string_view pick(std::span<const char* const> texts, long code, std::string_view undefined) {
    if (code < 0 || static_cast<unsigned long>(code) >= texts.size()) return undefined;
    return texts[static_cast<size_t>(code)];
}

void drawLines(Console& console, std::span<const ScreenLine> lines) {
    for (const ScreenLine& line : lines) {
        console.moveCursor(line.column, line.row);
        console.write(line.text);
    }
}

void drawLines(Console& console, std::initializer_list<ScreenLine> lines) {
    drawLines(console, std::span<const ScreenLine>(lines.begin(), lines.size()));
}

// The row advances after each text, so a table of n entries fills rows row to row + n - 1.
void drawList(Console& console, int row, std::span<const char* const> texts) {
    for (const char* text : texts) {
        console.moveCursor(5, row++);
        console.write(text);
    }
}

// Every menu shows on a fresh screen. The text read at the entry cell is limited to 80 characters
// before scanSelection parses it.
std::optional<std::int16_t> showMenu(Console& console, const MenuScreen& screen) {
    console.clearScreen();
    if (screen.titleFrame) drawTitleFrame(console);
    drawLines(console, screen.lines);
    console.moveCursor(screen.entryColumn, screen.entryRow);
    return scanSelection(console.readLine(80));
}

void promptShortAt(Console& console, int column, int row, std::int16_t& field, std::int16_t lower,
                   std::int16_t upper) {
    console.moveCursor(column, row);
    promptShort(console, field, lower, upper);
}

// The label and current value are written wherever the cursor already is, so the caller must place
// it first. The menus place it at (5, 5).
void promptShortInRange(Console& console, std::string_view label, std::int16_t& field,
                        std::int16_t lower, std::int16_t upper) {
    console.write(std::string(label) + std::to_string(field));
    console.moveCursor(5, 7);
    console.write(format("Range is %i to %i", lower, upper));
    promptShortAt(console, 5, 9, field, lower, upper);
}

void promptLongAt(Console& console, int column, int row, std::int32_t& field, std::int32_t lower,
                  std::int32_t upper) {
    console.moveCursor(column, row);
    promptLong(console, field, lower, upper);
}

void promptRealAt(Console& console, int column, int row, double& field, double lower,
                  double upper) {
    console.moveCursor(column, row);
    promptReal(console, field, lower, upper);
}

void promptHexShortAt(Console& console, int column, int row, std::int16_t& field,
                      std::int16_t lower, std::int16_t upper) {
    console.moveCursor(column, row);
    promptHexShort(console, field, lower, upper);
}

// The loop has no exit of its own: it ends only when onEntry returns true. Because screen() is
// rebuilt each time, edits made by the previous item appear in the redraw.
void runMenu(Console& console, const std::function<MenuScreen()>& screen,
             const std::function<bool(std::optional<std::int16_t>)>& onEntry) {
    for (;;) {
        if (onEntry(showMenu(console, screen()))) return;
    }
}

// The current text always goes to (5, 5), whatever the cursor position before the call.
void runChoice(Console& console, const ChoiceScreen& screen, std::int16_t& field,
               std::int16_t lower, std::int16_t upper) {
    console.moveCursor(5, 5);
    console.write(screen.current);
    drawList(console, screen.listRow, screen.list);
    promptShortAt(console, 5, screen.promptRow, field, lower, upper);
}

}  // namespace qrx::menu
