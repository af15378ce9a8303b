// The 80 x 25 character screen as cells of (character, attribute), with the
// cursor rules the consoles share: '\n' to the start of the next line, wrap
// after column 80, scrolling at the bottom. The in-memory, line-mode and
// terminal consoles all keep their screen in one of these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

struct Cell {
    char32_t character = U' ';
    std::uint8_t attribute = 0x07;

    bool operator==(const Cell&) const = default;
};

class CellGrid {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    CellGrid();

    // Positions are (column, row) from 1. Out-of-range positions are clipped
    // into the screen rather than rejected: callers draw fixed layouts.
    void moveCursor(int column, int row);
    void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
    std::uint8_t attribute() const { return attribute_; }
    void clear();
    // UTF-8 text; a byte that is not valid UTF-8 is taken as code page 437,
    // so a frame character printed as a single byte still shows as a line.
    void write(std::string_view text);

    int cursorColumn() const { return column_; }
    // May be kRows + 1 right after the bottom line was filled: the scroll
    // happens only when more output arrives.
    int cursorRow() const { return row_; }

    const Cell& cell(int column, int row) const;
    // `length` cells of row `row` from `column` as UTF-8 (clipped at the edge).
    std::string text(int column, int row, int length) const;
    // A whole row as UTF-8 without its trailing blanks.
    std::string rowText(int row) const;
    std::string dump() const;

    // Rows touched since the last call to takeChangedRows (bit r-1 for row r).
    std::uint32_t takeChangedRows();

  private:
    void put(char32_t character);
    void newLine();
    void scrollIfNeeded();
    void markRow(int row) { changed_ |= 1u << (row - 1); }

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int column_ = 1;
    int row_ = 1;
    std::uint8_t attribute_ = 0x07;
    std::uint32_t changed_ = 0;
};

// The Unicode character that code page 437 shows for a byte.
char32_t cp437ToUnicode(unsigned char byte);
void appendUtf8(std::string& out, char32_t character);
// Characters of a text as the grid reads them (invalid UTF-8 bytes as code page 437).
std::u32string decodeText(std::string_view text);

}  // namespace qrx
