// Parallel-port transport: a 16-bit board register is written or read with a
// software handshake over the data, status and control registers of the port.
#pragma once

#include <cstdint>

#include "board/port_io.h"

namespace qrx {

class BoardAccess;

namespace lpt {

constexpr std::uint32_t kData = 0;
constexpr std::uint32_t kStatus = 1;
constexpr std::uint32_t kControl = 2;
constexpr std::uint32_t kExtendedControl = 0x402;
// Failed status polls allowed for the first wait of an access, and shared by
// all its later waits.
constexpr int kWaitBudget = 2048;

// Bits 7, 6: the two low bits of the board select; bits 5 to 0: the register.
constexpr std::uint8_t addressByte(int select, int reg) {
    return static_cast<std::uint8_t>(((select & 3) << 6) | (reg & 0x3F));
}

}  // namespace lpt

class LptTransport {
  public:
    LptTransport(BoardAccess& board, PortIo& io, std::uint32_t base)
        : board_(board), io_(io), base_(base) {}

    void writeBoardRegister(int select, int reg, std::uint16_t value);
    // 0 when the first wait fails, 0xFFFF for a later failure or the latch.
    std::uint16_t readBoardRegister(int select, int reg);

    // Bit-serial byte for the FPGA configuration, most significant bit first.
    void shiftByte(std::uint8_t byte);

    void writePort(std::uint32_t offset, std::uint8_t value) {
        io_.writeByte(base_ + offset, value);
    }
    std::uint8_t readPort(std::uint32_t offset) { return io_.readByte(base_ + offset); }

  private:
    enum class Condition { Ready, Idle };
    void beginAccess();
    // Polls the status register; on a spent budget shows the caption and
    // returns false.
    bool wait(Condition condition, const char* caption);
    // Common address phase of both directions (up to and including the
    // strobe of the address byte and the wait for idle).
    bool sendAddress(int select, int reg, const char* firstCaption, const char* idleCaption);

    BoardAccess& board_;
    PortIo& io_;
    std::uint32_t base_;
    bool firstWait_ = true;
    int sharedBudget_ = lpt::kWaitBudget;
};

}  // namespace qrx
