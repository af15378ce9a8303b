// Byte-wide access to the I/O registers of a PC parallel port. The real
// implementation uses ppdev or direct port I/O (platform/), the simulated
// board answers the same calls (sim/).
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

class PortIo {
  public:
    virtual ~PortIo() = default;
    // address is absolute: base + 0 data, + 1 status, + 2 control,
    // + 0x402 extended control.
    virtual void writeByte(std::uint32_t address, std::uint8_t value) = 0;
    virtual std::uint8_t readByte(std::uint32_t address) = 0;
};

// Hands out the PortIo of the parallel port at a base address. The board
// access layer asks on every parallel-port operation, so implementations keep
// what they opened.
class PortIoProvider {
  public:
    virtual ~PortIoProvider() = default;
    // nullptr when the port cannot be reached; whyNot then holds a text for
    // the operator that names the port and how to get access.
    virtual PortIo* portAt(std::uint32_t base, std::string& whyNot) = 0;
};

}  // namespace qrx
