// The Compute Register Value Files command: the report header, the four
// channel register files and the chip-wide register file of a set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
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
