// The simulated QRX74310 / QRV7431: four channels of control registers and
// memories, the chip-wide registers and monitor table, address decoding with
// the broadcast digit F, both models' read-backs, reset and sync events, and
// (through ChannelPath) the signal processing of every channel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "sim/chip/chip_memory.h"
#include "sim/chip/chip_options.h"

namespace qrx::sim {

class SignalPath;
class InputGenerator;

class Chip {
  public:
    Chip(ChipType type, const SimFaults& faults, InputGenerator& inputs);
    ~Chip();
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    ChipType type() const { return type_; }
    bool isQrv() const { return type_ == ChipType::Qrv7431; }

    // Power-up state: everything 0, table entry i = i, RAMs cleared.
    void powerUp(std::int64_t boardTime);
    // Release of RSTb: registers cleared, RAMs kept.
    void resetRelease(std::int64_t boardTime);

    // Host accesses at board time `boardTime` (the next clock to run).
    void write(std::uint16_t address, std::uint32_t value, std::int64_t boardTime);
    std::uint32_t read(std::uint16_t address, std::int64_t boardTime);
    // One read of the monitor port (board register 18).
    std::uint16_t readMonitor();

    // Runs the clocks [from, to) of board time at clock rate clkHz.
    // Runs clocks [from, to). framesWatched: a capture takes the serial
    // frames as they come (otherwise only those still on at `to` are kept).
    void run(std::int64_t from, std::int64_t to, double clkHz, bool framesWatched = true);

    // Direct views for tests, the dump and the signal path.
    ChannelMemory& channel(unsigned c) { return channels_[c]; }
    const ChannelMemory& channel(unsigned c) const { return channels_[c]; }
    std::uint32_t chipWide(unsigned offset) const { return wide_[offset]; }
    std::uint32_t monitorTableEntry(unsigned i) const { return table_[i]; }
    // Coefficient word the engine and host see at coefficient address a.
    std::uint32_t coefficientWord(unsigned c, unsigned a) const;
    bool dataMemoryMode() const { return isQrv() && (wide_[kPinTest] & 0x8000u) != 0; }

    SignalPath& signalPath() { return *path_; }
    const SignalPath& signalPath() const { return *path_; }

  private:
    void writeChannel(unsigned c, unsigned offset, std::uint32_t value, std::int64_t boardTime);
    std::uint32_t readChannel(unsigned c, unsigned offset) const;
    void writeControl(unsigned c, unsigned reg, std::uint32_t value, std::int64_t boardTime);
    std::uint32_t readControl(unsigned c, unsigned reg) const;
    void writeChipWide(unsigned offset, std::uint32_t value, std::int64_t boardTime);
    std::uint32_t readChipWide(unsigned offset) const;
    void clearRegisters();
    std::uint32_t applyInstructionFault(unsigned c, std::uint32_t value) const;

    ChipType type_;
    const SimFaults& faults_;
    std::array<ChannelMemory, 4> channels_{};
    std::array<std::uint32_t, 10> wide_{};
    std::array<std::uint32_t, 32> table_{};
    unsigned monitorIndex_ = 0;
    std::array<std::uint16_t, 32> monitorSnapshot_{};
    std::uint16_t monitorPipeline_ = 0;
    std::unique_ptr<SignalPath> path_;
};

}  // namespace qrx::sim
