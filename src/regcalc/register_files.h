// The Compute Register Value Files command: the report header, the four
// channel register files and the chip-wide register file of a set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/channel_registers.h"
#include "regcalc/resource_report.h"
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

// The same with the file names the channels hold looked up beside the set
// `baseName` first (regcalc/set_relative_names.h), as Compute reads them.
// The result's records keep the names as they were given.
SetComputation computeSetImages(Console& console, const std::string& baseName,
                                const CommonConfig& common,
                                const std::array<ChannelConfig, kChannelCount>& channels);

// The texts of the files Compute writes, made from a computation.
struct RegisterFileSetTexts {
    std::array<std::string, kChannelCount> channels;  // <base>.r0 to .r3
    std::string common;                               // <base>.rtp
    std::string report;                               // <base>.sta
    // Each basic chain's section of the report, for its boxes.
    std::array<std::optional<ResourceReportSection>, kChannelCount> sections;
    std::string warnings;  // "WARNING:" lines of the configuration
};
RegisterFileSetTexts formatRegisterFileSet(Console& console, const SetComputation& set);

// The whole command on a copy of `common`: nothing is written when a file
// the set names could not be read; otherwise each file is replaced whole. Returns 0, or 1 when any file
// could not be read or written.
int computeRegisterFileSet(Console& console, const std::string& baseName,
                           const CommonConfig& common,
                           std::array<ChannelConfig, kChannelCount>& channels);

// Main menu command: as computeRegisterFileSet, then the main menu (100).
int computeRegisterValueFiles(Console& console, const std::string& baseName,
                              const CommonConfig& common,
                              std::array<ChannelConfig, kChannelCount>& channels);

}  // namespace qrx
