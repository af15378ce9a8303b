/*
 * Builds a 256-entry colour table once, by blending linearly between seven anchor colours.
 * waterfallColour rounds a fraction of the level scale to the nearest entry. NaN, zero and
 * negative fractions get the first entry, and 1 or more gets the last.
 */
#include "measure/analyser_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qrx::analyser {

namespace {

struct Anchor {
    double at;
    double red, green, blue;
};

constexpr Anchor kAnchors[] = {
    {0.0, 0, 0, 0},       {0.2, 0, 0, 170},     {0.4, 0, 170, 255}, {0.55, 0, 210, 0},
    {0.7, 255, 255, 0},   {0.85, 255, 60, 0},   {1.0, 255, 255, 255},
};

constexpr int kSteps = 256;

std::array<std::uint32_t, kSteps> makeMap() {
    std::array<std::uint32_t, kSteps> map{};
    for (int i = 0; i < kSteps; ++i) {
        const double t = static_cast<double>(i) / (kSteps - 1);
        size_t a = 0;
        while (a + 2 < std::size(kAnchors) && t > kAnchors[a + 1].at) ++a;
        const Anchor& lo = kAnchors[a];
        const Anchor& hi = kAnchors[a + 1];
        const double u = std::clamp((t - lo.at) / (hi.at - lo.at), 0.0, 1.0);
        auto mix = [u](double x, double y) {
            return static_cast<std::uint8_t>(std::lround(x + (y - x) * u));
        };
        map[static_cast<size_t>(i)] =
            rgb(mix(lo.red, hi.red), mix(lo.green, hi.green), mix(lo.blue, hi.blue));
    }
    return map;
}

// Made once at start-up, not behind a guard on every one of a frame's
// many thousand look-ups.
const std::array<std::uint32_t, kSteps> kMap = makeMap();

}  // namespace

std::uint32_t waterfallColour(double fraction) {
    if (!(fraction > 0)) return kMap.front();  // also no power at all (NaN)
    if (fraction >= 1) return kMap.back();
    return kMap[static_cast<size_t>(fraction * (kSteps - 1) + 0.5)];
}

}  // namespace qrx::analyser
