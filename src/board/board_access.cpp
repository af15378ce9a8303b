/*
 * Carries out each board operation over one of two transports, chosen by the port code. A parallel
 * port is reached through a short-lived LptTransport built on the PortIo the port provider gives
 * for that call. USB goes through the one UsbTransport this object owns, which is opened on first
 * use. Every operation first looks at the latch and returns its failure value without touching the
 * board when it is set. Errors found on the way set the latch, so the later steps of the same
 * command stop.
 */
#include "board/board_access.h"

#include "board/fpga_load.h"
#include "board/lpt_transport.h"
#include "board/usb_transport.h"

namespace qrx {

namespace {
constexpr const char* kBoardErrorText =
    "An error has occurred while accessing the eval board.  Check your connections "
    "and re-initialize the board (option 17 from main menu).";

std::uint32_t parallelBase(std::int16_t port) {
    // Positive codes are the I/O base itself: code 888 gives base 888 (0x378).
    return static_cast<std::uint16_t>(port);
}
int usbBoardNumber(std::int16_t port) {
    // Port 0 is board 0 and port -2 is board 2; only the low eight bits are kept.
    return (-port) & 0xFF;
}
}  // namespace

BoardAccess::BoardAccess(Console& console, Clock& clock, PortIoProvider& ports,
                         UsbDeviceProvider& usb)
    : console_(console),
      clock_(clock),
      ports_(ports),
      usb_(std::make_unique<UsbTransport>(*this, usb)) {}

BoardAccess::~BoardAccess() = default;

bool BoardAccess::usbOpen() const {
    return usb_->isOpen();
}
int BoardAccess::usbInstance() const {
    return usb_->instance();
}
void BoardAccess::clearUsbState() {
    usb_->close();
}

void BoardAccess::showBoardError(std::string_view caption) {
    if (latch_) return;
    console_.messageBox(caption, kBoardErrorText, MessageIcon::Error);
    latch_ = true;
}

PortIo* BoardAccess::parallelPort(std::int16_t port) {
    std::string whyNot;
    PortIo* io = ports_.portAt(parallelBase(port), whyNot);
    // The box appears only when the latch is clear, so an unreachable port is explained once per
    // command.
    if (!io && !latch_) {
        console_.messageBox("Parallel port not available", whyNot, MessageIcon::Error);
        latch_ = true;
    }
    return io;
}

bool BoardAccess::usbReady(std::int16_t port, bool check) {
    const int number = usbBoardNumber(port);
    // A board that is not open is opened whatever check says; an open board is checked against the
    // number only when check is true.
    if (!usb_->isOpen()) return usb_->openBoard(number);
    if (!check) return true;
    return usb_->checkBoard(number);
}

// A parallel-port handshake that fails shows its error box and sets the
// latch; the access that failed reports that too.
int BoardAccess::writeChipRegister(std::int16_t port, std::int16_t select, std::uint16_t address,
                                   std::uint32_t value) {
    if (latch_) return 1;
    if (port >= 1) {
        PortIo* io = parallelPort(port);
        if (!io) return 1;
        LptTransport lpt(*this, *io, parallelBase(port));
        // The 32-bit value goes as its low and then its high 16-bit half before the address
        // register is written. The result is 1 when any of the three handshakes latched an error.
        lpt.writeBoardRegister(select, kRegChipLow, static_cast<std::uint16_t>(value & 0xFFFF));
        lpt.writeBoardRegister(select, kRegChipHigh, static_cast<std::uint16_t>(value >> 16));
        lpt.writeBoardRegister(select, kRegChipWriteAddress, address);
        return latch_ ? 1 : 0;
    }
    if (!usbReady(port, true)) return 1;
    return usb_->writeChipRegisters(&address, &value, 1);
}

int BoardAccess::writeChipRegisters(std::int16_t port, const std::uint16_t* addresses,
                                    const std::uint32_t* values, int count) {
    if (latch_) return 1;
    if (port >= 1) {
        for (int i = 0; i < count; ++i) {
            // Over a parallel port each pair is written on its own, with select 0, stopping at the
            // first failure.
            if (writeChipRegister(port, 0, addresses[i], values[i]) != 0) return 1;
        }
        return 0;
    }
    if (!usbReady(port, true)) return 1;
    return usb_->writeChipRegisters(addresses, values, count);
}

int BoardAccess::readChipRegisters(std::int16_t port, const std::uint16_t* addresses,
                                   std::uint32_t* values, int count) {
    if (latch_) return 1;
    if (port >= 1) {
        PortIo* io = parallelPort(port);
        if (!io) return 1;
        LptTransport lpt(*this, *io, parallelBase(port));
        for (int i = 0; i < count; ++i) {
            lpt.writeBoardRegister(0, kRegChipReadAddress, addresses[i]);
            const std::uint32_t high = lpt.readBoardRegister(0, kRegChipHigh);
            const std::uint32_t low = lpt.readBoardRegister(0, kRegChipLow);
            // For example, high 0x0001 and low 0x2345 give 0x00012345.
            values[i] = high * 65536u + low;
            if (latch_) return 1;
        }
        return 0;
    }
    if (!usbReady(port, true)) return 1;
    return usb_->readChipRegisters(addresses, values, count);
}

int BoardAccess::writeBoardRegister(std::int16_t port, std::int16_t select, int reg,
                                    std::uint16_t value) {
    if (latch_) return 1;
    if (port >= 1) {
        PortIo* io = parallelPort(port);
        if (!io) return 1;
        LptTransport(*this, *io, parallelBase(port)).writeBoardRegister(select, reg, value);
        return latch_ ? 1 : 0;
    }
    if (!usbReady(port, true)) return 1;
    return usb_->writeBoardRegister(reg, value);
}

std::uint16_t BoardAccess::readBoardRegister(std::int16_t port, std::int16_t select, int reg) {
    if (latch_) return 0;
    if (port >= 1) {
        PortIo* io = parallelPort(port);
        if (!io) return 0;
        return LptTransport(*this, *io, parallelBase(port)).readBoardRegister(select, reg);
    }
    if (!usbReady(port, true)) return 0;
    std::uint16_t value = 0;
    if (usb_->readBoardRegister(reg, value) != 0) return 0;
    return value;
}

int BoardAccess::readSamples(std::int16_t port, std::int16_t select, int bytesPerSample,
                             int outputMask, SampleSlots& slots, bool arm) {
    if (latch_) return 1;
    if (port >= 1) {
        // Over a parallel port, arming does nothing and succeeds; each read starts from zeroed
        // slots.
        if (arm) return 0;
        for (auto& slot : slots) slot = {0, 0};
        PortIo* io = parallelPort(port);
        if (!io) return 1;
        LptTransport lpt(*this, *io, parallelBase(port));
        const int bytes = bytesPerSample > 4 ? 4 : bytesPerSample;
        for (int k = 0; k < bytes; ++k) {
            // With 3 bytes the shifts are 24, 16 and 8: the sample fills bits 31 to 8, and the low
            // byte stays 0.
            const int shift = 24 - 8 * k;
            for (int bit = 0; bit < 4; ++bit) {
                // Within each byte, the enabled outputs are read in the order D, C, B, A, one
                // capture word each; the word's low byte goes to SD1 and its high byte to SD2.
                if (!(outputMask & (1 << bit))) continue;
                const std::uint32_t word = lpt.readBoardRegister(select, kRegCaptureData);
                auto& slot = slots[3 - bit];
                slot[0] |= (word & 0xFF) << shift;
                slot[1] |= ((word >> 8) & 0xFF) << shift;
            }
        }
        return latch_ ? 1 : 0;
    }
    // Arming opens the USB board if it is not open, but skips the check of a board that is already
    // open.
    if (!usbReady(port, arm)) return 1;
    return usb_->readSamples(bytesPerSample, outputMask, slots, arm);
}

int BoardAccess::waitForSync(std::int16_t port, std::int16_t select, int timeoutMs) {
    const auto msOfMinute = [this] {
        return static_cast<std::int32_t>((clock_.microsOfDay() / 1000) % 60000);
    };
    // A latched board error is no sync: the latched read's 0 would say
    // the pulses are present.
    const auto syncPresent = [&] {
        const std::uint16_t status = readBoardRegister(port, select, kRegStatus);
        // Status bit 0x4 set means the sync pulses are absent.
        return !latch_ && !(status & 0x4);
    };
    // Only the low 16 bits of the time-out are used, so the limit is at most 65535 ms.
    const std::int32_t limit = timeoutMs & 0xFFFF;
    const std::int32_t t0 = msOfMinute();
    if (syncPresent()) return 0;
    if (latch_) return 1;
    for (;;) {
        std::int32_t t = msOfMinute();
        // Times are milliseconds within the current minute, and a wrap is undone: t0 59990 and t 5
        // become 60005, so 15 ms have passed.
        if (t < t0) t += 60000;
        if (t - t0 > limit) {
            console_.messageBox("SYNCD not present",
                                "Sync pulses are not present on output SD1D.\n"
                                "Verify device configuration and try again.",
                                MessageIcon::Error);
            return 1;
        }
        // Poll once per millisecond rather than spinning. A script whose
        // input has ended stops the wait; keys typed meanwhile are left for
        // the caller (Run and Display's S, an arrow key).
        clock_.sleepMs(1);
        if (syncPresent()) return 0;
        if (latch_) return 1;
        if (console_.inputEnded()) return 1;
    }
}

int BoardAccess::loadFpga(std::int16_t port, const std::string& path) {
    if (latch_) return 1;
    if (port >= 1) {
        PortIo* io = parallelPort(port);
        if (!io) return 1;
        LptTransport lpt(*this, *io, parallelBase(port));
        lptLoadFpga(lpt, console_, clock_, path);
        return 0;
    }
    if (!usbReady(port, true)) return 1;
    return usbLoadFpga(*usb_, console_, clock_, path);
}

}  // namespace qrx
