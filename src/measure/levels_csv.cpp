/*
 * Writes a spectrum's current, peak-hold and average powers as CSV rows from the lowest frequency
 * up, through an atomic file.
 */
#include "measure/levels_csv.h"

#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"

namespace qrx {

namespace {

// Level in dB, or -inf for zero or negative power, where log10 has no value.
void writeLevel(std::FILE* out, double power) {
    if (power > 0)
        std::fprintf(out, ",%.10g", 10.0 * std::log10(power));
    else
        std::fputs(",-inf", out);
}

}  // namespace

bool writeSpectrumCsv(const SpectrumState& state, double centreFrequency, double span,
                      const std::filesystem::path& file) {
    AtomicTextFile csv(file);
    if (!csv.open()) return false;
    std::FILE* out = csv.stream();
    std::fputs("frequency_hz,offset_hz,current_dbfs,peak_dbfs,average_dbfs\n", out);
    // Bins are in transform order (bin 0 at the centre, the upper half
    // below it): the lowest frequency is bin 128.
    constexpr int kHalf = kSpectrumLength / 2;
    for (int i = 0; i < kSpectrumLength; ++i) {
        const int offsetBins = i - kHalf;
        // With 256 bins, row 0 has offset -128 and reads bin 128, row 128 reads bin 0 (the
        // centre), and row 255 reads bin 127.
        const int k = (offsetBins + kSpectrumLength) % kSpectrumLength;
        const double offset = offsetBins * span / kSpectrumLength;
        std::fprintf(out, "%.12g,%.12g", centreFrequency + offset, offset);
        writeLevel(out, state.currentPower[k]);
        writeLevel(out, state.peakPower[k]);
        writeLevel(out, state.averagePower[k]);
        std::fputc('\n', out);
    }
    return csv.commit();
}

}  // namespace qrx
