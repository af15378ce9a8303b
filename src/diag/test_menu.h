// The test menu: board and chip diagnostics that work without a
// configuration. It writes chip registers freely, so the chip has to be
// programmed again afterwards.
#pragma once

#include <cstdint>

#include "board/board_access.h"
#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

// Runs the menu until the operator chooses 0. Labels and some tests follow
// common.targetDevice; every access goes to boardPort with boardSelect.
void runTestMenu(Console& console, BoardAccess& board, std::int16_t boardPort,
                 std::int16_t boardSelect, const CommonConfig& common);

}  // namespace qrx
