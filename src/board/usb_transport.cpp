/*
 * Talks to the eval board over four bulk USB pipes: commands go out on the command pipe, a status
 * byte comes back on the status pipe, and data comes back on the data pipe. openBoard has to
 * succeed first. It scans device instances for a descriptor with the build's vendor and product
 * IDs and the board number, then flushes and resets the pipes and runs a loopback test. Transfer
 * failures go through reportUsbError, which shows a box, clears open_ and latches the board error.
 * Captured samples are fetched one block at a time into block_ and handed out one sample per call.
 */
#include "board/usb_transport.h"

#include <algorithm>
#include <bit>
#include <vector>

#ifndef QRX_USB_VENDOR_ID
#error "QRX_USB_VENDOR_ID must be set by the build"
#endif
#ifndef QRX_USB_PRODUCT_ID
#error "QRX_USB_PRODUCT_ID must be set by the build"
#endif

namespace qrx {

using namespace usb;

namespace {
constexpr std::uint16_t kVendorId = QRX_USB_VENDOR_ID;
constexpr std::uint16_t kProductId = QRX_USB_PRODUCT_ID;
constexpr const char* kUsbErrorText = "An error has occurred while accessing the eval board.";
}  // namespace

UsbTransport::UsbTransport(BoardAccess& board, UsbDeviceProvider& provider)
    : board_(board), provider_(provider) {}

void UsbTransport::close() {
    // Once the device is dropped, a transfer made before the next openBoard reports "Unable to
    // open USB driver". Clearing the block state makes the next readSamples fetch a fresh block.
    device_.reset();
    open_ = false;
    blockLoaded_ = false;
    readPosition_ = 0;
}

// Every USB error is shown; the latch then keeps the rest of the command
// from reopening the board access by access, each with its own boxes and
// time-outs.
void UsbTransport::reportUsbError(std::string_view caption) {
    board_.console().messageBox(caption, kUsbErrorText, MessageIcon::Error);
    open_ = false;
    board_.latchBoardError();
}

// Turns a transfer status into true or false and shows a box for each failure. quietOpenFailure
// lets findBoard probe instances without one box per unopenable device. A time-out also aborts the
// pipe's pending transfer, and the caption tells whether that abort ended within kAbortGraceMs.
bool UsbTransport::finishTransfer(UsbDevice& device, UsbStatus status, int pipe,
                                  bool quietOpenFailure) {
    switch (status) {
        case UsbStatus::Ok:
            return true;
        case UsbStatus::OpenFailed:
            if (!quietOpenFailure) reportUsbError("Unable to open USB driver");
            return false;
        case UsbStatus::Failed:
            reportUsbError("Transfer failed (result = FALSE)");
            return false;
        case UsbStatus::TimedOut:
            break;
    }
    switch (device.abortPipe(pipe, kAbortGraceMs)) {
        case UsbAbortResult::OpenFailed:
            reportUsbError("send_abort_pipe: failed to open driver");
            break;
        case UsbAbortResult::Lingering:
            reportUsbError("Transfer timed out -- ABORTPIPE timed out");
            break;
        case UsbAbortResult::Done:
            reportUsbError("Transfer timed out");
            break;
    }
    return false;
}

bool UsbTransport::bulkWrite(int pipe, const std::uint8_t* bytes, std::size_t length) {
    if (!device_) {
        reportUsbError("Unable to open USB driver");
        return false;
    }
    return finishTransfer(*device_, device_->bulkWrite(pipe, bytes, length, kTimeoutMs), pipe,
                          false);
}

bool UsbTransport::bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity,
                            std::size_t& received, int timeoutMs) {
    received = 0;
    if (!device_) {
        reportUsbError("Unable to open USB driver");
        return false;
    }
    return finishTransfer(*device_, device_->bulkRead(pipe, buffer, capacity, received, timeoutMs),
                          pipe, false);
}

bool UsbTransport::sendCommand(const std::uint8_t* bytes, std::size_t length) {
    return bulkWrite(kPipeCommandOut, bytes, length);
}

bool UsbTransport::readDescriptor(UsbDevice& device, UsbDeviceDescriptor& descriptor) {
    // kPipeDataIn serves only as the pipe to abort if the descriptor read times out.
    return finishTransfer(device, device.readDeviceDescriptor(descriptor, kTimeoutMs), kPipeDataIn,
                          true);
}

