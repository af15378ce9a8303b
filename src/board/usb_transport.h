// USB transport: the interface board's firmware commands over bulk pipes,
// with the board found by its number in the device descriptor and tested
// by a loopback before first use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/board_access.h"
#include "board/usb_device.h"

namespace qrx {

namespace usb {

constexpr std::uint8_t kModeNormal = 0x00;
constexpr std::uint8_t kModeFpgaConfig = 0x01;
constexpr std::uint8_t kModeLoopback = 0x03;
constexpr std::uint8_t kReadBoardRegister = 0x04;
constexpr std::uint8_t kWriteBoardRegister = 0x05;
constexpr std::uint8_t kWriteChipRegisters = 0x06;
constexpr std::uint8_t kReadCaptureBlock = 0x07;
constexpr std::uint8_t kReadChipRegisters = 0x08;

constexpr int kPipeDataIn = 0;
constexpr int kPipeBulkOut = 1;
constexpr int kPipeStatusIn = 2;
constexpr int kPipeCommandOut = 3;

constexpr int kTimeoutMs = 3000;
constexpr int kAbortGraceMs = 200;
constexpr int kFlushWaitMs = 200;
constexpr std::size_t kPacketSize = 64;
constexpr int kMaxWriteEntries = 10;
constexpr int kMaxReadEntries = 15;
constexpr std::size_t kCaptureBlockBytes = 2048;

}  // namespace usb

class UsbTransport {
  public:
    UsbTransport(BoardAccess& board, UsbDeviceProvider& provider);

    // Finds the board with this number and runs the loopback test.
    bool openBoard(int boardNumber);
    // At most once per second: re-reads the descriptor, reopens on mismatch.
    bool checkBoard(int boardNumber);
    bool isOpen() const { return open_; }
    int instance() const { return instance_; }
    void close();

    int writeBoardRegister(int reg, std::uint16_t value);
    int readBoardRegister(int reg, std::uint16_t& value);
    int writeChipRegisters(const std::uint16_t* addresses, const std::uint32_t* values, int count);
    int readChipRegisters(const std::uint16_t* addresses, std::uint32_t* values, int count);
    int readSamples(int bytesPerSample, int outputMask, SampleSlots& slots, bool arm);

    // Building blocks for the FPGA load. All report their own errors.
    bool sendCommand(const std::uint8_t* bytes, std::size_t length);
    bool bulkWrite(int pipe, const std::uint8_t* bytes, std::size_t length);
    bool bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                  int timeoutMs = usb::kTimeoutMs);
    void reportUsbError(std::string_view caption);

  private:
    int findBoard(int boardNumber);
    bool loopbackTest();
    bool flushInPipe(int pipe);
    bool resetPipe(int pipe);
    bool readDescriptor(UsbDevice& device, UsbDeviceDescriptor& descriptor);
    bool descriptorMatches(const UsbDeviceDescriptor& d, int boardNumber) const;
    // Shared outcome handling of one transfer.
    bool finishTransfer(UsbDevice& device, UsbStatus status, int pipe, bool quietOpenFailure);
    bool replyLengthOk(std::size_t received, std::size_t expected, bool atLeast = false);
    bool readStatusReply(const char* caption);

    BoardAccess& board_;
    UsbDeviceProvider& provider_;
    std::unique_ptr<UsbDevice> device_;
    // Why the last search passed over a device it could not open.
    std::string openProblem_;
    bool open_ = false;
    int instance_ = 0;
    std::int64_t lastCheckSecond_ = -1;

    std::array<std::uint8_t, usb::kCaptureBlockBytes> block_{};
    std::size_t blockWords_ = 0;
    std::size_t readPosition_ = 0;
    bool blockLoaded_ = false;
};

}  // namespace qrx
