#pragma once

#include "diag/diag_target.h"

namespace qrx {

// Walks a fixed pattern and a single one through all 32 bits of the
// microprocessor interface: chip register 5, copied into the active NCO word
// by a write to 6, read back through the board registers.
void runInterfaceTest(DiagTarget& target);

}  // namespace qrx
