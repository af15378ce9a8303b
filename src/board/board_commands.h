// Main menu items "(17) Initialize board" and "(16) Select D/A Source".
#pragma once

#include <cstdint>
#include <string>

#include "board/board_access.h"
#include "ui/console.h"

namespace qrx {

// Loads <workingDir>/a009.bit into the FPGA and selects the input clock
// (board register 0).
void initializeBoard(BoardAccess& board, std::int16_t port, const std::string& workingDir,
                     std::int16_t inputClockSource);

// Asks which output drives the D/A converters and writes it to board
// register 0 bits 5 and 4.
void selectDaSource(Console& console, BoardAccess& board, std::int16_t port, std::int16_t select);

}  // namespace qrx
