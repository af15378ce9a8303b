// measurements.txt: the readout's figures of the saved block, then what
// each of them means.
#pragma once

#include <filesystem>

#include "measure/measurement_readout.h"

namespace qrx {

// Written atomically; false when the file cannot be written.
bool writeMeasurementsFile(const ReadoutFigures& figures, const std::filesystem::path& file);

}  // namespace qrx
