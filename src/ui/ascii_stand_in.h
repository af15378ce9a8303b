// What a terminal without UTF-8 (LC_ALL=C) shows for the program's line and
// arrow characters: ASCII that keeps boxes and arrows readable, rather than
// blanks or '?'.
#pragma once

namespace qrx {

// '-' and '=' for horizontal lines, '|' for vertical ones, '+' for corners,
// tees and crossings, '^' 'v' '<' '>' for arrows and triangles, '#' for
// blocks; the character itself below 0x80, '?' for anything else.
char asciiStandIn(char32_t character);

}  // namespace qrx
