// The simulated evaluation board as its transports see it: the board's
// 16-bit registers (through which the chip is reached), the FPGA
// configuration port, and fault switches. SimParallelPort and SimUsbDevice
// translate their wire protocols into these calls.
#pragma once

#include <cstdint>
#include <vector>

namespace qrx::sim {

class SimBoard {
  public:
    virtual ~SimBoard() = default;

    // Board registers as the parallel port reaches them (chip access through
    // registers 16 to 19, capture read-out through 32). One call = one host
    // access for the board's simulated time.
    virtual std::uint16_t readRegister(unsigned reg) = 0;
    virtual void writeRegister(unsigned reg, std::uint16_t value) = 0;

    // Chip accesses as the USB firmware performs them (one host access each).
    virtual void writeChip(std::uint16_t address, std::uint32_t value) = 0;
    virtual std::uint32_t readChip(std::uint16_t address) = 0;
    // Next words of the capture stream (one host access per word).
    virtual std::vector<std::uint16_t> readCaptureBlock(unsigned words) = 0;

    // FPGA configuration: begin (PROG pulse), bits MSB first, then finish.
    // finishFpgaLoad returns whether the FPGA is now configured. The board
    // does not answer register accesses while unconfigured.
    virtual void beginFpgaLoad() = 0;
    virtual void fpgaConfigBit(int bit) = 0;
    virtual std::uint32_t fpgaBitsReceived() const = 0;
    virtual bool finishFpgaLoad() = 0;
    virtual bool fpgaConfigured() const = 0;
    // A transport access (a port register cycle, a USB transfer) took this
    // long on the wire; only a virtual host clock counts it.
    virtual void transportTime(std::int64_t /*nanoseconds*/) {}
};

}  // namespace qrx::sim
