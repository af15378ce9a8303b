// The board access layer: every exchange with the evaluation board goes
// through one BoardAccess. Each operation takes the port code and picks the
// transport from it on every call: 1 or more is the I/O base address of a
// parallel port, 0 or less is USB interface board number -code.
//
// Status results: 0 done, 1 failed. The first board error of a command shows
// one message box and sets the latch; while the latch is set every operation
// returns at once without touching the board. The main loop clears the latch
// before each command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/port_io.h"
#include "board/usb_device.h"
#include "base/clock.h"
#include "ui/console.h"

namespace qrx {

// One captured sample per output: slots 0 to 3 are outputs A to D; word 0 of
// a slot collects serial output 1 (SD1), word 1 serial output 2 (SD2). A
// sample of n bytes is left-justified, most significant byte first.
using SampleSlots = std::array<std::array<std::uint32_t, 2>, 4>;

// Output mask bits of readSamples: bit 0 = D (slot 3) ... bit 3 = A (slot 0).

class UsbTransport;

class BoardAccess {
  public:
    // Board registers the layer itself uses.
    static constexpr int kRegChipLow = 16;
    static constexpr int kRegChipHigh = 17;
    static constexpr int kRegChipWriteAddress = 18;
    static constexpr int kRegChipReadAddress = 19;
    static constexpr int kRegCaptureData = 32;
    static constexpr int kRegStatus = 1;
    // 16-bit words of the board's sample memory (87381 samples of 3 bytes).
    static constexpr long kCaptureMemoryWords = 1L << 18;

    BoardAccess(Console& console, Clock& clock, PortIoProvider& ports, UsbDeviceProvider& usb);
    ~BoardAccess();
    BoardAccess(const BoardAccess&) = delete;
    BoardAccess& operator=(const BoardAccess&) = delete;

    int writeChipRegister(std::int16_t port, std::int16_t select, std::uint16_t address,
                          std::uint32_t value);
    int writeChipRegisters(std::int16_t port, const std::uint16_t* addresses,
                           const std::uint32_t* values, int count);
    int readChipRegisters(std::int16_t port, const std::uint16_t* addresses, std::uint32_t* values,
                          int count);
    int writeBoardRegister(std::int16_t port, std::int16_t select, int reg, std::uint16_t value);
    std::uint16_t readBoardRegister(std::int16_t port, std::int16_t select, int reg);
    // arm = true resets the sample stream; arm = false reads one sample.
    int readSamples(std::int16_t port, std::int16_t select, int bytesPerSample, int outputMask,
                    SampleSlots& slots, bool arm);
    // 0 when the sync pulses on SD1D are present, 1 after the time-out (with
    // its own message box; the latch is not touched) or when the console
    // has an abort key (the end of a script's input included).
    int waitForSync(std::int16_t port, std::int16_t select, int timeoutMs);
    // Configures the board's FPGA from a bitstream file.
    int loadFpga(std::int16_t port, const std::string& path);

    // Shows the board error box once per command and sets the latch.
    void showBoardError(std::string_view caption);
    bool boardErrorLatch() const { return latch_; }
    void clearBoardErrorLatch() { latch_ = false; }
    // Sets the latch without a box: after a USB error box of its own, the
    // rest of the command leaves the board alone.
    void latchBoardError() { latch_ = true; }

    // USB state: whether a USB board is open and its instance number.
    bool usbOpen() const;
    int usbInstance() const;
    // Forgets the open USB board (start of the program).
    void clearUsbState();

    Console& console() { return console_; }
    Clock& clock() { return clock_; }

  private:
    // The PortIo for a parallel-port code, or nullptr after an error box
    // (latched) saying why the port cannot be reached.
    PortIo* parallelPort(std::int16_t port);
    // Opens or checks the USB board -port; false when that failed.
    bool usbReady(std::int16_t port, bool check);

    Console& console_;
    Clock& clock_;
    PortIoProvider& ports_;
    bool latch_ = false;
    std::unique_ptr<UsbTransport> usb_;
};

}  // namespace qrx
