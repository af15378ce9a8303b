/*
 * Maps one Unicode character to a single ASCII byte for terminals without UTF-8. ASCII passes
 * through unchanged, listed lines and arrows get a look-alike, and ranges catch the remaining
 * box-drawing and block characters.
 */
#include "ui/ascii_stand_in.h"

namespace qrx {

char asciiStandIn(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    // Single characters are matched before the range tests below, so '═' becomes '=' rather than
    // the '+' its range would give.
    switch (c) {
        case U'─':
        case U'━':
        case U'╌':
        case U'╍':
            return '-';
        case U'═':
            return '=';
        case U'│':
        case U'┃':
        case U'║':
        case U'╎':
        case U'╏':
            return '|';
        case U'▲':
        case U'△':
        case U'↑':
            return '^';
        case U'▼':
        case U'▽':
        case U'↓':
            return 'v';
        case U'◄':
        case U'◀':
        case U'←':
            return '<';
        case U'►':
        case U'▶':
        case U'→':
            return '>';
        case U'■':
            return '#';
        default:
            break;
    }
    // The rest of the box drawing block: corners, tees, crossings.
    if (c >= 0x2500 && c <= 0x257F) return '+';
    // Block elements and shades.
    if (c >= 0x2580 && c <= 0x259F) return '#';
    return '?';
}

}  // namespace qrx
