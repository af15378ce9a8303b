// The board's input signal generators: per port A-D a 16-bit data word, a
// 3-bit exponent lane and the ENI pin, evaluated clock by clock from the
// settings (qrx-sim.ini).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/signal/mersenne_twister.h"
#include "sim/signal/signal_settings.h"

namespace qrx::sim {

class InputGenerator {
  public:
    explicit InputGenerator(const SignalSettings& settings);

    void setSettings(const SignalSettings& settings);
    const SignalSettings& settings() const { return settings_; }

    // ENI pin of port p on clock n.
    bool eni(unsigned p, std::int64_t n, double clkHz) const;

    // Clock n: ports whose bit is set in readMask are read by the chip.
    void clock(std::int64_t n, double clkHz, unsigned readMask);

    std::uint16_t word(unsigned p) const { return ports_[p].word; }
    std::uint8_t exponent(unsigned p) const { return ports_[p].exponent; }

    // Port p over clocks n0 .. n0+count-1 (the port is read on all of them):
    // its word, exponent lane and ENI pin per clock.
    void generate(unsigned p, std::int64_t n0, unsigned count, double clkHz, std::uint16_t* word,
                  std::uint8_t* exponent, std::uint8_t* eniPin);

    // generate() in parts, so a port's block can be computed on several
    // threads: when blockable(), beginBlock() sizes the buffers; then
    // blockTerms() for any split of the block into ranges [k0, k1) and
    // blockNoise() (when blockHasNoise()), all concurrently; then
    // finishBlock() adds them up and encodes, again for any split into ranges.
    // The terms use fast trigonometry; a word is taken from them only when
    // the error bound cannot change it, otherwise the clock is evaluated as
    // evaluate() does, so the words are those of the formulas with libm.
    bool blockable(unsigned p, std::int64_t n0) const;
    void beginBlock(unsigned p, std::int64_t n0, unsigned count, double clkHz);
    void blockTerms(unsigned p, unsigned k0, unsigned k1);
    bool blockHasNoise(unsigned p) const { return hasNoise_[p]; }
    void blockNoise(unsigned p);
    // The noise of the next block drawn ahead in steps that can run beside
    // other work: drawNoiseWords() takes the next block's random words (it
    // touches nothing the current block's pieces read); once the current
    // block is finished and beginBlock() was called for the next one,
    // startNoise() and then noisePairs() for each part, concurrently.
    void drawNoiseWords(unsigned p, unsigned count);
    void startNoise(unsigned p);
    void noisePairs(unsigned p, unsigned part, unsigned parts);
    // Clocks [k0, k1) of the block into word[k0 .. k1) etc.; exponent and
    // eniPin (always 0 and 1 in a block) are left alone when null.
    void finishBlock(unsigned p, unsigned k0, unsigned k1, std::uint16_t* word,
                     std::uint8_t* exponent, std::uint8_t* eniPin);

    // The analogue value s of port p at clock n (real, imaginary part).
    void evaluate(unsigned p, std::int64_t n, double clkHz, double& re, double& im);
    // Encodes a value as the port's format puts it on the pins.
    static void encode(const PortFormat& format, double s, std::uint16_t& word,
                       std::uint8_t& exponent);

  private:
    struct PortState {
        std::uint16_t word = 0;
        std::uint8_t exponent = 0;
        // Q words waiting for their clock (two for Q two clocks after I).
        struct PendingQ {
            std::int64_t clock = -1;
            std::uint16_t word = 0;
            std::uint8_t exponent = 0;
        };
        std::array<PendingQ, 2> pendingQ{};
        MersenneTwister rng;
        bool haveSpare = false;
        double spare = 0;
    };
    // Per component constants, evaluated as the formulas are written.
    struct Prepared {
        SignalComponent::Kind kind;
        double amplitude;  // A, or sigma for noise
        double omega;      // (2 pi) f
        double phase;      // phi (pi / 180)
        double value;
        std::int64_t every;
        double f0, df, period, twoPeriod;
    };
    void clockPort(unsigned p, std::int64_t n, double clkHz, bool enabled);
    double normal(PortState& s);
    static double exactRadius(double u2);
    static double exactNormal(const std::uint32_t* pairWords, bool sine);
    void seed(unsigned p);
    // Real part of a component other than noise at clock n, t = n / CLK.
    static double exactTerm(const Prepared& c, std::int64_t n, double t);
    double exactValue(unsigned p, unsigned k) const;

    // Per port block buffers: the term of each clock per component (unused
    // for noise), scratch arguments, and the noise: its words (libm's values
    // are computed again from them where the fast ones are not sure).
    struct Block {
        std::int64_t start = 0;
        unsigned count = 0;
        double clkHz = 1;
        std::vector<std::vector<double>> terms;
        std::vector<double> args;
        std::vector<std::uint32_t> words;  // the noise's random words
        unsigned pairs = 0;
        // Drawn ahead for the next block.
        std::vector<std::uint32_t> nextWords;
        unsigned nextPairs = 0;
        bool nextStartSpare = false;
        double nextSpare = 0;
        std::vector<double> z;
        // What finishBlock adds up per clock: term arrays and their scales.
        std::vector<const double*> termBase;
        std::vector<double> termScale;
        // Clocks whose fast words are not sure: a piece [k0, k1) lists its
        // own from unsure[k0] on.
        std::vector<std::uint32_t> unsure;
        bool startSpare = false;  // the block's first z was a spare
        double spare = 0;
    };

    SignalSettings settings_;
    std::array<PortState, 4> ports_;
    std::array<std::vector<Prepared>, 4> prepared_;
    std::array<Block, 4> blocks_;
    // Per port, the largest difference between the value summed from fast
    // terms and from exact ones.
    std::array<double, 4> errorBound_{};
    std::array<bool, 4> hasNoise_{};
};

}  // namespace qrx::sim
