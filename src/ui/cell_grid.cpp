/*
 * Keeps the 80 x 25 character screen and turns written text into cells. decodeText reads UTF-8
 * with a code page 437 fallback. write handles line end, carriage return, tab and backspace, and
 * puts printable characters at the cursor with the current attribute. Scrolling waits until the
 * next character arrives after the bottom row fills. Every change sets its row's bit in a mask
 * that takeChangedRows returns and clears.
 */
#include "ui/cell_grid.h"

#include <algorithm>

namespace qrx {

namespace {

// Indexed by byte - 0x80, so it covers bytes 0x80 to 0xFF; lower bytes map to themselves in
// cp437ToUnicode.
constexpr char32_t kCp437High[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Length of the valid UTF-8 sequence at text[i] and its code point, or 0.
int decodeUtf8(std::string_view text, size_t i, char32_t& out) {
    auto b = static_cast<unsigned char>(text[i]);
    int length;
    char32_t value;
    // The lead byte gives the length and payload bits: 110xxxxx for two bytes, 1110xxxx for three,
    // 11110xxx for four. A stray continuation byte or 0xF8 and above is invalid.
    if (b < 0x80) {
        out = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, value = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, as is one whose following byte is not
    // 10xxxxxx.
    if (i + static_cast<size_t>(length) > text.size()) return 0;
    for (int k = 1; k < length; ++k) {
        auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected. For example, C0 80 decodes
    // to 0, below the two-byte minimum of 0x80, so the result is 0.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

}  // namespace

char32_t cp437ToUnicode(unsigned char byte) {
    return byte < 0x80 ? static_cast<char32_t>(byte) : kCp437High[byte - 0x80];
}

void appendUtf8(std::string& out, char32_t c) {
    // Writes 1 to 4 bytes by range; U+2500 falls below 0x10000 and becomes E2 94 80.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string decodeText(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        int length = decodeUtf8(text, i, c);
        // An invalid byte is consumed alone through code page 437 and decoding resumes at the next
        // byte, so one bad byte never swallows the characters after it.
        if (length == 0) {
            c = cp437ToUnicode(static_cast<unsigned char>(text[i]));
            length = 1;
        }
        i += static_cast<size_t>(length);
        out += c;
    }
    return out;
}

CellGrid::CellGrid() {
    clear();
}

void CellGrid::moveCursor(int column, int row) {
    column_ = std::clamp(column, 1, kColumns);
    row_ = std::clamp(row, 1, kRows);
}

void CellGrid::clear() {
    for (auto& line : cells_) line.fill(Cell{U' ', attribute_});
    column_ = 1;
    row_ = 1;
    // (1 << 25) - 1 sets all 25 bits, marking every row as changed.
    changed_ = (1u << kRows) - 1;
}

void CellGrid::scrollIfNeeded() {
    // Called before writing into the grid rather than after the cursor passes the last row, so a
    // full bottom line stays on screen until more output comes.
    if (row_ <= kRows) return;
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(Cell{U' ', attribute_});
    row_ = kRows;
    changed_ = (1u << kRows) - 1;
}

void CellGrid::newLine() {
    scrollIfNeeded();
    column_ = 1;
    ++row_;
}

void CellGrid::put(char32_t character) {
    scrollIfNeeded();
    cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)] =
        Cell{character, attribute_};
    markRow(row_);
    if (++column_ > kColumns) {
        column_ = 1;
        ++row_;
    }
}

void CellGrid::write(std::string_view text) {
    for (char32_t c : decodeText(text)) {
        switch (c) {
            case U'\n':
                newLine();
                break;
            case U'\r':
                scrollIfNeeded();
                column_ = 1;
                break;
            case U'\t':
                // Writes at least one blank, then continues until the cursor is on column 1, 9, 17
                // and so on. From column 5 that is four blanks.
                do put(U' ');
                while ((column_ - 1) % 8 != 0);
                break;
            case U'\b':
                // Moves left without erasing and stops at column 1.
                if (column_ > 1) --column_;
                break;
            default:
                // Other control characters, C1 ones included (a terminal
                // may act on U+009B as on ESC [), are not shown.
                if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) put(c);
                break;
        }
    }
}

const Cell& CellGrid::cell(int column, int row) const {
    column = std::clamp(column, 1, kColumns);
    row = std::clamp(row, 1, kRows);
    return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

std::string CellGrid::text(int column, int row, int length) const {
    std::string out;
    // Rows outside 1 to 25 give an empty string. Columns are clipped to 1 to 80, so column -2 with
    // length 5 yields columns 1 and 2.
    if (row < 1 || row > kRows) return out;
    for (int c = std::max(column, 1); c < column + length && c <= kColumns; ++c)
        appendUtf8(out, cell(c, row).character);
    return out;
}

std::string CellGrid::rowText(int row) const {
    std::string out = text(1, row, kColumns);
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string CellGrid::dump() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) {
        out += rowText(r);
        out += '\n';
    }
    return out;
}

std::uint32_t CellGrid::takeChangedRows() {
    // Reading and clearing in one step reports each change once.
    std::uint32_t rows = changed_;
    changed_ = 0;
    return rows;
}

}  // namespace qrx
