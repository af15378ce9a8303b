#include "base/figure_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qrx {
namespace {

// A value that rounds to zero is printed without a minus sign, whatever
// the format; other values as printf gives them.
TEST(FigureText, NoNegativeZero) {
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%+.1f Hz", -0.04, "+0.0 Hz"},
        {"%+.1f Hz", -0.0, "+0.0 Hz"},
        {"%+.1f Hz", -0.06, "-0.1 Hz"},
        {"%.2f dBFS", -0.004, "0.00 dBFS"},
        {"%.2f dBFS", -12.5, "-12.50 dBFS"},
        {"Center Freq =%+-10.8g", -0.0, "Center Freq =+0        "},
        {"Center Freq =%+-10.8g", -1e-300, "Center Freq =-1e-300   "},
        {"%5.4lg", -0.0, "    0"},
        {"%.1f", 0.04, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(figureText(c.format, c.value), c.text) << c.format;
}

TEST(FigureText, NotANumberIsDashes) {
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(figureText("%.2f dB", v), "---");
}

}  // namespace
}  // namespace qrx
