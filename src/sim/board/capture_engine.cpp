/*
 * Simulates the board's capture. A rising edge of control bit 0 arms it from registers 2 and 3.
 * process() then walks each finished bit period of the serial pins and samplePeriod() feeds each
 * output's WordFramer. emitGroups() moves one word per enabled output into sample memory at a
 * time. takeWord() reads that memory back in order, even while the capture is still running.
 * status() reports running, complete, and whether output D's first sync word is still pending.
 */
#include "sim/board/capture_engine.h"

#include "sim/chip/serial_pins.h"

namespace qrx::sim {

void CaptureEngine::control(std::uint16_t value, std::uint16_t reg2, std::uint16_t reg3,
                            std::int64_t now) {
    // Only bits that went from 0 to 1 since the last write act, so rewriting the same value
    // neither re-arms nor rewinds.
    std::uint16_t rising = value & ~lastControl_;
    lastControl_ = value;
    if (rising & 1u) {
        // T+1 samples from a 20-bit count: a reg3 low nibble of 0x1 and reg2 0xFFFF give 0x1FFFF+1
        // = 131072.
        samplesWanted_ = ((std::uint64_t{reg3} & 0xFu) << 16 | reg2) + 1;
        bytes_ = ((reg3 >> 4) & 3u) + 1;
        outputsMask_ = 0;
        // reg3 bit 13 enables A, bit 12 B, bit 11 C and bit 10 D; 0x2400 gives mask 0b1001, so A
        // and D, and two enabled outputs.
        for (unsigned x = 0; x < 4; ++x)
            if (reg3 & (1u << (13 - x))) outputsMask_ |= 1u << x;
        enabledCount_ = static_cast<unsigned>(__builtin_popcount(outputsMask_));
        running_ = true;
        complete_ = false;
        noSyncD_ = true;
        syncDWordEnd_ = -1;
        groups_ = 0;
        stored_ = 0;
        readPointer_ = 0;
        for (auto& o : outputs_) o.samples.clear();
        // Sync starts count from the first bit period that begins at or
        // after the first clock after the arming access.
        armTime_ = now;
        nextPeriod_ = -1;
    }
    if (rising & 2u) readPointer_ = 0;
}

std::uint16_t CaptureEngine::status() const {
    return static_cast<std::uint16_t>((running_ ? 1u : 0u) | (complete_ ? 2u : 0u) |
                                      (noSyncD_ ? 4u : 0u));
}

std::uint16_t CaptureEngine::takeWord() {
    if (readPointer_ >= stored_) return 0;
    return memory_[readPointer_++];
}

void CaptureEngine::process(SerialPins& pins, std::int64_t to, bool noSync) {
    std::int64_t q = pins.clocksPerPeriod;
    if (q == 0) {
        nextPeriod_ = -1;
        return;
    }
    if (!running_) {
        pins.pruneBefore(to / q - 1);
        return;
    }
    if (nextPeriod_ < 0) {
        // This is the first period starting at or after the arm: armTime 130 with q 8 gives 137/8
        // = 17, which starts at clock 136.
        std::int64_t first = (armTime_ + q - 1) / q;
        // The period before the first one gives the level a sync start follows.
        nextPeriod_ = first;
        for (unsigned x = 0; x < 4; ++x)
            outputs_[x].framer.restart(!noSync && pins.levels(x, first - 1).sync);
    }
    // Period p covers clocks p*q to (p+1)*q-1, so only periods wholly before `to` are sampled.
    while (running_ && (nextPeriod_ + 1) * q <= to) {
        pins.pruneBefore(nextPeriod_ - 1);
        samplePeriod(pins, nextPeriod_, noSync);
        ++nextPeriod_;
    }
    pins.pruneBefore(nextPeriod_ - 1);
}

void CaptureEngine::samplePeriod(SerialPins& pins, std::int64_t period, bool noSync) {
    unsigned frameBits = 8 * bytes_;
    for (unsigned x = 0; x < 4; ++x) {
        bool enabled = outputsMask_ & (1u << x);
        // D is framed even when not captured, so that its sync starts can still clear status bit
        // 2.
        if (!enabled && x != 3) continue;
        OutputState& o = outputs_[x];
        PinLevels pin = pins.levels(x, period);
        if (noSync) pin.sync = false;
        WordFramer::Word word;
        bool completed;
        bool syncStart = o.framer.period(pin, frameBits, enabled, word, completed);
        if (completed) o.samples.push_back(word);
        // With 2 bytes, a D sync start in period 100 sets 116, and status bit 2 clears from period
        // 116.
        if (syncStart && x == 3 && syncDWordEnd_ < 0) syncDWordEnd_ = period + frameBits;
    }
    if (syncDWordEnd_ >= 0 && period >= syncDWordEnd_) noSyncD_ = false;
    emitGroups();
}

void CaptureEngine::emitGroups() {
    if (enabledCount_ == 0) return;
    for (;;) {
        for (unsigned x = 0; x < 4; ++x)
            if ((outputsMask_ & (1u << x)) && outputs_[x].samples.empty()) return;
        std::uint32_t words = bytes_ * enabledCount_;
        // A group that would not fit whole ends the capture as complete, and none of it is stored.
        if (stored_ + words > kMemoryWords) {
            running_ = false;
            complete_ = true;
            return;
        }
        // Words are stored most significant byte first, outputs D down to A, each word with SD2's
        // byte high and SD1's low. Two bytes from A and D give D-high, A-high, D-low, A-low.
        for (unsigned k = 0; k < bytes_; ++k) {
            unsigned shift = 8 * (bytes_ - 1 - k);
            for (int x = 3; x >= 0; --x) {
                if (!(outputsMask_ & (1u << x))) continue;
                auto [sd1, sd2] = outputs_[x].samples.front();
                memory_[stored_++] = static_cast<std::uint16_t>(((sd2 >> shift) & 0xFFu) << 8 |
                                                                ((sd1 >> shift) & 0xFFu));
            }
        }
        for (unsigned x = 0; x < 4; ++x)
            if (outputsMask_ & (1u << x)) outputs_[x].samples.pop_front();
        ++groups_;
        if (groups_ * enabledCount_ >= samplesWanted_) {
            running_ = false;
            complete_ = true;
            return;
        }
    }
}

}  // namespace qrx::sim
