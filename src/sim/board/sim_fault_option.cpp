/*
 * Offers the name to the wire-protocol faults first, then to the chip faults; the first parser
 * that accepts it ends the search and yields an empty reply.
 */
#include "sim/board/sim_fault_option.h"

#include "sim/chip/chip_faults.h"

namespace qrx::sim {

std::string applySimFault(std::string_view text, TransportFaults& transport, SimFaults& chip) {
    std::string problem;
    if (parseTransportFault(text, transport, &problem) || parseChipFault(text, chip, &problem))
        return {};
    if (!problem.empty()) return problem;
    return "unknown simulator fault \"" + std::string(text) + "\"";
}

}  // namespace qrx::sim
