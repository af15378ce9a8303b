// The recent current spectra, newest first, with the time each was
// measured: what the analyser view's waterfall draws and labels in seconds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "measure/power_state.h"

namespace qrx {

class WaterfallHistory {
  public:
    // One waterfall line per spectrum: as many as the waterfall has rows.
    static constexpr int kCapacity = 120;
    using Levels = std::array<float, kSpectrumLength>;

    // Keeps the levels (dBFS per bin, bin 0 at the centre) of a spectrum of
    // these powers, measured at this time of day (microseconds).
    void add(const std::array<double, kSpectrumLength>& power, std::int64_t microsOfDay);
    int size() const { return count_; }
    // age 0 is the newest, size() - 1 the oldest.
    const Levels& levels(int age) const { return rows_[index(age)].levels; }
    // Seconds from the spectrum of this age to a later time of day; a day
    // boundary between them counts as the day it is.
    double secondsBefore(int age, std::int64_t nowMicrosOfDay) const;
    void clear() { count_ = 0; }

  private:
    struct Row {
        Levels levels{};
        std::int64_t micros = 0;
    };
    int index(int age) const { return (newest_ - age + kCapacity) % kCapacity; }

    std::vector<Row> rows_ = std::vector<Row>(kCapacity);
    int newest_ = kCapacity - 1;
    int count_ = 0;
};

}  // namespace qrx
