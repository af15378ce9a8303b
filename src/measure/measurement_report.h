// The measurement table of one frame for a script: the readout's header
// figures and the current block's measurements as text lines, or as one
// JSON object with the values as numbers (null where there is none).
#pragma once

#include <string>

#include "measure/measurement_readout.h"

namespace qrx {

// "Label              value" lines, as measurements.txt lists them.
std::string measurementText(const ReadoutFigures& figures);

// One line, e.g. {"output":"Output D","centre_frequency_hz":-1000000,...}.
std::string measurementJson(const ReadoutFigures& figures);

}  // namespace qrx
