// Values the measurement tests share: the default frame's span and centre,
// and readout text with its padding taken off.
#pragma once

#include <string>

namespace qrx {

constexpr double kSpan = 1083333.3;
constexpr double kCentre = -9999.997;

inline std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace qrx
