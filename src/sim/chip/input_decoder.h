// Input number formats: fixed point, the legacy floats and (QRV) the
// extended floats, as selected by a channel's register 0 (or 0xF804).
#pragma once

#include <cstdint>

namespace qrx::sim {

struct InputDecoder {
    bool offsetBinary = false;
    bool floating = false;
    unsigned mantissaBits = 16;
    unsigned exponentMask = 0;
    unsigned expShift = 0;  // 16 - mb for extended floats, 0 for legacy
    unsigned expLimit = 0;  // R (legacy) or k (extended)
    unsigned k = 0;         // extra exponent range of the decoded value

    static InputDecoder fromRegister(std::uint32_t reg0, bool qrv);

    // Decoded value v (before the three guard bits).
    std::int64_t decode(std::uint16_t word, std::uint8_t exponentLane) const {
        if (offsetBinary) word ^= 0x8000;
        std::int32_t d = static_cast<std::int16_t>(word);
        if (!floating) return d;
        std::int64_t mt = d >> (16 - mantissaBits);
        unsigned e = exponentLane & exponentMask;
        if (e > expLimit) e = expLimit;
        return mt * (std::int64_t{1} << (expShift + e));
    }
};

}  // namespace qrx::sim
