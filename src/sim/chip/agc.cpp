#include "sim/chip/agc.h"

#include <array>
#include <cmath>

#include "sim/chip/nco.h"

namespace qrx::sim {

namespace {

std::int64_t increment(unsigned b) {
    // The low nibble is shifted by the high nibble plus 5, e.g. 0x23 gives 3 << 7 = 384 gain
    // units.
    return static_cast<std::int64_t>(b & 15u) << ((b >> 4) + 5);
}

// atan(2^-i) as a fraction of 2^32 per turn.
const std::uint32_t* cordicAngles() {
    static const auto table = [] {
        std::array<std::uint32_t, 20> a{};
        constexpr double kPi = 3.14159265358979323846;
        for (int i = 0; i < 20; ++i)
            a[i] = static_cast<std::uint32_t>(
                std::llround(4294967296.0 * std::atan(std::ldexp(1.0, -i)) / (2.0 * kPi)));
        return a;
    }();
    return table.data();
}

}  // namespace

GainCode gainCodeOf(std::uint64_t gain) {
    double g = static_cast<double>(gain) / 16777216.0;
    // The factor is 1/6.0206, so e counts whole 6.02 dB doublings, at most 15, and m is the
    // remainder as a linear fraction over 4096: 9 dB gives e = 1 and m of about 1676.
    double ef = std::floor(g * 0.1660964047520824);
    unsigned e = ef > 15 ? 15u : static_cast<unsigned>(ef);
    double mf = std::floor((std::pow(10.0, (g - 6.020599913 * e) / 20.0) - 1.0) * 4096.0 + 0.5);
    unsigned m = mf > 4095 ? 4095u : mf < 0 ? 0u : static_cast<unsigned>(mf);
    return {e, m};
}

std::uint64_t gainLimit(std::uint16_t half) {
    unsigned e = half >> 12, m = half & 0xFFFu;
    // The inverse of gainCodeOf: 0x1000 (e 1, m 0) is 6.02 dB, about 1.01e8 in 2^-24 dB units.
    double db = 20.0 * std::log10(std::ldexp(1.0, static_cast<int>(e)) * (1.0 + m / 4096.0));
    return static_cast<std::uint64_t>(std::llround(16777216.0 * db));
}

void cordic(std::int32_t i, std::int32_t q, std::uint32_t& mag, std::uint32_t& phase) {
    // The factor 32 gives five extra low bits for the shifted terms of the iterations.
    std::int64_t x = std::int64_t{i} * 32, y = std::int64_t{q} * 32;
    std::uint32_t z = 0;
    // A vector in the left half-plane is turned by half a turn (0x80000000 in these angle units),
    // so the iterations start within the CORDIC range of convergence.
    if (x < 0) {
        x = -x;
        y = -y;
        z = 0x80000000u;
    }
    const std::uint32_t* alpha = cordicAngles();
    // Without branches: the direction of each step follows the sign of y,
    // which no predictor guesses. Unrolled, the shifts are constants.
#pragma GCC unroll 20
    for (int k = 0; k < 20; ++k) {
        std::int64_t xs = x >> k, ys = y >> k;
        std::int64_t m = y >> 63;  // 0 rotates clockwise, -1 back
        std::uint32_t m32 = static_cast<std::uint32_t>(m);
        // With m = -1, (v ^ m) - m is -v, so each step adds or subtracts the shifted term by the
        // sign of y and drives y toward 0. x ends as the magnitude scaled by 32 and the CORDIC
        // gain; z ends as the angle.
        x += (ys ^ m) - m;
        y -= (xs ^ m) - m;
        z += (alpha[k] ^ m32) - m32;
    }
    mag = static_cast<std::uint32_t>(x);
    phase = z;
}

AgcConfig AgcConfig::fromRegisters(std::uint32_t r16, std::uint32_t r17, std::uint32_t r18,
                                   std::uint32_t r19) {
    AgcConfig c;
    c.minGain = gainLimit(static_cast<std::uint16_t>(r17));
    c.maxGain = gainLimit(static_cast<std::uint16_t>(r17 >> 16));
    c.enabled = (r19 >> 9) & 1u;
    c.loop = (r19 >> 10) & 1u;
    c.mean = (r19 >> 8) & 1u;
    bool set1 = (r19 >> 6) & 1u;
    // Bit 6 of r19 selects the second pair of rate bytes: attack from bits 15-8 and decay from
    // bits 31-24, instead of 7-0 and 23-16.
    c.attack = increment((r16 >> (set1 ? 8 : 0)) & 0xFFu);
    c.decay = increment((r16 >> (set1 ? 24 : 16)) & 0xFFu);
    c.threshold = r18 & 0x7FFFu;
    return c;
}

const GainCode& Agc::codeFor(std::uint64_t gain) {
    // cachedGain_ starts at all ones, so the first call computes the code.
    if (gain != cachedGain_) {
        cachedGain_ = gain;
        cachedCode_ = gainCodeOf(gain);
    }
    return cachedCode_;
}

void Agc::clamp(const AgcConfig& cfg) {
    if (gain_ < cfg.minGain) gain_ = cfg.minGain;
    if (gain_ > cfg.maxGain) gain_ = cfg.maxGain;
}

GainCode Agc::currentCode(const AgcConfig& cfg) {
    // Clamping here keeps the gain inside the current cfg limits even when they changed since the
    // last sample.
    clamp(cfg);
    // With the AGC off, the minimum gain is used instead of the state.
    return codeFor(cfg.enabled ? gain_ : cfg.minGain);
}

void Agc::apply(const AgcConfig& cfg, std::int32_t& i, std::int32_t& q, GainCode& used) {
    clamp(cfg);
    used = codeFor(cfg.enabled ? gain_ : cfg.minGain);
    // (4096 + m) << e, shifted back by 12, scales by 2^e * (1 + m/4096).
    std::int64_t mult = std::int64_t{4096 + used.m} << used.e;
    i = static_cast<std::int32_t>(saturate(roundShift(std::int64_t{i} * mult, 12), 24));
    q = static_cast<std::int32_t>(saturate(roundShift(std::int64_t{q} * mult, 12), 24));
    if (!cfg.enabled || !cfg.loop) return;
    std::uint32_t mag, phase;
    cordic(i, q, mag, phase);
    std::int64_t m = mag >> 15;
    if (m > 0x7FFF) m = 0x7FFF;
    std::int64_t t = cfg.threshold;
    std::int64_t g = static_cast<std::int64_t>(gain_);
    if (!cfg.mean) {
        // With mean off, only the direction counts: a fixed step of three times the rate, and no
        // step when m equals t.
        if (m > t)
            g -= 3 * cfg.attack;
        else if (m < t)
            g += 3 * cfg.decay;
    } else if (t == 0) {
        if (m > 0) g -= cfg.attack;
    } else if (m != t) {
        std::int64_t diff = t - m;
        // The error is limited to ±t, so a step is at most one full attack or decay. With t 1000
        // and m 1500 the step is attack * -500 / 1000, half an attack downward; with m 4000 it is
        // a full attack downward.
        if (diff > t) diff = t;
        if (diff < -t) diff = -t;
        g += (m > t ? cfg.attack : cfg.decay) * diff / t;
    }
    // A negative sum is floored at 0 before the final clamp.
    gain_ = g < 0 ? 0 : static_cast<std::uint64_t>(g);
    clamp(cfg);
}

}  // namespace qrx::sim
