// Everything register computation produces for one channel of the chip.
#pragma once

#include <array>
#include <cstdint>

#include "regcalc/filter_stage.h"

namespace qrx {

// 32 instructions of four words each.
inline constexpr int kInstructionWords = 128;
using InstructionImage = std::array<std::uint32_t, kInstructionWords>;

// Every instruction idle: {0x80, 0, 0, 0}.
InstructionImage idleInstructionImage();

// Control registers 0..28; 28 exists on the QRV7431 only.
inline constexpr int kControlRegisters = 29;

struct ChannelRegisterImage {
    std::array<std::uint32_t, kControlRegisters> registers{};
    InstructionImage instructions = idleInstructionImage();
    CoefficientImage coefficients{};
};

}  // namespace qrx
