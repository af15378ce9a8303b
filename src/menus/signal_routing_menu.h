// The routing network between the four channels drawn as a diagram, with
// every switch shown in its current position; entering a leg's number
// closes that switch.
#pragma once

#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

void signalRoutingMenu(Console& console, CommonConfig& common);

// Sets the switch that entry 1 to 18 names; false for any other entry.
bool applyRoutingEntry(CommonConfig& common, int entry);

}  // namespace qrx
