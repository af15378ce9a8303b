#include "plot/axis_ticks.h"

#include <algorithm>
#include <cmath>

#include "base/figure_text.h"

namespace qrx {

namespace {

// Labels longer than this many digits before or after the point are
// written in a power of ten instead.
constexpr int kMostWholeDigits = 5;
constexpr int kMostDecimals = 3;

int decimalsFor(double step) {
    // A step of 0.2 needs one decimal, 0.05 two; 1e-9 of slack for steps
    // like 0.30000000000000004.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

}  // namespace

AxisTicks axisTicksFor(double lo, double hi) {
    AxisTicks ticks;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) return ticks;
    // The round step (1, 2 or 5 times a power of ten) nearest a sixth of the span.
    const double rough = span / 6;
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    const double ratio = rough / decade;
    ticks.step = decade * (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10);

    const double largest = std::max(std::abs(lo), std::abs(hi));
    const int wholeDigits = largest >= 1 ? static_cast<int>(std::floor(std::log10(largest))) + 1 : 1;
    if (decimalsFor(ticks.step) > kMostDecimals || wholeDigits > kMostWholeDigits)
        ticks.exponent = static_cast<int>(std::floor(std::log10(largest)));
    ticks.decimals = decimalsFor(ticks.step / std::pow(10.0, ticks.exponent));
    return ticks;
}

std::string tickLabel(const AxisTicks& ticks, double value) {
    const double scaled = value / std::pow(10.0, ticks.exponent);
    const std::string format = "%." + std::to_string(ticks.decimals) + "f";
    return figureText(format.c_str(), scaled);
}

std::string exponentNote(const AxisTicks& ticks) {
    if (ticks.exponent == 0) return {};
    return " (x10#u" + std::to_string(ticks.exponent) + "#d)";
}

}  // namespace qrx
