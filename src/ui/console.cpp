/*
 * Adds Console helpers built on its virtual methods: printf-style formatting into a string passed
 * to write, and a bounded drain of typed-ahead keys.
 */
#include "ui/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qrx {

namespace {

// Formats into a 512-byte stack buffer first. When vsnprintf reports n >= 512, it formats again
// into n + 1 bytes, which is why args is copied for the first pass. A formatting error gives an
// empty string.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

}  // namespace

void Console::discardPendingInput() {
    // Bounded, so a console that always reports a key cannot hold us here.
    for (int i = 0; i < 4096 && keyAvailable(); ++i) readKey();
}

void Console::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    write(text);
}

void Console::printAt(int column, int row, const char* format, ...) {
    moveCursor(column, row);
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    write(text);
}

}  // namespace qrx
