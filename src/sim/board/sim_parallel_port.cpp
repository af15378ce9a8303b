/*
 * Plays the board's end of a parallel port, turning byte reads and writes at offsets from a base
 * into register accesses or a bit-serial FPGA load on a SimBoard. Writes to the control register
 * drive everything. A falling INIT starts configuration, rising strobes then clock in data bit 0
 * until INIT rises again. Otherwise a strobe with SelectIn latches a register number and later
 * strobes move its low and high bytes. The status register answers each strobe, held back by the
 * slow-handshake polls. SimPortIoProvider keeps one port per base, all in front of one board.
 */
#include "sim/board/sim_parallel_port.h"

namespace qrx::sim {

namespace {
constexpr std::uint32_t kData = 0;
constexpr std::uint32_t kStatus = 1;
constexpr std::uint32_t kControl = 2;
constexpr std::uint32_t kEcr = 0x402;
// One I/O cycle on the ISA bus, as a real parallel port answers it.
constexpr std::int64_t kPortCycleNanos = 1000;

constexpr std::uint8_t kReady = 0x80;  // BUSY inverted by the port: bit 7 set
constexpr std::uint8_t kIdle = 0x00;

constexpr std::uint8_t kStrobe = 0x01;
constexpr std::uint8_t kInit = 0x04;
constexpr std::uint8_t kSelectIn = 0x08;
constexpr std::uint8_t kInput = 0x20;
}  // namespace

SimParallelPort::SimParallelPort(SimBoard& board, const TransportFaults& faults, std::uint32_t base)
    : board_(board), faults_(faults), base_(base) {}

bool SimParallelPort::boardAnswers() const {
    return !faults_.noBoard && board_.fpgaConfigured();
}

// The new status shows only after slowHandshakePolls further status reads have returned the old
// one; with 0 it shows on the next read.
void SimParallelPort::setStatus(std::uint8_t status) {
    pendingStatus_ = status;
    statusDelay_ = faults_.slowHandshakePolls;
}

std::uint8_t SimParallelPort::readStatus() {
    ++statusReads_;
    if (faults_.noBoard) return 0x00;
    if (fpgaMode_) {
        // Bit 7 stays high while the FPGA still expects configuration bits.
        if (fpgaBits_ < 40) return kReady;
        // The four terms together equal (b >> 4) & 0xFFFFFF, the bit count held in the header; for
        // example b = 0x01234560 gives 0x123456.
        const std::uint32_t b = static_cast<std::uint32_t>(fpgaHeader_);
        const std::uint32_t length = (((b >> 24) & 0x0F) << 20) + (((b >> 16) & 0xFF) << 12) +
                                     (((b >> 8) & 0xFF) << 4) + ((b & 0xFF) >> 4);
        // With the fault the port counts 16 extra bits, so it goes idle two bytes before the
        // stream ends.
        const std::uint32_t early = faults_.wrongFpgaBitCount ? 16 : 0;
        return fpgaBits_ + early >= length ? kIdle : kReady;
    }
    // Outside FPGA mode an unconfigured board leaves every status bit low, as no board would.
    if (!board_.fpgaConfigured()) return 0x00;
    if (statusDelay_ > 0) {
        --statusDelay_;
        return status_;
    }
    status_ = pendingStatus_;
    return status_;
}

void SimParallelPort::fpgaBit(int bit) {
    board_.fpgaConfigBit(bit);
    // The length count sits in bits 8..39 of the stream (after the 0xFF).
    if (fpgaBits_ < 40) fpgaHeader_ = (fpgaHeader_ << 1) | static_cast<unsigned>(bit);
    ++fpgaBits_;
}

// control_ is stored before the no-board check, so reads of the control register echo the last
// write even when nothing answers.
void SimParallelPort::writeControl(std::uint8_t value) {
    const std::uint8_t previous = control_;
    control_ = value;
    const bool initFell = (previous & kInit) && !(value & kInit);
    const bool initRose = !(previous & kInit) && (value & kInit);
    const bool strobeRose = !(previous & kStrobe) && (value & kStrobe);
    const bool strobeFell = (previous & kStrobe) && !(value & kStrobe);

    if (faults_.noBoard) return;
    // A falling INIT is handled before the FPGA-mode check, so it restarts a load already under
    // way.
    if (initFell) {
        // INIT low is the FPGA's PROG: configuration begins.
        fpgaMode_ = true;
        fpgaBits_ = 0;
        fpgaHeader_ = 0;
        board_.beginFpgaLoad();
        return;
    }
    if (fpgaMode_) {
        if (initRose) {
            fpgaMode_ = false;
            board_.finishFpgaLoad();
            // The load leaves the handshake at Idle with ready status and no pending delay, so the
            // first register access after it starts clean.
            status_ = pendingStatus_ = kReady;
            statusDelay_ = 0;
            phase_ = Phase::Idle;
        } else if (strobeRose) {
            fpgaBit(dataOut_ & 1);
        }
        return;
    }
    // With the dead-handshake fault, strobes change nothing and the status stays where it was.
    if (!boardAnswers() || faults_.deadHandshake) return;
    if (strobeFell) {
        setStatus(kReady);
        return;
    }
    if (!strobeRose) return;
    // A write runs address strobe, low-byte strobe, high-byte strobe, and the register is written
    // only at the third; a read runs address strobe, then two strobes with Input set that present
    // the low and then the high byte. A strobe out of this order leaves the phase unchanged.
    if (value & kSelectIn) {
        reg_ = dataOut_ & 0x3F;  // bits 7, 6 select the board: every select answers here
        phase_ = Phase::Address;
    } else if (value & kInput) {
        if (phase_ == Phase::Address) {
            readValue_ = board_.readRegister(reg_);
            dataIn_ = static_cast<std::uint8_t>(readValue_ & 0xFF);
            phase_ = Phase::ReadLow;
        } else if (phase_ == Phase::ReadLow) {
            dataIn_ = static_cast<std::uint8_t>(readValue_ >> 8);
            phase_ = Phase::ReadHigh;
        }
    } else {
        if (phase_ == Phase::Address) {
            low_ = dataOut_;
            phase_ = Phase::WriteLow;
        } else if (phase_ == Phase::WriteLow) {
            board_.writeRegister(reg_, static_cast<std::uint16_t>(low_ | (dataOut_ << 8)));
            phase_ = Phase::Idle;
        }
    }
    // Each rising strobe handled here drops the status to idle, and the falling strobe raises it
    // to ready again, so the host sees one status change per strobe edge.
    setStatus(kIdle);
}

// Every byte cycle costs one microsecond of board time. The subtraction is unsigned, so an address
// below the base becomes a large offset that no case matches.
void SimParallelPort::writeByte(std::uint32_t address, std::uint8_t value) {
    board_.transportTime(kPortCycleNanos);
    const std::uint32_t offset = address - base_;
    if (recording_) cycles_.push_back({true, offset, value});
    switch (offset) {
        case kData:
            dataOut_ = value;
            break;
        case kControl:
            writeControl(value);
            break;
        case kEcr:
            ecr_ = value;
            break;
        default:
            break;
    }
}

// Offsets that match no case read 0xFF. The data register returns the board's byte only with Input
// set in control; otherwise it echoes the last byte written.
std::uint8_t SimParallelPort::readByte(std::uint32_t address) {
    board_.transportTime(kPortCycleNanos);
    const std::uint32_t offset = address - base_;
    std::uint8_t value = 0xFF;
    switch (offset) {
        case kData:
            value = (control_ & kInput) ? (faults_.noBoard ? 0xFF : dataIn_) : dataOut_;
            break;
        case kStatus:
            value = readStatus();
            break;
        case kControl:
            value = control_;
            break;
        case kEcr:
            value = ecr_;
            break;
        default:
            break;
    }
    if (recording_) cycles_.push_back({false, offset, value});
    return value;
}

// Every base gets a port, so whyNot is left untouched.
PortIo* SimPortIoProvider::portAt(std::uint32_t base, std::string&) {
    return &port(base);
}

// The map holds unique_ptrs, so the reference returned for a base stays valid as more ports are
// added, and later calls with the same base reach the same port.
SimParallelPort& SimPortIoProvider::port(std::uint32_t base) {
    auto& slot = ports_[base];
    if (!slot) slot = std::make_unique<SimParallelPort>(board_, faults_, base);
    return *slot;
}

}  // namespace qrx::sim