bool UsbTransport::descriptorMatches(const UsbDeviceDescriptor& d, int boardNumber) const {
    // By the USB standard, bytes 8-9 and 10-11 are the little-endian vendor and product IDs, and
    // byte 12 is the low byte of the device release number. That byte is compared with the low
    // byte of boardNumber, so board 0x105 matches byte 12 = 0x05.
    const std::uint16_t vendor = static_cast<std::uint16_t>(d[8] | (d[9] << 8));
    const std::uint16_t product = static_cast<std::uint16_t>(d[10] | (d[11] << 8));
    return vendor == kVendorId && product == kProductId && d[12] == (boardNumber & 0xFF);
}

int UsbTransport::findBoard(int boardNumber) {
    // Instances 0 to 31 are tried in order, and the first match wins. A device that opens but does
    // not match is released at the end of its iteration. openProblem_ keeps the last non-empty
    // reason for a failed open, which lets openBoard tell "not accessible" apart from "not found".
    openProblem_.clear();
    for (int instance = 0; instance < UsbDeviceProvider::kMaxInstances; ++instance) {
        std::unique_ptr<UsbDevice> device = provider_.open(instance);
        if (!device) {
            if (std::string why = provider_.lastOpenProblem(); !why.empty()) openProblem_ = why;
            continue;
        }
        UsbDeviceDescriptor descriptor{};
        if (readDescriptor(*device, descriptor) && descriptorMatches(descriptor, boardNumber)) {
            device_ = std::move(device);
            return instance;
        }
    }
    return -1;
}

bool UsbTransport::resetPipe(int pipe) {
    if (!device_ || !device_->resetPipe(pipe)) {
        reportUsbError("RESETPIPE failed to open driver");
        return false;
    }
    return true;
}

bool UsbTransport::flushInPipe(int pipe) {
    if (!device_) {
        reportUsbError("Unable to open USB driver");
        return false;
    }
    std::array<std::uint8_t, kPacketSize> scratch{};
    // Stale data can only be a bounded amount; the bound keeps a board that
    // streams without end from holding the program here.
    for (int reads = 0; reads < 4096; ++reads) {
        std::size_t received = 0;
        const UsbStatus status =
            device_->bulkRead(pipe, scratch.data(), scratch.size(), received, kFlushWaitMs);
        if (status == UsbStatus::OpenFailed) {
            reportUsbError("Unable to open USB driver");
            return false;
        }
        // A packet arrived, so the loop keeps reading until the pipe goes quiet.
        if (status == UsbStatus::Ok) continue;
        if (status == UsbStatus::Failed) return true;  // nothing pending to flush
        // Not completed within the wait: the pipe is empty.
        switch (device_->abortPipe(pipe, kFlushWaitMs)) {
            case UsbAbortResult::Done:
                return true;
            case UsbAbortResult::OpenFailed:
                reportUsbError("send_abort_pipe: failed to open driver");
                return false;
            case UsbAbortResult::Lingering:
                reportUsbError("USB_flush_IN_pipe failed");
                return false;
        }
    }
    // All 4096 reads returned data, so the pipe never went quiet.
    reportUsbError("USB_flush_IN_pipe failed");
    return false;
}

bool UsbTransport::loopbackTest() {
    // Only the final reply decides the result; failed flushes, resets and sends have already shown
    // their own boxes. The test passes when exactly 0xAA 0x55 comes back on the data pipe after
    // the loopback mode command, and then the board is switched back to normal mode.
    flushInPipe(kPipeDataIn);
    flushInPipe(kPipeStatusIn);
    for (int pipe = 0; pipe < 4; ++pipe) resetPipe(pipe);
    const std::uint8_t loop[] = {kModeLoopback};
    sendCommand(loop, 1);
    const std::uint8_t pattern[] = {0xAA, 0x55};
    bulkWrite(kPipeBulkOut, pattern, 2);
    std::array<std::uint8_t, kPacketSize> reply{};
    std::size_t received = 0;
    const bool read = bulkRead(kPipeDataIn, reply.data(), reply.size(), received);
    if (read && received == 2 && reply[0] == 0xAA && reply[1] == 0x55) {
        const std::uint8_t normal[] = {kModeNormal};
        sendCommand(normal, 1);
        return true;
    }
    reportUsbError("USB_init: loopback test failed");
    return false;
}

bool UsbTransport::openBoard(int boardNumber) {
    close();
    const int instance = findBoard(boardNumber);
    // When an earlier error has already latched, this box is not shown, and the code falls through
    // to showBoardError.
    if (instance < 0 && !openProblem_.empty() && !board_.boardErrorLatch()) {
        // A board is there but out of reach: say why instead of "not found".
        board_.console().messageBox("USB interface board not accessible", openProblem_,
                                    MessageIcon::Error);
        board_.latchBoardError();
        return false;
    }
    if (instance < 0) {
        board_.showBoardError("USB interface board not found");
        return false;
    }
    // open_ is set only after the loopback test passes.
    instance_ = instance;
    if (!loopbackTest()) return false;
    open_ = true;
    return true;
}

