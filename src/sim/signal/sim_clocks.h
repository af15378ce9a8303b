// The simulated board's clock sources: the oscillator and the two clock
// inputs the chip can be fed from.
#pragma once

namespace qrx::sim {

struct SimClocks {
    double oscillatorHz = 65e6;
    double j2Hz = 65e6;
    double j4Hz = 65e6;
};

}  // namespace qrx::sim
