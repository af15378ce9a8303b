#pragma once

#include "diag/diag_target.h"

namespace qrx {

// Walking-one test of every on-chip memory of the four channels (instruction,
// coefficient RAM, pointer and, on QRV7431, data memory) and a comparison of
// the coefficient ROM with its reference words. Failures are printed; the
// okay line of a memory is printed only while nothing has failed so far, and
// every part runs to its end regardless.
void runMemoryTest(DiagTarget& target);

}  // namespace qrx
