#include "sim/chip/serial_pins.h"

namespace qrx::sim {

namespace {

bool bitAt(const std::array<std::uint64_t, 4>& bits, std::int64_t k) {
    return (bits[static_cast<std::size_t>(k) >> 6] >> (k & 63)) & 1u;
}

const SerialFrame* frameAt(const FrameQueue& frames, std::int64_t period) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const SerialFrame& f = frames[i];
        if (period < f.firstPeriod - 1) return nullptr;  // frames are in time order
        if (period < f.endPeriod()) return &f;
    }
    return nullptr;
}

}  // namespace

PinLevels SerialPins::levels(unsigned output, std::int64_t period) const {
    PinLevels pin;
    bool syncActive = false;
    int lowest = -1;
    unsigned bit = 1u << output;
    for (unsigned c = 0; c < 4; ++c) {
        bool routes1 = sd1Mask[c] & bit, routes2 = sd2Mask[c] & bit;
        if (!routes1 && !routes2) continue;
        if (routes1 && lowest < 0) lowest = static_cast<int>(c);
        const SerialFrame* f = frameAt(frames[c], period);
        if (!f) continue;
        std::int64_t k = period - f->firstPeriod;
        if (routes1) {
            if (k >= 0 && k < f->bits1 && bitAt(f->sd1, k)) pin.sd1 = true;
            if (k + 1 >= 0 && k + 1 < f->syncPeriods && bitAt(f->sync, k + 1)) syncActive = true;
        }
        if (routes2 && k >= 0 && k < f->bits2 && bitAt(f->sd2, k)) pin.sd2 = true;
    }
    pin.sync = lowest >= 0 && (syncActive != syncActiveLow[lowest]);
    if (overrideEnabled) {
        // SYNCA-D bits 28-25, SD1A-D 24-21, SD2A-D 20-17 (the latter when enabled).
        pin.sync = (overrideWord >> (28 - output)) & 1u;
        pin.sd1 = (overrideWord >> (24 - output)) & 1u;
        if (overrideSd2) pin.sd2 = (overrideWord >> (20 - output)) & 1u;
    }
    return pin;
}

void SerialPins::pruneBefore(std::int64_t period) {
    for (auto& q : frames)
        while (!q.empty() && q.front().endPeriod() <= period) q.popFront();
}

}  // namespace qrx::sim
