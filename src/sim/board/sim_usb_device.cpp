/*
 * Plays the USB interface board. Pipe 3 takes firmware commands and pipe 1 takes bulk data, either
 * echoed in loopback mode or fed to the FPGA bit by bit in configuration mode. Pipes 0 and 2 hand
 * back queued reply packets. Commands act on the SimBoard at once and queue their answers.
 * bulkRead serves the queues in order, splitting a packet across reads when the buffer is short,
 * and each transfer charges simulated time to the clock. Every SimUsbDevice handle shares one
 * SimUsbBoard, and with it the queues and the mode.
 */
#include "sim/board/sim_usb_device.h"

#include <algorithm>

#ifndef QRX_USB_VENDOR_ID
#error "QRX_USB_VENDOR_ID must be set by the build"
#endif

namespace qrx::sim {

namespace {
constexpr std::uint16_t kVendorId = QRX_USB_VENDOR_ID;
constexpr std::uint16_t kProductId = QRX_USB_PRODUCT_ID;
constexpr std::size_t kPacket = 64;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusFailed = 1;
constexpr std::uint8_t kStatusBadCommand = 2;

// A full-speed bulk transfer: the host schedules it in the next 1 ms frame,
// and the wire carries about a byte per microsecond.
std::int64_t transferNanos(std::size_t bytes) {
    // For example 64 bytes cost 1,000,000 + 64,000 = 1,064,000 ns.
    return 1'000'000 + static_cast<std::int64_t>(bytes) * 1000;
}
}  // namespace

UsbStatus SimUsbBoard::readDeviceDescriptor(UsbDeviceDescriptor& d) {
    if (unplugged_) return UsbStatus::OpenFailed;
    ++traffic_.descriptorReads;
    // The vendor and product ids go in low byte first, and the board number fills the low byte of
    // bcdDevice.
    d = {18,
         1,
         0x00,
         0x02,
         0xFF,
         0xFF,
         0xFF,
         64,
         static_cast<std::uint8_t>(kVendorId),
         static_cast<std::uint8_t>(kVendorId >> 8),
         static_cast<std::uint8_t>(kProductId),
         static_cast<std::uint8_t>(kProductId >> 8),
         static_cast<std::uint8_t>(boardNumber_),
         0x00,
         0,
         0,
         0,
         1};
    return UsbStatus::Ok;
}

// Masking with 3 keeps any pipe number inside the four queues.
void SimUsbBoard::queueStale(int pipe, std::vector<std::uint8_t> packet) {
    in_[pipe & 3].push_back(std::move(packet));
}

std::uint8_t SimUsbBoard::replyStatus() const {
    if (faults_.statusError || !board_.fpgaConfigured()) return kStatusFailed;
    return kStatusOk;
}

void SimUsbBoard::pushData(const std::vector<std::uint8_t>& bytes) {
    // Splits the data into 64-byte packets on pipe 0; for example 130 bytes become packets of 64,
    // 64 and 2.
    for (std::size_t at = 0; at < bytes.size(); at += kPacket) {
        const std::size_t end = std::min(bytes.size(), at + kPacket);
        in_[0].emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(end));
    }
}

void SimUsbBoard::command(const std::uint8_t* data, std::size_t length) {
    // An empty command is dropped without a reply.
    if (length == 0) return;
    const std::uint8_t opcode = data[0];
    // An unconfigured FPGA still gets replies, but with zero data and, through replyStatus, a
    // failed status.
    const bool answers = board_.fpgaConfigured();
    switch (opcode) {
        case 0x00:
            // The load is finished only when configuration mode was active; otherwise 0x00 just
            // returns to normal mode.
            if (mode_ == Mode::FpgaConfig) board_.finishFpgaLoad();
            mode_ = Mode::Normal;
            break;
        case 0x01:
            mode_ = Mode::FpgaConfig;
            board_.beginFpgaLoad();
            break;
        case 0x03:
            mode_ = Mode::Loopback;
            break;
        case 0x04: {
            // Read register: opcode and register number. The reply on pipe 0 is status, high byte,
            // low byte; a bad length gets status 2 padded to the same three bytes.
            if (length != 2) {
                in_[0].push_back({kStatusBadCommand, 0, 0});
                break;
            }
            const std::uint16_t value = answers ? board_.readRegister(data[1]) : 0;
            in_[0].push_back({replyStatus(), static_cast<std::uint8_t>(value >> 8),
                              static_cast<std::uint8_t>(value)});
            break;
        }
        case 0x05:
            // Write register: opcode, register, high byte, low byte, acknowledged by one status
            // byte on pipe 2.
            if (length != 4) {
                in_[2].push_back({kStatusBadCommand});
                break;
            }
            if (answers)
                board_.writeRegister(data[1], static_cast<std::uint16_t>((data[2] << 8) | data[3]));
            in_[2].push_back({replyStatus()});
            break;
        case 0x06: {
            // Chip writes: a count from 1 to 10, then six bytes each (address, then value, most
            // significant byte first); n = 2 needs exactly 14 bytes.
            const std::size_t n = length >= 2 ? data[1] : 0;
            if (n < 1 || n > 10 || length != 2 + 6 * n) {
                in_[2].push_back({kStatusBadCommand});
                break;
            }
            for (std::size_t i = 0; i < n && answers; ++i) {
                const std::uint8_t* e = data + 2 + 6 * i;
                board_.writeChip(static_cast<std::uint16_t>((e[0] << 8) | e[1]),
                                 (std::uint32_t{e[2]} << 24) | (std::uint32_t{e[3]} << 16) |
                                     (std::uint32_t{e[4]} << 8) | e[5]);
            }
            in_[2].push_back({replyStatus()});
            break;
        }
        case 0x07: {
            if (length != 3) {
                in_[2].push_back({kStatusBadCommand});
                break;
            }
            // The word count is big-endian. The resize pads with zeros when fewer words come back
            // or the board does not answer, so the data always equals 2 * words bytes; 100 words
            // become pipe-0 packets of 64, 64, 64 and 8 bytes, then the status on pipe 2.
            const unsigned words = (data[1] << 8) | data[2];
            std::vector<std::uint8_t> bytes;
            bytes.reserve(2 * words);
            if (answers) {
                for (std::uint16_t w : board_.readCaptureBlock(words)) {
                    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
                    bytes.push_back(static_cast<std::uint8_t>(w));
                }
            }
            bytes.resize(2 * words, 0);
            pushData(bytes);
            in_[2].push_back({replyStatus()});
            break;
        }
        case 0x08: {
            // Chip reads: a count from 1 to 15 addresses of two bytes. The reply is one packet of
            // a status byte plus four bytes per value, most significant byte first; 15 values make
            // 61 bytes.
            const std::size_t n = length >= 2 ? data[1] : 0;
            if (n < 1 || n > 15 || length != 2 + 2 * n) {
                in_[0].push_back({kStatusBadCommand});
                break;
            }
            std::vector<std::uint8_t> reply{replyStatus()};
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* e = data + 2 + 2 * i;
                const std::uint32_t v =
                    answers ? board_.readChip(static_cast<std::uint16_t>((e[0] << 8) | e[1])) : 0;
                for (int shift = 24; shift >= 0; shift -= 8)
                    reply.push_back(static_cast<std::uint8_t>(v >> shift));
            }
            in_[0].push_back(std::move(reply));
            break;
        }
        default:
            break;  // unknown opcodes are ignored by the firmware
    }
}