bool UsbTransport::checkBoard(int boardNumber) {
    // Checks at most once per clock second: a second call within the same second returns true with
    // no transfer. A descriptor that no longer matches the board number leads to a full reopen.
    const std::int64_t second = board_.clock().microsOfDay() / 1000000;
    if (second == lastCheckSecond_) return true;
    lastCheckSecond_ = second;
    if (!device_) return false;
    UsbDeviceDescriptor descriptor{};
    if (!readDescriptor(*device_, descriptor)) return false;
    if (descriptorMatches(descriptor, boardNumber)) return true;
    return openBoard(boardNumber);
}

// A reply shorter or longer than the command's is a failed transfer too; shown
// like the others, or the command would end as if it had worked.
bool UsbTransport::replyLengthOk(std::size_t received, std::size_t expected, bool atLeast) {
    // With atLeast, a longer reply is accepted; otherwise the length must be exact, such as 1 for
    // a status reply.
    if (atLeast ? received >= expected : received == expected) return true;
    reportUsbError("Reply of wrong length");
    return false;
}

bool UsbTransport::readStatusReply(const char* caption) {
    std::array<std::uint8_t, kPacketSize> reply{};
    std::size_t received = 0;
    if (!bulkRead(kPipeStatusIn, reply.data(), reply.size(), received)) return false;
    if (!replyLengthOk(received, 1)) return false;
    if (reply[0] != 0) {
        board_.showBoardError(caption);
        return false;
    }
    return true;
}

int UsbTransport::writeBoardRegister(int reg, std::uint16_t value) {
    // The command is opcode, register, value high byte, value low byte, so 0x1234 goes out as 0x12
    // 0x34. The method returns 0 on success and 1 on any failure.
    const std::uint8_t command[] = {kWriteBoardRegister, static_cast<std::uint8_t>(reg),
                                    static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value)};
    if (!sendCommand(command, sizeof command)) return 1;
    return readStatusReply("Port write error") ? 0 : 1;
}

int UsbTransport::readBoardRegister(int reg, std::uint16_t& value) {
    const std::uint8_t command[] = {kReadBoardRegister, static_cast<std::uint8_t>(reg)};
    if (!sendCommand(command, sizeof command)) return 1;
    std::array<std::uint8_t, kPacketSize> reply{};
    std::size_t received = 0;
    if (!bulkRead(kPipeDataIn, reply.data(), reply.size(), received)) return 1;
    if (!replyLengthOk(received, 3)) return 1;
    if (reply[0] != 0) {
        board_.showBoardError("Port read error");
        return 1;
    }
    // The reply is a status byte followed by the value, high byte first, so 00 12 34 gives 0x1234.
    value = static_cast<std::uint16_t>(reply[1] * 256 + reply[2]);
    return 0;
}

int UsbTransport::writeChipRegisters(const std::uint16_t* addresses, const std::uint32_t* values,
                                     int count) {
    // Writes go out in commands of at most kMaxWriteEntries entries: opcode, count, then for each
    // entry a 2-byte address and a 4-byte value, both high byte first. The status pipe must
    // acknowledge each command before the next is sent. The first failure stops the rest, and
    // earlier chunks stay written.
    for (int first = 0; first < count; first += kMaxWriteEntries) {
        const int n = std::min(kMaxWriteEntries, count - first);
        std::vector<std::uint8_t> command{kWriteChipRegisters, static_cast<std::uint8_t>(n)};
        for (int i = first; i < first + n; ++i) {
            command.push_back(static_cast<std::uint8_t>(addresses[i] >> 8));
            command.push_back(static_cast<std::uint8_t>(addresses[i]));
            for (int shift = 24; shift >= 0; shift -= 8)
                command.push_back(static_cast<std::uint8_t>(values[i] >> shift));
        }
        if (!sendCommand(command.data(), command.size())) return 1;
        if (!readStatusReply("Port write error")) return 1;
    }
    return 0;
}

