// Colours of the analyser view: light traces and text on a dark screen, as
// spectrum analysers and SDR receivers show them, and the waterfall's map
// from a level's place on the scale to a colour.
#pragma once

#include <cstdint>

#include "ui/canvas.h"

namespace qrx::analyser {

inline constexpr std::uint32_t kBackground = rgb(0, 0, 0);
inline constexpr std::uint32_t kGrid = rgb(64, 64, 64);
inline constexpr std::uint32_t kFrame = rgb(150, 150, 150);
inline constexpr std::uint32_t kText = rgb(230, 230, 230);
inline constexpr std::uint32_t kDimText = rgb(150, 150, 150);
inline constexpr std::uint32_t kCurrentTrace = rgb(255, 255, 0);
inline constexpr std::uint32_t kPeakTrace = rgb(255, 80, 80);
inline constexpr std::uint32_t kAverageTrace = rgb(0, 230, 120);
inline constexpr std::uint32_t kResponseTrace = rgb(224, 0, 224);
inline constexpr std::uint32_t kMarker = rgb(255, 160, 0);
inline constexpr std::uint32_t kReferenceMarker = rgb(0, 170, 255);

// Colour of a place on the level scale: 0 (the bottom of the panel and
// below) black through blue, cyan, green and yellow to red and white at 1
// (the reference level and above).
std::uint32_t waterfallColour(double fraction);

}  // namespace qrx::analyser
