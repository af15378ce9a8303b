// The numbers along an axis: a round step between labelled ticks, and the
// power of ten the labels are written in when plain numbers would be long
// (named in the axis label as "(x10^n)", so no note floats outside it).
#pragma once

#include <string>

namespace qrx {

struct AxisTicks {
    double step = 1;   // between labelled ticks, in the axis's own units
    int exponent = 0;  // labels show value / 10^exponent
    int decimals = 0;  // digits after the point of a label
};

// Ticks for an axis from lo to hi (lo < hi): about five to ten labels.
AxisTicks axisTicksFor(double lo, double hi);

// The label of the tick at `value` (in the axis's own units, a multiple of
// the step): no negative zero, no digits beyond the step's.
std::string tickLabel(const AxisTicks& ticks, double value);

// " (x10#u<n>#d)" in PLplot's text escapes for an exponent, empty for none.
std::string exponentNote(const AxisTicks& ticks);

}  // namespace qrx
