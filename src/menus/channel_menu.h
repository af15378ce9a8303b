// The per-channel menu that leads to the data path, AGC, output and sync
// menus of one channel.
#pragma once

#include <cstdint>

#include "ui/console.h"

namespace qrx {

// Shows the menu of channel 0 to 3 until 0 to 4 is entered; returns it.
std::int16_t channelMenu(Console& console, int channelNumber);

}  // namespace qrx
