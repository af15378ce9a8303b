/*
 * Keeps spectra in a fixed ring of rows, converting each power to dB on entry, with times of day
 * that wrap at midnight.
 */
#include "measure/waterfall_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrx {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;

}  // namespace

void WaterfallHistory::add(const std::array<double, kSpectrumLength>& power,
                          std::int64_t microsOfDay) {
    // newest_ starts at the last row, so the first add fills row 0; once full, each add overwrites
    // the oldest.
    newest_ = (newest_ + 1) % kCapacity;
    Row& row = rows_[newest_];
    for (int k = 0; k < kSpectrumLength; ++k)
        // No power is below every scale: the waterfall's darkest colour.
        row.levels[k] = power[k] > 0 ? static_cast<float>(10.0 * std::log10(power[k]))
                                     : -std::numeric_limits<float>::infinity();
    row.micros = microsOfDay;
    count_ = std::min(count_ + 1, kCapacity);
}

double WaterfallHistory::secondsBefore(int age, std::int64_t nowMicrosOfDay) const {
    std::int64_t elapsed = nowMicrosOfDay - rows_[index(age)].micros;
    // A row stamped 86399000000 read at 1000000 gives a negative difference; adding one day makes
    // it 2000000, that is 2 s.
    if (elapsed < 0) elapsed += kMicrosPerDay;
    return static_cast<double>(elapsed) * 1e-6;
}

}  // namespace qrx
