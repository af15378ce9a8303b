// What Run and Display keeps between its runs, and the per-run fields of the
// run in progress; part of the program state.
#pragma once

#include <array>
#include <cstdint>

#include "measure/analyser_settings.h"
#include "measure/power_state.h"

namespace qrx {

struct RunDisplayState {
    // Kept from run to run.
    bool firstRun = true;              // next run resets the traces
    SpectrumState spectrum;            // traces, switches, peak and average
    std::array<bool, 4> agcSelect{};   // wanted AGC select bit per output
    std::array<bool, 4> agcApplied{};  // state last written to the chip
    bool showMarker = false;           // key M: the peak marker on the spectrum
    int tracesOutput = -1;             // output the peak and average belong to; -1 none
    AnalyserSettings analyser;         // key V and the analyser view's own keys

    // Set afresh at each entry.
    int selectedOutput = 3;   // 0..3 = A..D
    int requestedOutput = 3;  // becomes selectedOutput at the next frame
    bool saveRequest = false;
    bool stepUp = false;
    bool stepDown = false;
    int stepDivisor = 16;  // NCO step = span / stepDivisor, 1..256
    bool exitRequest = false;
    int sampleCount = -1;  // samples of the current frame; -1 = none started
    std::uint32_t captureWord = 0;
    int outputMask = 0;  // capture word bits 13..10
    double span = 0;
    double binNbw = 0;
};

}  // namespace qrx
