/*
 * Converts configuration values between numbers and text with the charconv functions, which ignore
 * the process locale. Formatting goes through toChars at a fixed precision. exactReal checks a
 * formatted text by scanning it back with Scanner and falls back to the shortest round-trip form.
 * Scanner keeps the unread tail of one line; each scan drops leading white space and then consumes
 * only what it parsed.
 */
#include "config/text_fields.h"

#include <charconv>
#include <system_error>

namespace qrx::textfield {

namespace {

std::string toChars(double value, std::chars_format format, int precision) {
    char buffer[400];  // "%f" of the largest double needs 309 digits and six decimals
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    // A conversion that does not fit the buffer gives an empty string.
    if (result.ec != std::errc{}) return {};
    return std::string(buffer, result.ptr);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 exceeds every base used, so any character that is not a letter or digit ends a digit
    // loop.
    return 99;
}

}  // namespace

std::string formatShortReal(double value) {
    // Example: 65000000 gives "6.5e+07" and 0.1 gives "0.1".
    return toChars(value, std::chars_format::general, 6);
}

std::string formatFixedReal(double value) {
    return toChars(value, std::chars_format::fixed, 6);
}

std::string exactReal(double value, std::string usual) {
    // Example: 0.1 prints as "0.1", reads back as the same double and is kept. 1.0000001 prints as
    // "1" at six significant digits, which differs, so "1.0000001" is written instead.
    auto back = Scanner(usual).real();
    // NaN never compares equal to itself; its usual text is as good as any.
    if ((back && *back == value) || value != value) return usual;
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc{}) return usual;
    return std::string(buffer, result.ptr);
}

void Scanner::skipSpace() {
    std::size_t i = 0;
    while (i < rest_.size() && isSpace(rest_[i])) ++i;
    rest_.remove_prefix(i);
}

std::optional<std::int64_t> Scanner::integer() {
    skipSpace();
    std::string_view s = rest_;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    // A leading 0 alone selects octal, as "%i" does: "010" reads as 8. The 0x prefix is taken only
    // when a hex digit follows it, so "0x" reads as 0 and leaves "x" unread.
    if (i < s.size() && s[i] == '0') {
        base = 8;
        if (i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && digitValue(s[i + 2]) < 16) {
            base = 16;
            i += 2;
        }
    }
    std::uint64_t value = 0;
    std::size_t start = i;
    while (i < s.size() && digitValue(s[i]) < base) {
        // Digits are taken modulo 2^64: for "-5" the value 5 becomes 2^64-5, which casts to -5.
        value =
            value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digitValue(s[i]));
        ++i;
    }
    // A sign with no digits after it fails and leaves the sign unread, since rest_ advances only
    // past a parsed number.
    if (i == start) return std::nullopt;
    rest_.remove_prefix(i);
    if (negative) value = 0 - value;
    return static_cast<std::int64_t>(value);
}

std::optional<std::uint32_t> Scanner::unsignedDecimal() {
    skipSpace();
    std::string_view s = rest_;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
        ++i;
    }
    if (i == start) return std::nullopt;
    rest_.remove_prefix(i);
    // Example: "-1" gives 0xFFFFFFFF, as "%lu" stores it.
    return negative ? 0u - value : value;
}

std::optional<double> Scanner::real() {
    skipSpace();
    std::string_view s = rest_;
    std::size_t i = 0;
    // A leading '+' is skipped here because from_chars would not accept it.
    if (i < s.size() && s[i] == '+') ++i;
    // from_chars takes a '-' but no '+'; a second sign is not a number.
    if (i > 0 && i < s.size() && s[i] == '-') return std::nullopt;
    // "%lg" also reads hexadecimal floating point ("0x1p18"), which
    // from_chars takes only without its prefix.
    const bool negative = i < s.size() && s[i] == '-';
    const std::size_t digits = i + (negative ? 1 : 0);
    // Example: for "-0x1p4", negative is true and digits is 1. from_chars reads "1p4" as 16, -16
    // is returned, and rest_ moves past the exponent.
    if (s.size() > digits + 2 && s[digits] == '0' &&
        (s[digits + 1] == 'x' || s[digits + 1] == 'X')) {
        double magnitude = 0;
        auto hex = std::from_chars(s.data() + digits + 2, s.data() + s.size(), magnitude,
                                   std::chars_format::hex);
        // A sign of its own after the prefix is not part of the number.
        if (hex.ec == std::errc{} && s[digits + 2] != '-') {
            rest_.remove_prefix(static_cast<std::size_t>(hex.ptr - s.data()));
            return negative ? -magnitude : magnitude;
        }
    }
    // When the hexadecimal reading does not apply or fails, the text is parsed as decimal from i,
    // so "0xg" reads as 0 and stops at the 'x'.
    double value = 0;
    auto result =
        std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
    if (result.ec != std::errc{}) return std::nullopt;
    rest_.remove_prefix(static_cast<std::size_t>(result.ptr - s.data()));
    return value;
}

}  // namespace qrx::textfield
