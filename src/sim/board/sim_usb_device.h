// The board side of the USB wire protocol: the interface board's device
// descriptor (board number in bcdDevice), pipes 0 to 3, the firmware's
// command set, loopback mode and FPGA configuration mode with its bit count
// reply, over a SimBoard.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "board/usb_device.h"
#include "sim/board/sim_board.h"
#include "sim/board/sim_transport_faults.h"
#include "base/clock.h"

namespace qrx::sim {

// What the simulated interface board saw, for tests.
struct UsbTraffic {
    std::vector<std::vector<std::uint8_t>> commands;  // pipe 3 writes
    std::vector<std::vector<std::uint8_t>> bulkOut;   // pipe 1 writes
    int descriptorReads = 0;
    int aborts = 0;
};

// Shared by every handle of one simulated interface board.
class SimUsbBoard {
  public:
    SimUsbBoard(SimBoard& board, const TransportFaults& faults, Clock& clock, int boardNumber)
        : board_(board), faults_(faults), clock_(clock), boardNumber_(boardNumber) {}

    UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& descriptor);
    UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t length, int timeoutMs);
    UsbStatus bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                       int timeoutMs);
    UsbAbortResult abortPipe(int pipe);

    int boardNumber() const { return boardNumber_; }
    void setBoardNumber(int number) { boardNumber_ = number; }
    // Unplugged: every request fails as if the device were gone.
    void setUnplugged(bool unplugged) { unplugged_ = unplugged; }
    UsbTraffic& traffic() { return traffic_; }
    // Queues a packet on an in pipe as if left over from earlier traffic.
    void queueStale(int pipe, std::vector<std::uint8_t> packet);

  private:
    enum class Mode { Normal, FpgaConfig, Loopback };
    void command(const std::uint8_t* data, std::size_t length);
    std::uint8_t replyStatus() const;
    void pushData(const std::vector<std::uint8_t>& bytes);

    SimBoard& board_;
    const TransportFaults& faults_;
    Clock& clock_;
    int boardNumber_;
    bool unplugged_ = false;
    Mode mode_ = Mode::Normal;
    // The bit count is answered once after configuration data arrived.
    bool countReplyDue_ = false;
    std::deque<std::vector<std::uint8_t>> in_[4];
    UsbTraffic traffic_;
};

class SimUsbDevice final : public UsbDevice {
  public:
    explicit SimUsbDevice(SimUsbBoard& board) : board_(board) {}
    UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& descriptor, int) override {
        return board_.readDeviceDescriptor(descriptor);
    }
    UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t length,
                        int timeoutMs) override {
        return board_.bulkWrite(pipe, data, length, timeoutMs);
    }
    UsbStatus bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                       int timeoutMs) override {
        return board_.bulkRead(pipe, buffer, capacity, received, timeoutMs);
    }
    UsbAbortResult abortPipe(int pipe, int) override { return board_.abortPipe(pipe); }
    bool resetPipe(int) override { return true; }

  private:
    SimUsbBoard& board_;
};

// One simulated interface board as instance 0 (none with the no-board fault).
class SimUsbDeviceProvider final : public UsbDeviceProvider {
  public:
    SimUsbDeviceProvider(SimBoard& board, const TransportFaults& faults, Clock& clock,
                         int boardNumber = 0)
        : faults_(faults), usbBoard_(board, faults, clock, boardNumber) {}
    std::unique_ptr<UsbDevice> open(int instance) override;
    SimUsbBoard& usbBoard() { return usbBoard_; }

  private:
    const TransportFaults& faults_;
    SimUsbBoard usbBoard_;
};

}  // namespace qrx::sim
