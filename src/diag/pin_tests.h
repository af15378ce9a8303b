#pragma once

#include <cstdint>
#include <span>

#include "diag/diag_target.h"

namespace qrx {

// One step of the marching one: the pin that goes high, its printed line and
// the word for chip register 0xF800 on each model (0 where the model has no
// such step).
struct MarchingStep {
    const char* line;
    std::uint32_t qrxWord;
    std::uint32_t qrvWord;
};

std::span<const MarchingStep> marchingSteps();

// Shows the four input samples and the control input pins until a key is
// available, then takes that key.
void runInputPinMonitor(DiagTarget& target);

// Lights one output pin after the other until a key is available, then
// takes that key.
void runMarchingOne(DiagTarget& target);

}  // namespace qrx
