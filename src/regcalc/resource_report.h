// The processing and resource report: how the sample rate falls through a
// channel's chain and whether its filter engine has the clocks and the
// memory, and its serial outputs the bits, that the chain asks for.
#pragma once

#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "regcalc/engine_program.h"
#include "ui/console.h"

namespace qrx {

struct ResourceReportInputs {
    double clock = 0;       // input clock rate, Hz
    double sourceRate = 0;  // sample rate of the source channel, Hz
    int sourceChannel = 0;
    int channel = 0;
    double decimationToEngine = 1.0;  // composite decimation up to the channel's own engine
    double serialClock = 0;           // Hz; 0 when the serial clock is disabled
};

enum ResourceError : int {
    ResamplerRatioError = 1,
    DataMemoryError = 2,
    EngineClockError = 4,
    SerialOutput1Error = 8,
    SerialOutput2Error = 16,
};

struct ResourceReportSection {
    std::string text;       // the channel's section of the report file
    int errors = 0;         // ResourceError bits
    std::string errorText;  // messages of the set bits, in bit order
    // "WARNING:" lines about the coefficient files of the channel's FIRs.
    std::string warningText;
};

ResourceReportSection buildResourceReport(const ResourceReportInputs& in,
                                          const ChannelConfig& config, const FilterChain& chain);

// The error box of a section with errors, and the warning box of one with
// warnings.
void showResourceReportBoxes(Console& console, int channel, const ResourceReportSection& section);

// Appends the section to "<baseName>.sta" and, on any error, shows the error
// box; warnings get a box of their own. Returns 0, or 1 when the report file could not be written
// (reported on the console; no check, no box).
int writeResourceReport(Console& console, const ResourceReportInputs& in,
                        const ChannelConfig& config, const std::string& baseName,
                        const FilterChain& chain);

}  // namespace qrx
