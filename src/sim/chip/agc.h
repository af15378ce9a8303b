// AGC of the FIFO path: gain state in 2^-24 dB, limits from register 17,
// slew rates from register 16, mean or median loop against the threshold.
#pragma once

#include <cstdint>

namespace qrx::sim {

struct GainCode {
    unsigned e;
    unsigned m;
    // 16-bit read-back code: bits 10-0 = m >> 1, bits 14-11 = e.
    std::uint16_t readBack() const { return static_cast<std::uint16_t>((e << 11) | (m >> 1)); }
};

GainCode gainCodeOf(std::uint64_t gain);
std::uint64_t gainLimit(std::uint16_t half);
// CORDIC magnitude of a 24-bit vector (20 vectoring iterations).
void cordic(std::int32_t i, std::int32_t q, std::uint32_t& mag, std::uint32_t& phase);

struct AgcConfig {
    std::uint64_t minGain = 0, maxGain = 0;
    bool enabled = false;                // reg 19 bit 9
    bool loop = false;                   // reg 19 bit 10
    bool mean = false;                   // reg 19 bit 8
    std::int64_t attack = 0, decay = 0;  // increments in gain units
    std::int64_t threshold = 0;

    static AgcConfig fromRegisters(std::uint32_t r16, std::uint32_t r17, std::uint32_t r18,
                                   std::uint32_t r19);
};

class Agc {
  public:
    void reset(const AgcConfig& cfg) { gain_ = cfg.minGain; }
    std::uint64_t gain() const { return gain_; }
    // Code of the gain state now (destination-2 samples, monitor).
    GainCode currentCode(const AgcConfig& cfg);
    // One FIFO sample: returns the scaled sample and the code used.
    void apply(const AgcConfig& cfg, std::int32_t& i, std::int32_t& q, GainCode& used);

  private:
    void clamp(const AgcConfig& cfg);
    const GainCode& codeFor(std::uint64_t gain);

    std::uint64_t gain_ = 0;
    std::uint64_t cachedGain_ = ~std::uint64_t{0};
    GainCode cachedCode_{0, 0};
};

}  // namespace qrx::sim
