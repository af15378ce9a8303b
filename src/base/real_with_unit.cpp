/*
 * Reads a leading real with strtod_l in the C locale, then optionally scales it by an SI prefix,
 * allows a following Hz, and rejects any other trailing text.
 */
#include "base/real_with_unit.h"

#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <string>

namespace qrx {

namespace {

bool onlySpace(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The multiplier of an SI prefix (k, M, G) and/or "Hz" after a number, with
// blanks allowed before them; nothing when the rest is anything else.
std::optional<double> unitMultiplier(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    double multiplier = 1.0;
    if (i < rest.size()) {
        // Only upper-case M means mega, so "5m" has no known unit and is refused; k is taken in
        // either case.
        switch (rest[i]) {
            case 'k':
            case 'K':
                multiplier = 1e3;
                ++i;
                break;
            case 'M':
                multiplier = 1e6;
                ++i;
                break;
            case 'G':
                multiplier = 1e9;
                ++i;
                break;
            default:
                break;
        }
    }
    rest.remove_prefix(i);
    // Hz must follow the prefix directly: "5 kHz" gives 5000, but "5 k Hz" leaves " Hz" and is
    // refused.
    if (rest.size() >= 2 && (rest[0] == 'H' || rest[0] == 'h') &&
        (rest[1] == 'z' || rest[1] == 'Z'))
        rest.remove_prefix(2);
    if (!onlySpace(rest)) return std::nullopt;
    return multiplier;
}

// A number and the text after it; no number leaves the whole text.
struct RealPrefix {
    std::optional<double> value;
    std::string_view rest;
};

RealPrefix scanRealPrefix(std::string_view text) {
    // Made once per process; the C locale keeps '.' as the decimal point whatever setlocale has
    // chosen.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string copy(text);
    char* end = nullptr;
    double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end == copy.c_str()) return {std::nullopt, text};
    // end points into the copy, so its offset finds the same place in text.
    return {value, text.substr(static_cast<std::size_t>(end - copy.c_str()))};
}

}  // namespace

std::optional<double> scanReal(std::string_view text) {
    // Trailing text is ignored here: "12abc" gives 12.
    return scanRealPrefix(text).value;
}

std::optional<double> scanRealWithUnit(std::string_view text) {
    RealPrefix number = scanRealPrefix(text);
    if (!number.value) return std::nullopt;
    auto multiplier = unitMultiplier(number.rest);
    if (!multiplier) return std::nullopt;
    return *number.value * *multiplier;
}

std::optional<double> scanFrequency(std::string_view text) {
    auto value = scanRealWithUnit(text);
    // Overflow is rejected as well: "1e308G" scales to infinity and is refused.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace qrx
