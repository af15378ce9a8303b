#include "sim/chip/serial_pins.h"

namespace qrx::sim {

namespace {

bool bitAt(const std::array<std::uint64_t, 4>& bits, std::int64_t k) {
    return (bits[static_cast<std::size_t>(k) >> 6] >> (k & 63)) & 1u;
}

const SerialFrame* frameAt(const FrameQueue& frames, std::int64_t period) {
    // A channel's frames follow each other without overlap, so their ends
    // rise along the queue: the first frame that ends after the period is
    // the only one that can cover it.
    std::size_t lo = 0, hi = frames.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (frames[mid].endPeriod() <= period)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == frames.size()) return nullptr;
    const SerialFrame& f = frames[lo];
    return period < f.firstPeriod - 1 ? nullptr : &f;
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
