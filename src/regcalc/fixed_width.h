// Conversions into the chip's fixed-width fields. The register values keep
// the 16- and 32-bit wraparound of the chip; a real that is out of range or
// not a number never reaches an undefined conversion.
#pragma once

#include <cmath>
#include <cstdint>

namespace qrx {

// Integer part (toward zero); NaN gives 0, values beyond the range saturate.
inline std::int64_t truncToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

inline std::int64_t floorToInt64(double value) {
    return truncToInt64(std::floor(value));
}

inline std::int16_t wrapToI16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

inline std::uint32_t wrapToU32(std::int64_t value) {
    return static_cast<std::uint32_t>(value);
}

// Clocks-per-second figures of the report are whole numbers within 32 bits.
inline std::int32_t saturateToI32(std::int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Integer quotient that gives 0 instead of trapping on a zero divisor (a
// decimation of 0 can come from a hand-edited file).
inline std::int64_t divideOrZero(std::int64_t numerator, std::int64_t denominator) {
    return denominator == 0 ? 0 : numerator / denominator;
}

}  // namespace qrx
