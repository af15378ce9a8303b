/*
 * Follows one output's serial pins to set the two converters. process() frames a 16-bit word over
 * the finished bit periods and records each completed word as a Sample. Samples are kept for
 * lastTaken() and, up to kKeptWords, for takeSamples().
 */
#include "sim/board/dac_converters.h"

#include "sim/chip/serial_pins.h"

namespace qrx::sim {

void DacConverters::process(const SerialPins& pins, unsigned output, std::int64_t to) {
    lastTaken_.clear();
    std::int64_t q = pins.clocksPerPeriod;
    if (q == 0) {
        nextPeriod_ = -1;
        return;
    }
    if (nextPeriod_ < 0 || output != output_) {
        // Start at the period that is going on; a sync start needs the level before it.
        output_ = output;
        // to/q is the period still in progress; the loop below takes it once it has ended.
        nextPeriod_ = to / q;
        framer_.restart(pins.levels(output, nextPeriod_ - 1).sync);
    }
    while ((nextPeriod_ + 1) * q <= to) {
        WordFramer::Word word;
        bool completed;
        framer_.period(pins.levels(output_, nextPeriod_), kWordBits, true, word, completed);
        ++nextPeriod_;
        if (!completed) continue;
        i_ = static_cast<std::uint16_t>(word.sd1);
        q_ = static_cast<std::uint16_t>(word.sd2);
        // nextPeriod_ was just advanced, so this is the clock right after the word's last period.
        Sample taken{nextPeriod_ * q, i_, q_};
        lastTaken_.push_back(taken);
        if (samples_.size() >= kKeptWords) samples_.pop_front();
        samples_.push_back(taken);
    }
}

std::vector<DacConverters::Sample> DacConverters::takeSamples() {
    std::vector<Sample> out(samples_.begin(), samples_.end());
    samples_.clear();
    return out;
}

}  // namespace qrx::sim
