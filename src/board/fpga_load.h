// FPGA bitstream loading over both transports, and the small synthetic
// bitstream that lets the simulated board be initialized without a vendor
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "ui/console.h"

namespace qrx {

class LptTransport;
class UsbTransport;

// Start of the configuration data: 0xFF, then b1 (high four bits 0010), b2,
// b3, b4, which carry the length count L in bits.
struct FpgaPreamble {
    std::uint8_t b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    std::uint32_t lengthBits = 0;
};

// Reads bytes (nextByte returns -1 at the end) up to and including b4.
// Empty when the file ends first.
std::optional<FpgaPreamble> locateConfigurationData(const std::function<int()>& nextByte);

// Parallel-port form: reports its own errors in message boxes.
void lptLoadFpga(LptTransport& lpt, Console& console, Clock& clock, const std::string& path);
// USB form: 0 done, 1 failed.
int usbLoadFpga(UsbTransport& usb, Console& console, Clock& clock, const std::string& path);

// Writes a bitstream of our own making (some header text, then a valid
// preamble and length count and its data bytes). False when it cannot be
// written; the file is replaced atomically.
bool writeSyntheticBitstream(const std::string& path);

}  // namespace qrx
