// Faults of the simulated chip and board side, switched on from the command
// line (--sim-fault=NAME) or by tests.
#pragma once

#include <string>
#include <string_view>

#include "sim/chip/chip_options.h"

namespace qrx::sim {

// Applies one fault name: "stuck-data-bit:N[:LEVEL]" (chip data bit N of
// 0-31 stuck at LEVEL, default 0), "stuck-instruction-bit:C:N[:LEVEL]"
// (bit N of every instruction word of channel C), "wrong-rom-word:A[:WORD]"
// (coefficient ROM address A answers WORD, default its complement), and
// "no-sync" (the board never sees a sync start). False for other names or
// values out of range; for one of these names `problem` (when given) then
// says what is wrong with its values.
bool parseChipFault(std::string_view text, SimFaults& faults, std::string* problem = nullptr);

}  // namespace qrx::sim
