// The plot's sixteen colours and the level scale that maps dB to them.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "ui/canvas.h"

namespace qrx {

inline constexpr std::array<std::uint32_t, 16> kPlotPalette = {
    rgb(255, 255, 255),  // 0 erasing
    rgb(0, 0, 0),        // 1 below -120 dB
    rgb(144, 144, 144),  // 2 scatter points, current trace
    rgb(144, 0, 144),    // 3
    rgb(224, 0, 224),    // 4
    rgb(0, 0, 144),      // 5 time traces
    rgb(0, 0, 255),      // 6 text, frames, grid, peak trace
    rgb(0, 144, 0),      // 7 average trace
    rgb(0, 255, 0),      // 8
    rgb(255, 255, 0),    // 9
    rgb(255, 128, 0),    // 10
    rgb(255, 0, 0),      // 11
    rgb(192, 192, 192),  // 12
    rgb(255, 255, 255),  // 13 -10 to 0 dB
    rgb(128, 64, 64),    // 14 0 to +10 dB, waterfall markers
    rgb(0, 0, 128),      // 15
};

inline constexpr std::uint32_t kPlotWhite = kPlotPalette[0];
inline constexpr std::uint32_t kPlotGrey = kPlotPalette[2];
inline constexpr std::uint32_t kPlotDarkBlue = kPlotPalette[5];
inline constexpr std::uint32_t kPlotBlue = kPlotPalette[6];
inline constexpr std::uint32_t kPlotDarkGreen = kPlotPalette[7];
inline constexpr std::uint32_t kPlotMarker = kPlotPalette[14];
// The peak marker of key M: a colour no trace uses.
inline constexpr std::uint32_t kPlotPeakMarker = kPlotPalette[11];
// The predicted response over the spectrum: a colour no trace is drawn in.
inline constexpr std::uint32_t kPlotResponse = kPlotPalette[4];

// Palette index of a level: one colour per 10 dB from -130 dB. Values off
// the scale take its end colours instead of indexing past the palette.
inline int levelColourIndex(double db) {
    double index = std::floor((db + 130.0) * 0.1) + 1.0;
    if (!(index >= 1.0)) return 1;
    if (index > 14.0) return 14;
    return static_cast<int>(index);
}

inline std::uint32_t levelColour(double db) {
    return kPlotPalette[levelColourIndex(db)];
}

}  // namespace qrx
