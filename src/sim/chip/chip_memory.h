// Storage of one channel of the chip: control registers, instruction,
// pointer and coefficient memories and the two data banks.
#pragma once

#include <array>
#include <cstdint>

namespace qrx::sim {

inline constexpr unsigned kControlRegisters = 29;
inline constexpr unsigned kInstructions = 32;
inline constexpr unsigned kDataWords = 768;

struct ChannelMemory {
    std::array<std::uint32_t, kControlRegisters> reg{};
    std::array<std::uint32_t, kInstructions * 4> instruction{};
    std::array<std::uint32_t, kInstructions> pointer{};
    std::array<std::uint32_t, 512> coefficientRam{};             // only addresses 64-255 are RAM
    std::array<std::array<std::int32_t, kDataWords>, 2> data{};  // bank 0 I, bank 1 Q (24-bit)
};

// Chip-wide register addresses (offsets from 0xF800).
enum ChipWide : unsigned {
    kPinTest = 0,
    kRouting = 1,
    kSyncControl = 2,
    kSerialClock = 3,
    kDetectorInput = 4,
    kDetectorControl = 5,
    kDetectorResult = 6,
    kUpInput = 7,
    kReserved8 = 8,
    kSoftwareSync = 9,
};

}  // namespace qrx::sim
