/*
 * Builds the plot-window and console titles from the board port, the target device and a base
 * name. Both titles use modelText and portText and differ only in their middle words. updateTitles
 * sets the plot window's title only when a plot is given.
 */
#include "ui/titles.h"

#include <cstdio>

namespace qrx {

std::string modelText(std::int16_t targetDevice) {
    // Only 1 names the first model; every other value names the second.
    return targetDevice == 1 ? "QRV7431" : "QRX74310";
}

std::string portText(std::int32_t boardPort) {
    switch (boardPort) {
        case 888:
            return "LPT 1 (0x378)";
        case 632:
            return "LPT 2 (0x278)";
        case 956:
            return "LPT 3 (0x3BC)";
        default:
            break;
    }
    char text[32];
    // Ports 0 to -7 stand for USB units: -3 gives "USB 3".
    if (boardPort <= 0 && boardPort >= -7) {
        std::snprintf(text, sizeof text, "USB %d", static_cast<int>(-boardPort));
    } else {
        // Any other port prints as the hex of its 32-bit pattern: 1000 gives "LPT 0x3E8", -8 gives
        // "LPT 0xFFFFFFF8".
        std::snprintf(text, sizeof text, "LPT 0x%X", static_cast<std::uint32_t>(boardPort));
    }
    return text;
}

std::string plotWindowTitle(std::int32_t boardPort, std::int16_t targetDevice,
                            std::string_view baseName, bool simulated) {
    return modelText(targetDevice) + " Eval Board - " + portText(boardPort) + " - " +
           std::string(baseName) + std::string(simulated ? kSimulatedMark : "");
}

std::string consoleTitle(std::int32_t boardPort, std::int16_t targetDevice,
                         std::string_view baseName, bool simulated) {
    return modelText(targetDevice) + " Eval Board Console - " + portText(boardPort) + " - " +
           std::string(baseName) + std::string(simulated ? kSimulatedMark : "");
}

void updateTitles(Console& console, PlotSurface* plot, std::int32_t boardPort,
                  std::int16_t targetDevice, std::string_view baseName, bool simulated) {
    // With a null plot only the console title changes.
    if (plot) plot->setTitle(plotWindowTitle(boardPort, targetDevice, baseName, simulated));
    console.setTitle(consoleTitle(boardPort, targetDevice, baseName, simulated));
}

}  // namespace qrx
