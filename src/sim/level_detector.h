// Chip-wide input level detector (0xF804-0xF806): leaky integrator,
// integrator, peak or raw sample monitor over an interval of samples.
#pragma once

#include <cstdint>

#include "sim/input_decoder.h"

namespace qrx::sim {

struct DetectorConfig {
    unsigned source = 0;  // 0-3 port, 4 uP
    bool eniBitMode = false, eniBit = false;
    unsigned demuxDelay = 0;
    InputDecoder decoder;
    bool sampleMonitor = false;
    enum class Mode { Leaky, Peak, Integrator } mode = Mode::Leaky;
    unsigned leak = 0;
    std::uint32_t interval = 65536;
    bool freeRun = false;
    bool rectify = false;

    static DetectorConfig fromRegisters(std::uint32_t input, std::uint32_t control, bool qrv);
};

class LevelDetector {
  public:
    void restart() {
        acc_ = 0;
        result_ = 0;
        count_ = 0;
    }
    std::uint32_t result() const { return static_cast<std::uint32_t>(result_); }
    bool intrpt() const { return intrpt_; }

    void clock(const DetectorConfig& cfg, std::uint16_t word, std::uint8_t exponent, bool eniPin) {
        // eniBitMode picks the register bit over the pin as this clock's enable.
        bool en = cfg.eniBitMode ? cfg.eniBit : eniPin;
        // history_ holds the last eight enables, newest in bit 0, so demuxDelay 2 tests the enable
        // from two clocks back.
        history_ = static_cast<std::uint8_t>((history_ << 1) | (en ? 1u : 0u));
        intrpt_ = false;
        // The raw word goes to result's upper 16 bits; the accumulator and interval counter are
        // left untouched.
        if (cfg.sampleMonitor) {
            result_ = static_cast<std::int32_t>(std::uint32_t{word} << 16);
            return;
        }
        if (!((history_ >> cfg.demuxDelay) & 1u)) return;
        std::int64_t x = cfg.decoder.decode(word, exponent) >> cfg.decoder.k;
        if (cfg.rectify && x < 0) x = -x;
        std::int64_t a = acc_;
        switch (cfg.mode) {
            case DetectorConfig::Mode::Leaky:
                // Each sample a loses a >> leak before x is added, e.g. leak 3, a 800 and x 0 give
                // 700; with leak 0, a becomes x.
                a = a - (a >> cfg.leak) + x;
                break;
            case DetectorConfig::Mode::Peak:
                a = a > x ? a : x;
                break;
            case DetectorConfig::Mode::Integrator:
                a += x;
                break;
        }
        acc_ = static_cast<std::int32_t>(a > 0x7FFFFFFF          ? 0x7FFFFFFF
                                         : a < -0x7FFFFFFFLL - 1 ? -0x7FFFFFFFLL - 1
                                                                 : a);
        if (cfg.freeRun) {
            result_ = acc_;
            return;
        }
        // Interval 65536 publishes on every 65536th processed sample, while 0 or 1 publish on
        // every sample.
        if (++count_ < cfg.interval) return;
        count_ = 0;
        result_ = acc_;
        // Leaky mode carries its state across intervals; peak and integrator modes restart from
        // zero.
        if (cfg.mode != DetectorConfig::Mode::Leaky) acc_ = 0;
        intrpt_ = true;
    }

  private:
    std::int32_t acc_ = 0;
    std::int32_t result_ = 0;
    std::uint32_t count_ = 0;
    std::uint8_t history_ = 0;
    bool intrpt_ = false;
};

}  // namespace qrx::sim
