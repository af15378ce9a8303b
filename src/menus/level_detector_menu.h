// The chip's input level detector: watched input and its number format,
// demultiplex delay, rectifier, measurement mode, leak factor and interval.
#pragma once

#include <string>

#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

void levelDetectorMenu(Console& console, CommonConfig& common, const CommonLimits& lower,
                       const CommonLimits& upper, const std::string& baseName);

}  // namespace qrx
