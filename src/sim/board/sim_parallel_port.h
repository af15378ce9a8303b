// The board side of the parallel-port wire protocol: the port's data,
// status, control and extended control registers at any base address, the
// byte handshake of board register accesses and the bit-serial FPGA load,
// step by step over a SimBoard.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "board/port_io.h"
#include "sim/board/sim_board.h"
#include "sim/board/sim_transport_faults.h"

namespace qrx::sim {

struct PortCycle {
    bool write;
    std::uint32_t offset;  // from the base
    std::uint8_t value;
    bool operator==(const PortCycle&) const = default;
};

class SimParallelPort final : public PortIo {
  public:
    SimParallelPort(SimBoard& board, const TransportFaults& faults, std::uint32_t base);

    void writeByte(std::uint32_t address, std::uint8_t value) override;
    std::uint8_t readByte(std::uint32_t address) override;

    // Every port cycle, when recording is on (tests).
    void recordCycles(bool on) { recording_ = on; }
    const std::vector<PortCycle>& cycles() const { return cycles_; }
    void clearCycles() { cycles_.clear(); }
    // Status polls seen so far (tests of the wait budgets).
    long statusReads() const { return statusReads_; }

  private:
    enum class Phase { Idle, Address, WriteLow, ReadLow, ReadHigh };
    void writeControl(std::uint8_t value);
    void setStatus(std::uint8_t status);
    std::uint8_t readStatus();
    void fpgaBit(int bit);
    bool boardAnswers() const;

    SimBoard& board_;
    const TransportFaults& faults_;
    std::uint32_t base_;
    std::uint8_t control_ = 0x04;
    std::uint8_t dataOut_ = 0;
    std::uint8_t dataIn_ = 0;
    std::uint8_t ecr_ = 0;
    std::uint8_t status_ = 0x80;
    std::uint8_t pendingStatus_ = 0x80;
    int statusDelay_ = 0;
    Phase phase_ = Phase::Idle;
    unsigned reg_ = 0;
    std::uint8_t low_ = 0;
    std::uint16_t readValue_ = 0;
    bool fpgaMode_ = false;
    std::uint32_t fpgaBits_ = 0;
    std::uint64_t fpgaHeader_ = 0;
    bool recording_ = false;
    std::vector<PortCycle> cycles_;
    long statusReads_ = 0;
};

// Port I/O for the simulated board: a SimParallelPort at whatever base the
// program asks for, all in front of one board.
class SimPortIoProvider final : public PortIoProvider {
  public:
    SimPortIoProvider(SimBoard& board, const TransportFaults& faults)
        : board_(board), faults_(faults) {}
    PortIo* portAt(std::uint32_t base, std::string& whyNot) override;
    // The port at base, created on first use.
    SimParallelPort& port(std::uint32_t base);

  private:
    SimBoard& board_;
    const TransportFaults& faults_;
    std::map<std::uint32_t, std::unique_ptr<SimParallelPort>> ports_;
};

}  // namespace qrx::sim
