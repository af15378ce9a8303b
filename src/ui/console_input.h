// Input rules every console shares: the readLine size limit and truncation,
// and how a line of text stands for a key where input comes line by line.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "ui/console.h"

namespace qrx {

constexpr int kMaxLineSize = 256;

// size > 256: prints "too many characters\n" and throws ProgramExit{1}.
void checkLineSize(Console& console, int size);

// At most size - 1 bytes of the line, never cutting a UTF-8 character.
std::string truncateLine(std::string line, int size);

// The key bytes that one input line stands for: an empty line is Enter (13);
// "<up>", "<down>", "<left>", "<right>", "<home>", "<end>", "<pgup>", "<pgdn>",
// "<ins>", "<del>" are extended keys (224, scan code); "<esc>" is 27, "<f1>"
// to "<f10>" are 0 then 59 to 68; otherwise the line's first byte.
std::deque<int> keysForLine(std::string_view line);

}  // namespace qrx
