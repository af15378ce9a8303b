// The board's capture engine: samples the SD1/SD2/SYNC pins of the outputs
// once per bit period, frames a word after every sync start and stores the
// words in the 2^18-word sample memory read out through board register 32.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/board/word_framer.h"

namespace qrx::sim {

class SerialPins;

class CaptureEngine {
  public:
    static constexpr std::uint32_t kMemoryWords = 1u << 18;

    // Board register 1 write at board time `now` (rising edges act).
    void control(std::uint16_t value, std::uint16_t reg2, std::uint16_t reg3, std::int64_t now);
    // Board register 1 read.
    std::uint16_t status() const;

    // Looks at the pins for every bit period that ends by board time `to`.
    void process(SerialPins& pins, std::int64_t to, bool noSync);

    bool running() const { return running_; }
    bool nextWordReady() const { return readPointer_ < stored_; }
    std::uint16_t takeWord();
    std::uint32_t storedWords() const { return stored_; }

  private:
    struct OutputState {
        WordFramer framer;
        std::deque<WordFramer::Word> samples;
    };
    void samplePeriod(SerialPins& pins, std::int64_t period, bool noSync);
    void emitGroups();

    std::vector<std::uint16_t> memory_ = std::vector<std::uint16_t>(kMemoryWords);
    std::uint16_t lastControl_ = 0;
    bool running_ = false;
    bool complete_ = false;
    bool noSyncD_ = true;
    // The last word period of the first SYNCD sync start since the arm (-1:
    // none yet): status bit 2 clears once the board has taken that word in.
    std::int64_t syncDWordEnd_ = -1;
    std::uint64_t samplesWanted_ = 0;  // T
    unsigned bytes_ = 1;
    unsigned outputsMask_ = 0;  // bit X = output X (0 = A .. 3 = D)
    unsigned enabledCount_ = 0;
    std::uint64_t groups_ = 0;
    std::uint32_t stored_ = 0;
    std::uint32_t readPointer_ = 0;
    std::int64_t armTime_ = 0;
    std::int64_t nextPeriod_ = -1;  // next bit period to look at (-1: re-align)
    std::array<OutputState, 4> outputs_{};
};

}  // namespace qrx::sim
