// The complete register image of one channel, its register value file and
// the hand-over to the resource report.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/channel_image.h"
#include "regcalc/engine_program.h"
#include "regcalc/resource_report.h"
#include "ui/console.h"

namespace qrx {

inline constexpr std::int16_t kTargetQrx74310 = 0;
inline constexpr std::int16_t kTargetQrv7431 = 1;

// Registers 0..6 and 14..28 of the channel, written on top of what the image
// holds (registers 4 and 16..20 are ORed in). On the QRX74310 an input format
// above 4 is reset to 0 in the record.
void computeControlRegisters(ChannelConfig& config, const CommonConfig& common,
                             ChannelRegisterImage& image);

// Input number format bits 7, 8, 16, 17 for a format code on a target; the
// level detector accepts fewer codes on the QRX74310 than a channel does.
std::uint32_t numberFormatBits(std::int16_t format, std::int16_t targetDevice, int qrxLargestCode);

// "%04X  %08lX \n" lines: registers 0..27 (and 28 on the QRV7431), the
// instruction words at 0x100 and the coefficient words at 0x440.
std::string formatChannelRegisterFile(const ChannelRegisterImage& image, int channel,
                                      std::int16_t targetDevice);

// One line of a register value file.
std::string registerLine(std::uint32_t address, std::uint32_t value);

// What register computation makes of one channel before anything is
// written: the register image that goes to the chip and the chain it was
// compiled from.
struct ChannelComputation {
    ChannelRegisterImage image;
    FilterChain chain;
    bool basicChain = false;
    // False when the imported program could not be opened: there is no image.
    bool hasImage = true;
    // 1 when a coefficient or program file could not be opened.
    int status = 0;
};

// Program and registers of channel `channel`, with the messages of files
// that cannot be opened; nothing is written. cascadeMode is 2 when the
// channel's output feeds the next channel. The channel's record may be
// changed as computeControlRegisters does.
ChannelComputation computeChannelImage(Console& console,
                                       std::array<ChannelConfig, kChannelCount>& channels,
                                       const CommonConfig& common, double inputClockRate,
                                       int cascadeMode, int channel);

// What the resource report of a basic chain is computed from.
ResourceReportInputs resourceReportInputs(Console& console,
                                          const std::array<ChannelConfig, kChannelCount>& channels,
                                          const CommonConfig& common, double inputClockRate,
                                          int channel);

// Whole computation of channel `channel`: computeChannelImage, then the file
// "<baseName>.r<channel>" and, for a basic chain, the report section.
// Returns 0, or 1 when any file could not be read or written.
int computeChannelRegisters(Console& console, std::array<ChannelConfig, kChannelCount>& channels,
                            const CommonConfig& common, double inputClockRate, int cascadeMode,
                            const std::string& baseName, int channel);

}  // namespace qrx
