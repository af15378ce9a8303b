// The Compute Register Value Files command: the report header, the four
// channel register files and the chip-wide register file of a set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/channel_registers.h"
#include "ui/console.h"

namespace qrx {

inline constexpr int kCommonRegisters = 10;
inline constexpr int kCommonTableEntries = 32;

// Registers 0xF800..0xF809. A level detector format the QRX74310 does not
// accept is reset to 0 in `common`, which is the caller's working copy.
std::array<std::uint32_t, kCommonRegisters> computeCommonRegisters(
    CommonConfig& common, const std::array<ChannelConfig, kChannelCount>& channels);

// The 42 lines of "<baseName>.rtp".
std::string formatCommonRegisterFile(const std::array<std::uint32_t, kCommonRegisters>& registers);

// Writes "<baseName>.rtp". Returns 0, or 1 when the file could not be
// written (reported on the console with a key wait).
int writeCommonRegisterFile(Console& console, CommonConfig& common,
                            const std::array<ChannelConfig, kChannelCount>& channels,
                            const std::string& baseName);

// Everything register computation makes of a set, in memory: the records as
// the computation leaves them, each channel's image and the chip-wide
// registers. The same computation the register value files are written from.
struct SetComputation {
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    std::array<ChannelComputation, kChannelCount> channel;
    std::array<std::uint32_t, kCommonRegisters> commonRegisters{};
    // 1 when a coefficient or program file could not be opened.
    int status = 0;
};

// Computes a set without writing anything; messages about files that cannot
// be opened go to the console as the command shows them.
SetComputation computeSetImages(Console& console, const CommonConfig& common,
                                const std::array<ChannelConfig, kChannelCount>& channels);

// The whole command on a copy of `common`. Returns 0, or 1 when any file
// could not be read or written.
int computeRegisterFileSet(Console& console, const std::string& baseName,
                           const CommonConfig& common,
                           std::array<ChannelConfig, kChannelCount>& channels);

// Main menu command: as computeRegisterFileSet, then the main menu (100).
int computeRegisterValueFiles(Console& console, const std::string& baseName,
                              const CommonConfig& common,
                              std::array<ChannelConfig, kChannelCount>& channels);

}  // namespace qrx
