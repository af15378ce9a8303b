// The titles of the console and the plot window: model, port and set name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/console.h"
#include "ui/plot_surface.h"

namespace qrx {

// "QRV7431" for target device 1, otherwise "QRX74310".
std::string modelText(std::int16_t targetDevice);
// "LPT 1 (0x378)", ..., "USB 0" to "USB 7", otherwise "LPT 0x%X" of the code
// as a signed 32-bit number.
std::string portText(std::int32_t boardPort);
// Both end in " (simulated)" when the board is the simulated one, so that
// no result is taken for a real board's.
std::string plotWindowTitle(std::int32_t boardPort, std::int16_t targetDevice,
                            std::string_view baseName, bool simulated);
std::string consoleTitle(std::int32_t boardPort, std::int16_t targetDevice,
                         std::string_view baseName, bool simulated);

// Sets both titles; plot may be null (no window, e.g. in tests of a menu).
void updateTitles(Console& console, PlotSurface* plot, std::int32_t boardPort,
                  std::int16_t targetDevice, std::string_view baseName, bool simulated);

// What the titles add for the simulated board.
inline constexpr std::string_view kSimulatedMark = " (simulated)";

}  // namespace qrx
