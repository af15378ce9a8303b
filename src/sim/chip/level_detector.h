// Chip-wide input level detector (0xF804-0xF806): leaky integrator,
// integrator, peak or raw sample monitor over an interval of samples.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip/input_decoder.h"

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
        bool en = cfg.eniBitMode ? cfg.eniBit : eniPin;
        history_ = static_cast<std::uint8_t>((history_ << 1) | (en ? 1u : 0u));
        intrpt_ = false;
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
        if (++count_ < cfg.interval) return;
        count_ = 0;
        result_ = acc_;
        if (cfg.mode != DetectorConfig::Mode::Leaky) acc_ = 0;
        intrpt_ = true;
    }

    // clock() over a run of clocks. A free-running leaky integrator settles
    // on a constant input; the clocks after that change nothing but the
    // enable history, so they are passed over.
    // constantFromSecond: the inputs of clocks 1 .. count-1 are all alike
    // (the uP register), so a settled state holds to the end. With
    // `pulses`, the clock of every Intrpt pulse (first clock `start`) is
    // added to it.
    void run(const DetectorConfig& cfg, const std::uint16_t* word, const std::uint8_t* exponent,
             const std::uint8_t* eniPin, unsigned count, bool constantFromSecond = false,
             std::vector<std::int64_t>* pulses = nullptr, std::int64_t start = 0) {
        const bool canSettle =
            cfg.freeRun && !cfg.sampleMonitor && cfg.mode == DetectorConfig::Mode::Leaky;
        for (unsigned k = 0; k < count; ++k) {
            std::int32_t before = acc_;
            std::uint8_t historyBefore = history_;
            clock(cfg, word[k], exponent[k], eniPin[k] != 0);
            if (pulses && intrpt_) pulses->push_back(start + k);
            if (!canSettle || k == 0 || acc_ != before || history_ != historyBefore) continue;
            if (word[k] != word[k - 1] || exponent[k] != exponent[k - 1] ||
                eniPin[k] != eniPin[k - 1])
                continue;
            // Settled: the same input and enable again gave the same state.
            if (constantFromSecond) break;
            unsigned next = k + 1;
            while (next < count && word[next] == word[k] && exponent[next] == exponent[k] &&
                   eniPin[next] == eniPin[k])
                ++next;
            k = next - 1;
        }
    }

  private:
    std::int32_t acc_ = 0;
    std::int32_t result_ = 0;
    std::uint32_t count_ = 0;
    std::uint8_t history_ = 0;
    bool intrpt_ = false;
};

}  // namespace qrx::sim
