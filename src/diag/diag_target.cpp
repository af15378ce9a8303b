#include "diag/diag_target.h"

#include <cstdio>

namespace qrx {

std::uint32_t readChipThroughBoard(DiagTarget& target, std::uint16_t address, int waitMs) {
    target.writeBoard(BoardAccess::kRegChipReadAddress, address);
    if (waitMs > 0) target.console.sleepMs(static_cast<std::int16_t>(waitMs));
    const std::uint32_t high = target.readBoard(BoardAccess::kRegChipHigh);
    const std::uint32_t low = target.readBoard(BoardAccess::kRegChipLow);
    return (high << 16) | low;
}

void takeKey(Console& console) {
    const int key = console.readKey();
    if (key == 0 || key == 224) console.readKey();
}

bool convertShort(const std::string& text, std::int16_t& value) {
    short converted = 0;
    if (std::sscanf(text.c_str(), "%hi", &converted) != 1) return false;
    value = converted;
    return true;
}

bool convertLong(const std::string& text, std::uint32_t& value) {
    // long is 64 bits here; the value is a 32-bit word, so keep the low half
    // ("-1" is 0xFFFFFFFF, "0xF0000000" stays as typed).
    long converted = 0;
    if (std::sscanf(text.c_str(), "%li", &converted) != 1) return false;
    value = static_cast<std::uint32_t>(converted);
    return true;
}

}  // namespace qrx
