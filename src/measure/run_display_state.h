// What Run and Display keeps between its runs; part of the program state.
#pragma once

#include <array>

namespace qrx {

struct RunDisplayState {
    bool firstRun = true;              // next run resets the traces
    std::array<bool, 4> agcSelect{};   // wanted AGC select bit per output
    std::array<bool, 4> agcApplied{};  // state last written to the chip
    bool saveRequest = false;
    bool stepUp = false;
    bool stepDown = false;
    int stepDivisor = 16;
};

}  // namespace qrx
