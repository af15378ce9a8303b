// What every test menu item works on: the console, the board access layer,
// the port code and board select the main loop handed in, and the model.
#pragma once

#include <cstdint>
#include <string>

#include "board/board_access.h"
#include "ui/console.h"

namespace qrx {

struct DiagTarget {
    Console& console;
    BoardAccess& board;
    std::int16_t port;
    std::int16_t select;
    int targetDevice;  // 0 QRX74310, 1 QRV7431

    bool isQrv() const { return targetDevice == 1; }

    int writeChip(std::uint16_t address, std::uint32_t value) {
        return board.writeChipRegister(port, select, address, value);
    }
    int writeBoard(int reg, std::uint16_t value) {
        return board.writeBoardRegister(port, select, reg, value);
    }
    std::uint16_t readBoard(int reg) { return board.readBoardRegister(port, select, reg); }
};

// A chip register read the way this menu does it by hand: the address goes
// to board register 19, the value comes back through 17 (high) and 16 (low).
// waitMs > 0 pauses between the address and the read-out.
std::uint32_t readChipThroughBoard(DiagTarget& target, std::uint16_t address, int waitMs = 0);

// Takes the key that ends a screen, both bytes of an extended key. Screens
// take their own key instead of leaving it for the menu to discard: a
// line-by-line console cannot tell a pending key from the next scripted line.
void takeKey(Console& console);

// The menu's number entries: scanf "%hi" / "%li" semantics on 16 and 32 bits
// (decimal, 0x hexadecimal or leading-0 octal, optional sign, low bits kept).
// False when nothing converts.
bool convertShort(const std::string& text, std::int16_t& value);
bool convertLong(const std::string& text, std::uint32_t& value);

}  // namespace qrx
