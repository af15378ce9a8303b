// How the board is reached and the chip-wide clock, microprocessor input and
// model settings; leads to the signal routing menu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

// What the board menu needs from outside the configuration: the caller wires
// them to the window titles and to the board access layer.
struct BoardMenuHooks {
    // After the port or the target device changed: port code, target
    // device, base name.
    std::function<void(std::int16_t, std::int16_t, const std::string&)> updateTitles;
    // A USB board was chosen: the next board access opens it afresh.
    std::function<void()> markUsbNotOpen;
};

void boardMenu(Console& console, CommonConfig& common, const CommonLimits& lower,
               const CommonLimits& upper, const std::string& baseName, const BoardMenuHooks& hooks);

}  // namespace qrx
