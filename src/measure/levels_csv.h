// spectrum.csv: the spectrum of the saved block for use outside the
// program, one row per bin in ascending frequency, levels at full depth.
#pragma once

#include <filesystem>

#include "measure/power_state.h"

namespace qrx {

// A header row, then per bin: absolute frequency (Hz), offset from the
// centre (Hz), current, peak-hold and average level (dBFS; "-inf" for a
// bin of no power at all). `centreFrequency` lies at bin 0, `span` covers
// the 256 bins. False when the file could not be written (the old one, if
// any, is kept).
bool writeSpectrumCsv(const SpectrumState& state, double centreFrequency, double span,
                      const std::filesystem::path& file);

}  // namespace qrx
