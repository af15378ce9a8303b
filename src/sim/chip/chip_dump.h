// What the simulated chip received, in the register value file line format
// ("%04X  %08X \n"): chip-wide registers 0xF800-0xF809, the monitor table,
// then per channel its control registers, instruction memory, pointer
// words and coefficient RAM, each at the address the host reaches it by.
// The data memory is left out: its host addresses are those of the
// registers (QRV7431 with 0xF800 bit 15).
#pragma once

#include <string>

namespace qrx::sim {

class Chip;

std::string chipDumpText(const Chip& chip);
// Written through a temporary file in the same directory and renamed.
bool writeChipDump(const Chip& chip, const std::string& path, std::string& error);

}  // namespace qrx::sim
