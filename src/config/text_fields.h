// Formatting and scanning of the values in configuration set files, the way
// the printf/scanf formats of those files do it, independent of the process
// locale (the console may switch LC_ALL to the user's locale, which must not
// turn "6.5e+07" into "6,5e+07").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrx::textfield {

// "%lg": six significant digits, the shorter of fixed and exponent form.
std::string formatShortReal(double value);
// "%f": six decimals.
std::string formatFixedReal(double value);
// The text a configuration file stores for a real: `usual` (one of the two
// above) when it reads back as exactly `value`, otherwise the shortest text
// that does. Files keep their familiar form and still lose no digits.
std::string exactReal(double value, std::string usual);

// A scan position over one line; every scan skips leading white space first,
// like scanf does, and advances only on success.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    // "%i" with base detection (0x hexadecimal, 0 octal); the digits are
    // taken modulo 2^64, the caller keeps the width it needs.
    std::optional<std::int64_t> integer();
    // "%lu": decimal, an optional sign negates modulo 2^32.
    std::optional<std::uint32_t> unsignedDecimal();
    // "%lg" / "%lf".
    std::optional<double> real();

    std::string_view rest() const { return rest_; }

  private:
    void skipSpace();
    std::string_view rest_;
};

// The low 16 / 32 bits of a scanned integer, as "%hi" / "%li" store them.
inline std::int16_t toI16(std::int64_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
inline std::int32_t toI32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace qrx::textfield