UsbStatus SimUsbBoard::bulkWrite(int pipe, const std::uint8_t* data, std::size_t length, int) {
    if (unplugged_) return UsbStatus::OpenFailed;
    // Time is charged before the pipe is checked, so even a rejected write costs a transfer.
    clock_.accessTook(transferNanos(length));
    if (pipe == 3) {
        traffic_.commands.emplace_back(data, data + length);
        command(data, length);
        return UsbStatus::Ok;
    }
    // Only pipes 1 and 3 accept writes.
    if (pipe != 1) return UsbStatus::Failed;
    traffic_.bulkOut.emplace_back(data, data + length);
    if (mode_ == Mode::Loopback) {
        std::vector<std::uint8_t> echo(data, data + length);
        // The fault flips the low two bits of the second byte.
        if (faults_.badLoopback && echo.size() >= 2) echo[1] ^= 0x03;
        in_[0].push_back(std::move(echo));
    } else if (mode_ == Mode::FpgaConfig) {
        // Each byte goes to the FPGA most significant bit first, and a bit-count reply becomes
        // due.
        countReplyDue_ = true;
        for (std::size_t i = 0; i < length; ++i)
            for (int bit = 7; bit >= 0; --bit) board_.fpgaConfigBit((data[i] >> bit) & 1);
    }
    return UsbStatus::Ok;
}

UsbStatus SimUsbBoard::bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity,
                                std::size_t& received, int timeoutMs) {
    received = 0;
    if (unplugged_) return UsbStatus::OpenFailed;
    if (pipe != 0 && pipe != 2) return UsbStatus::Failed;
    auto& queue = in_[pipe];
    // The bit-count reply is made on the first pipe-2 read that finds the queue empty after
    // configuration data, as four bytes, most significant first.
    if (pipe == 2 && mode_ == Mode::FpgaConfig && countReplyDue_ && queue.empty()) {
        countReplyDue_ = false;
        std::uint32_t bits = board_.fpgaBitsReceived();
        if (faults_.wrongFpgaBitCount) bits -= 8;
        queue.push_back({static_cast<std::uint8_t>(bits >> 24),
                         static_cast<std::uint8_t>(bits >> 16),
                         static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)});
    }
    // The usb-timeout fault blocks even queued packets, which stay queued for later reads.
    if (queue.empty() || faults_.usbTimeout) {
        // Nothing arrives: the request waits out its time-out.
        clock_.sleepMs(timeoutMs);
        return UsbStatus::TimedOut;
    }
    std::vector<std::uint8_t>& packet = queue.front();
    const std::size_t n = std::min(capacity, packet.size());
    clock_.accessTook(transferNanos(n));
    std::copy_n(packet.begin(), n, buffer);
    received = n;
    // A short buffer leaves the rest of the packet at the front; a 3-byte packet read with
    // capacity 2 gives 2 bytes now and 1 on the next read.
    if (n == packet.size()) {
        queue.pop_front();
    } else {
        packet.erase(packet.begin(), packet.begin() + static_cast<long>(n));
    }
    return UsbStatus::Ok;
}

// Aborts are only counted; the queued packets stay.
UsbAbortResult SimUsbBoard::abortPipe(int) {
    if (unplugged_) return UsbAbortResult::OpenFailed;
    ++traffic_.aborts;
    return UsbAbortResult::Done;
}

std::unique_ptr<UsbDevice> SimUsbDeviceProvider::open(int instance) {
    // Only instance 0 exists; each open makes a new handle over the same shared board.
    if (faults_.noBoard || instance != 0) return nullptr;
    return std::make_unique<SimUsbDevice>(usbBoard_);
}

}  // namespace qrx::sim
