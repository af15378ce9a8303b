#include "base/figure_text.h"

#include <cmath>
#include <cstdio>

namespace qrx {

std::string printedNumber(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string figureText(const char* format, double value) {
    if (!std::isfinite(value)) return "---";
    std::string text = printedNumber(format, value);
    // A small negative value prints exactly as negative zero does.
    if (std::signbit(value) && text == printedNumber(format, -0.0))
        text = printedNumber(format, 0.0);
    return text;
}

}  // namespace qrx
