// One --sim-fault=NAME of the command line: a fault of the wire protocols or
// of the chip and board side.
#pragma once

#include <string>
#include <string_view>

#include "sim/board/sim_transport_faults.h"
#include "sim/chip/chip_options.h"

namespace qrx::sim {

// Switches the fault on. Empty when done; otherwise why not: an unknown
// name, or what is wrong with the values of a known one.
std::string applySimFault(std::string_view text, TransportFaults& transport, SimFaults& chip);

}  // namespace qrx::sim
