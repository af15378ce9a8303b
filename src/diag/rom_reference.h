// Reference contents of the chip's coefficient ROM, as the memory test checks
// them: which coefficient addresses are read, in which order, and the word
// each must hold.
#pragma once

#include <cstdint>
#include <vector>

namespace qrx {

struct RomCheck {
    std::uint16_t coefficientAddress;  // chip offset 0x400 + this
    std::uint32_t expected;
};

// All checks in test order: 0..39, 48..62, 288..382, then 479 down to 385.
std::vector<RomCheck> romReferenceChecks();

}  // namespace qrx
