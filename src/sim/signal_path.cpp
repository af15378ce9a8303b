/*
 * Keeps each channel's run-time numbers in a separately owned SignalPathState and fills them from
 * the channel registers held by Chip. Power-up and reset release replace the whole state with a
 * default one, while a soft reset or a register load refreshes one channel: register 5 gives the
 * NCO word, and registers 7 and 8 give a 64-bit timing step.
 */
#include "sim/signal_path.h"

#include "sim/chip_model.h"
#include "sim/input_generator.h"
#include "sim/signal_path_state.h"

namespace qrx::sim {

SignalPath::SignalPath(Chip& chip, InputGenerator& inputs)
    : chip_(chip), inputs_(inputs), state_(std::make_unique<SignalPathState>()) {}

SignalPath::~SignalPath() = default;

void SignalPath::powerUp(std::int64_t) {
    *state_ = SignalPathState{};
}
void SignalPath::resetRelease(std::int64_t) {
    *state_ = SignalPathState{};
}

void SignalPath::softReset(unsigned c, std::int64_t) {
    ChannelRuntime& r = state_->ch[c];
    const auto& reg = chip_.channel(c).reg;
    r.ncoActive = reg[5];
    r.ncoPhase = 0;
    // Register 7 gives the upper 32 bits and register 8 the lower ones, e.g. 1 and 2 give
    // 0x100000002; widening first keeps the shift by 32 defined.
    r.timingStep = (std::uint64_t{reg[7]} << 32) | reg[8];
    r.timingAccumulator = 0;
}

void SignalPath::loadNcoWord(unsigned c) {
    state_->ch[c].ncoActive = chip_.channel(c).reg[5];
}

void SignalPath::loadTimingStep(unsigned c) {
    const auto& reg = chip_.channel(c).reg;
    state_->ch[c].timingStep = (std::uint64_t{reg[7]} << 32) | reg[8];
    // A new step restarts the accumulator; a new NCO word in loadNcoWord leaves the phase as it
    // is.
    state_->ch[c].timingAccumulator = 0;
}

void SignalPath::snapshotAgcGain(unsigned c) {
    state_->ch[c].agcSnapshot = 0;
}
std::uint32_t SignalPath::activeNcoWord(unsigned c) const {
    return state_->ch[c].ncoActive;
}
std::uint32_t SignalPath::agcSnapshot(unsigned c) const {
    return state_->ch[c].agcSnapshot;
}
void SignalPath::restartDetector() {
    state_->detectorResult = 0;
}
std::uint32_t SignalPath::detectorResult() const {
    return state_->detectorResult;
}
void SignalPath::upInputWritten() {
    state_->upPulsePending = true;
}
void SignalPath::softwareSync(std::int64_t, bool) {}
void SignalPath::syncInPin(std::int64_t) {}

void SignalPath::monitorItems(std::array<std::uint16_t, 32>& items) const {
    // Channel c's eight monitor words land at items[8c] to items[8c + 7], e.g. channel 2, word 3
    // goes to items[19].
    for (unsigned c = 0; c < 4; ++c)
        for (unsigned j = 0; j < 8; ++j) items[8 * c + j] = state_->ch[c].monitor[j];
}

SerialPins& SignalPath::pins() {
    return state_->pins;
}

void SignalPath::run(std::int64_t, std::int64_t, double) {}

}  // namespace qrx::sim
