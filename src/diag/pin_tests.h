#pragma once

#include "diag/diag_target.h"

namespace qrx {

// Shows the four input samples and the control input pins until a key is
// available, then takes that key.
void runInputPinMonitor(DiagTarget& target);

// Lights one output pin after the other until a key is available, then
// takes that key.
void runMarchingOne(DiagTarget& target);

}  // namespace qrx