int UsbTransport::readChipRegisters(const std::uint16_t* addresses, std::uint32_t* values,
                                    int count) {
    // Reads use the same chunking with kMaxReadEntries. The reply is a status byte, then 4 bytes
    // per address, high byte first, in request order.
    for (int first = 0; first < count; first += kMaxReadEntries) {
        const int n = std::min(kMaxReadEntries, count - first);
        std::vector<std::uint8_t> command{kReadChipRegisters, static_cast<std::uint8_t>(n)};
        for (int i = first; i < first + n; ++i) {
            command.push_back(static_cast<std::uint8_t>(addresses[i] >> 8));
            command.push_back(static_cast<std::uint8_t>(addresses[i]));
        }
        if (!sendCommand(command.data(), command.size())) return 1;
        std::array<std::uint8_t, kPacketSize> reply{};
        std::size_t received = 0;
        if (!bulkRead(kPipeDataIn, reply.data(), reply.size(), received)) return 1;
        // Values missing from a short reply would read as zeros.
        if (!replyLengthOk(received, 1 + 4 * static_cast<std::size_t>(n), true)) return 1;
        if (reply[0] != 0) {
            board_.showBoardError("Port read error");
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* v = &reply[1 + 4 * i];
            values[first + i] = (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) |
                                (std::uint32_t{v[2]} << 8) | v[3];
        }
    }
    return 0;
}

// arm only rewinds, so the next call without arm fetches a new block. Every other call builds one
// sample into the slots, most significant byte first. For each sample byte and each enabled output
// bit, two block bytes are used: the first goes into slot[1] and the second into slot[0]. Output
// bit 0 lands in slots[3].
int UsbTransport::readSamples(int bytesPerSample, int outputMask, SampleSlots& slots, bool arm) {
    if (arm) {
        readPosition_ = 0;
        blockLoaded_ = false;
        return 0;
    }
    for (auto& slot : slots) slot = {0, 0};
    // A sample size outside 1 to 4 gives zeroed slots and returns 0.
    if (bytesPerSample < 1 || bytesPerSample > 4) return 0;
    const int enabled = std::popcount(static_cast<unsigned>(outputMask & 0xF));
    // Three enabled outputs use 255 words per sample byte, so the block splits into whole samples.
    // For example, 2 bytes per sample gives 510 words, 1020 bytes, and 85 samples of 12 bytes
    // each. One, two or four outputs use 256 words. With no output enabled, the previous
    // blockWords_ stays.
    if (enabled == 3) {
        blockWords_ = 255u * bytesPerSample;
    } else if (enabled != 0) {
        blockWords_ = 256u * bytesPerSample;
    }
    const std::size_t blockBytes = 2 * blockWords_;
    if (!blockLoaded_) {
        const std::uint8_t command[] = {kReadCaptureBlock,
                                        static_cast<std::uint8_t>(blockWords_ >> 8),
                                        static_cast<std::uint8_t>(blockWords_)};
        if (!sendCommand(command, sizeof command)) return 1;
        readPosition_ = 0;
        // The block arrives in packets of at most kPacketSize bytes. After it, the status byte on
        // the status pipe must be zero before the block is used.
        while (readPosition_ < blockBytes) {
            const std::size_t want = std::min(kPacketSize, blockBytes - readPosition_);
            std::size_t received = 0;
            if (!bulkRead(kPipeDataIn, block_.data() + readPosition_, want, received)) return 1;
            if (received == 0) {
                // An empty packet would otherwise repeat without end.
                reportUsbError("Error in SRAM transfer");
                return 1;
            }
            // min caps the count at what was asked, even if the device reports more.
            readPosition_ += std::min(received, want);
        }
        std::array<std::uint8_t, kPacketSize> status{};
        std::size_t received = 0;
        if (!bulkRead(kPipeStatusIn, status.data(), status.size(), received)) return 1;
        if (received < 1 || status[0] != 0) {
            reportUsbError("Error in SRAM transfer");
            return 1;
        }
        blockLoaded_ = true;
        readPosition_ = 0;
    }
    for (int k = 0; k < bytesPerSample; ++k) {
        const int shift = 24 - 8 * k;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(outputMask & (1 << bit))) continue;
            // A sample that would run past the end of the block marks the block as used up, so the
            // next call fetches a new one. The slots keep whatever was filled so far.
            if (readPosition_ + 2 > blockBytes) {
                blockLoaded_ = false;
                return 0;
            }
            auto& slot = slots[3 - bit];
            slot[1] |= std::uint32_t{block_[readPosition_]} << shift;
            slot[0] |= std::uint32_t{block_[readPosition_ + 1]} << shift;
            readPosition_ += 2;
        }
        // Landing exactly on the end of the block also forces a fetch on the next call.
        if (readPosition_ >= blockBytes) {
            blockLoaded_ = false;
            return 0;
        }
    }
    return 0;
}

}  // namespace qrx
