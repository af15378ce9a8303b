// The board's two D/A converters. Board register 0 bits 5-4 pick an output
// (0 D, 1 C, 2 B, 3 A); the board frames it like a capture with two bytes
// per sample, and each word taken in sets the converters: the SD1 word the
// I converter at TP5, the SD2 word the Q converter at TP6. They hold their
// value until the next word.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/board/word_framer.h"

namespace qrx::sim {

class SerialPins;

class DacConverters {
  public:
    static constexpr unsigned kWordBits = 16;
    // Words kept for the test interface until taken (the oldest dropped).
    static constexpr std::size_t kKeptWords = 1u << 16;

    struct Sample {
        std::int64_t boardTime;  // the clock from which the converters show it
        std::uint16_t i, q;
    };

    // The output the converters follow (0 A .. 3 D), from board register 0.
    static unsigned outputOf(std::uint16_t boardControl) { return 3u - ((boardControl >> 4) & 3u); }

    // Looks at the pins of `output` in every bit period that ends by board
    // time `to` and has not been looked at.
    void process(const SerialPins& pins, unsigned output, std::int64_t to);
    // The words the last process() took in, in time order.
    const std::vector<Sample>& lastTaken() const { return lastTaken_; }
    // Forgets the pins' history (the converters keep their value): the
    // serial clock stopped, or nobody watched for a while.
    void realign() { nextPeriod_ = -1; }

    std::uint16_t i() const { return i_; }
    std::uint16_t q() const { return q_; }
    // The words taken in since the last call, in time order.
    std::vector<Sample> takeSamples();

  private:
    WordFramer framer_;
    unsigned output_ = 3;
    std::int64_t nextPeriod_ = -1;
    std::uint16_t i_ = 0, q_ = 0;
    std::deque<Sample> samples_;
    std::vector<Sample> lastTaken_;
};

}  // namespace qrx::sim
