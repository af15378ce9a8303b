// Figures as the program prints them: one value through a printf format.
#pragma once

#include <string>

namespace qrx {

// The value as printf writes it with `format` (one floating-point
// conversion, any text around it), or "---" when it is not a finite number.
// A value that rounds to zero prints as zero without a minus sign ("+0.0"
// where the format asks for a sign): "-0.0 Hz" reads as a direction that is
// not there.
std::string figureText(const char* format, double value);

// The value exactly as printf writes it with `format` (no dashes, signs as
// printf gives them): for files whose layout fixes every character.
std::string printedNumber(const char* format, double value);

}  // namespace qrx
