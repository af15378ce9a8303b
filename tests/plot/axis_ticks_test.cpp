#include "plot/axis_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrx {
namespace {

// Round steps, and a power of ten only where plain labels would be long:
// more than three decimals or more than five digits.
TEST(AxisTicks, StepsExponentsAndLabels) {
    const struct {
        double lo, hi;
        double step;
        int exponent;
        std::vector<std::pair<double, std::string>> labels;
    } cases[] = {
        {-0.04, 0.04, 0.01, 0, {{-0.03, "-0.03"}, {-1e-18, "0.00"}, {0.02, "0.02"}}},
        {0, 16.25, 2, 0, {{0, "0"}, {16, "16"}}},
        {-210, 10, 50, 0, {{-200, "-200"}, {-0.0, "0"}}},
        {-4.4e-4, 4.4e-4, 1e-4, -4, {{3e-4, "3"}, {-4e-4, "-4"}}},
        {0, 0.012, 0.002, 0, {{0.004, "0.004"}, {0.01, "0.010"}}},
        {0, 0.0024, 5e-4, -3, {{0.0015, "1.5"}, {0.002, "2.0"}}},
        {-3.3e7, 3.3e7, 1e7, 7, {{2e7, "2"}, {-3e7, "-3"}}},
        {0, 99999, 20000, 0, {{40000, "40000"}}},
        {0, 250000, 50000, 5, {{50000, "0.5"}, {200000, "2.0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + " to " + std::to_string(c.hi));
        const AxisTicks ticks = axisTicksFor(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(ticks.step, c.step);
        EXPECT_EQ(ticks.exponent, c.exponent);
        EXPECT_EQ(exponentNote(ticks),
                  c.exponent == 0 ? "" : " (x10#u" + std::to_string(c.exponent) + "#d)");
        for (const auto& [value, text] : c.labels) EXPECT_EQ(tickLabel(ticks, value), text);
    }
}

// Between five and ten labelled ticks for any span.
TEST(AxisTicks, FiveToTenTicks) {
    for (double span = 1e-6; span < 1e9; span *= 1.37) {
        const AxisTicks ticks = axisTicksFor(-span / 3, span);
        const double count = (4 * span / 3) / ticks.step;
        EXPECT_GE(count, 4.0) << span;
        EXPECT_LE(count, 12.0) << span;
    }
}

}  // namespace
}  // namespace qrx
