/*
 * Loads an FPGA bitstream file into the board over either the parallel port or USB. Both loaders
 * open the file with a size bound and search it with locateConfigurationData for the configuration
 * preamble. They resend that preamble, stream the bytes after it with a progress line, then
 * compare the count sent with the length in the preamble. The parallel form clocks each bit
 * through LptTransport and stops early when status bit 7 clears. The USB form sends 256-byte bulk
 * packets and checks the bit count the board returns. writeSyntheticBitstream builds a file in the
 * same format.
 */
#include "board/fpga_load.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/input_file.h"
#include "board/lpt_transport.h"
#include "board/progress_line.h"
#include "board/usb_transport.h"

namespace qrx {

namespace {

constexpr const char* kCaption = "FPGA Configuration Error";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Far above the bitstream of any FPGA such a board carries; a larger file is
// refused before it is read (it would be shifted into the FPGA byte by byte).
constexpr std::size_t kMaxBitstreamBytes = std::size_t{64} << 20;

void showCannotOpen(Console& console, const std::string& path, const InputFile& file) {
    char text[1400];
    std::snprintf(text, sizeof text, "Unable to open FPGA bitstream: %s\n", path.c_str());
    // The reason is added for every problem except a missing file, where the path alone is shown.
    if (file.problem() != InputFileProblem::Missing) {
        const std::string why = file.describeProblem();
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), "(%s)\n",
                      why.c_str());
    }
    console.messageBox(kCaption, text, MessageIcon::Error);
}

// A file without configuration data would otherwise be sent as nothing at
// all, with no word to the operator.
void showNoPreamble(Console& console, const std::string& path) {
    char text[1200];
    std::snprintf(text, sizeof text, "No FPGA configuration data found in %s\n", path.c_str());
    console.messageBox(kCaption, text, MessageIcon::Error);
}

long fileSize(std::FILE* f) {
    const long here = std::ftell(f);
    // A failed seek reports the size as 0.
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(f);
    // The read position is restored so the caller goes on right after the preamble.
    std::fseek(f, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

}  // namespace

std::optional<FpgaPreamble> locateConfigurationData(const std::function<int()>& nextByte) {
    for (;;) {
        int c;
        do {
            c = nextByte();
            // End of input while scanning for 0xFF means there is no preamble.
            if (c < 0) return std::nullopt;
        } while (c != 0xFF);
        // A 0xFF followed by a byte whose high four bits are 0010 starts the preamble; any other
        // following byte resumes the scan after it.
        const int b1 = nextByte();
        if (b1 < 0) return std::nullopt;
        if ((b1 & 0xF0) != 0x20) continue;  // b1 itself is not examined as 0xFF
        const int b2 = nextByte();
        const int b3 = nextByte();
        const int b4 = nextByte();
        if (b2 < 0 || b3 < 0 || b4 < 0) return std::nullopt;
        FpgaPreamble p;
        p.b1 = static_cast<std::uint8_t>(b1);
        p.b2 = static_cast<std::uint8_t>(b2);
        p.b3 = static_cast<std::uint8_t>(b3);
        p.b4 = static_cast<std::uint8_t>(b4);
        // The length is 24 bits: the low four bits of b1, all of b2 and b3, and the high four bits
        // of b4. For example, b1 = 0x20, b2 = 0x04, b3 = 0x00 and b4 = 0x00 give 4 << 12 = 16384
        // bits, which is 2048 bytes.
        p.lengthBits = (std::uint32_t(b1 & 0x0F) << 20) + (std::uint32_t(b2) << 12) +
                       (std::uint32_t(b3) << 4) + (std::uint32_t(b4) >> 4);
        return p;
    }
}

void lptLoadFpga(LptTransport& lpt, Console& console, Clock& clock, const std::string& path) {
    // The port is set up before the file is opened, so these writes and pauses happen even when
    // the file is missing.
    lpt.writePort(lpt::kExtendedControl, 0x20);
    lpt.writePort(lpt::kData, 0x08);
    lpt.writePort(lpt::kControl, 0x0C);
    clock.sleepMs(1);
    lpt.writePort(lpt::kControl, 0x09);
    clock.sleepMs(1);

    // Only a regular file: a device or FIFO would never end or never open.
    InputFile file = InputFile::open(path, kMaxBitstreamBytes);
    if (!file) {
        showCannotOpen(console, path, file);
        return;
    }
    std::FILE* f = file.stream();
    const auto preamble = locateConfigurationData([f] { return std::fgetc(f); });
    if (!preamble) {
        showNoPreamble(console, path);
        return;
    }
    // Progress here is measured in file positions against the whole file size.
    ProgressLine progress(console, "Loading FPGA", fileSize(f));
    // The search consumed the preamble, so it is shifted out first, starting with the 0xFF.
    for (std::uint8_t b :
         {std::uint8_t{0xFF}, preamble->b1, preamble->b2, preamble->b3, preamble->b4})
        lpt.shiftByte(b);
    long n = 5;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        lpt.shiftByte(static_cast<std::uint8_t>(c));
        ++n;
        // Progress is updated every 256 bytes, and the load stops early once status bit 7 reads
        // clear.
        if ((n & 0xFF) == 0) progress.update(std::ftell(f));
        if (!(lpt.readPort(lpt::kStatus) & 0x80)) break;
    }
    file.close();
    progress.finish();
    // n counts the bytes sent, including the five preamble bytes, and a difference of more than
    // one byte is reported. With 16384 bits, any n from 2047 to 2049 passes.
    if (std::labs(static_cast<long>(preamble->lengthBits / 8) - n) > 1) {
        console.messageBox(kCaption,
                           "Error in FPGA load -- check connection and parallel port settings",
                           MessageIcon::Error);
    }
    // Control 0x05 is written at the end whether or not the counts matched.
    lpt.writePort(lpt::kControl, 0x05);
}

int usbLoadFpga(UsbTransport& usb, Console& console, Clock& clock, const std::string& path) {
    const std::uint8_t configMode[] = {usb::kModeFpgaConfig};
    // A failed mode command or any failed transfer returns 1 at once.
    if (!usb.sendCommand(configMode, 1)) return 1;
    clock.sleepMs(100);

    // Only a regular file: a device or FIFO would never end or never open.
    InputFile file = InputFile::open(path, kMaxBitstreamBytes);
    if (!file) {
        showCannotOpen(console, path, file);
        return 1;
    }
    std::FILE* f = file.stream();
    const auto preamble = locateConfigurationData([f] { return std::fgetc(f); });
    if (!preamble) {
        showNoPreamble(console, path);
        return 1;
    }
    // Here progress is measured in bytes sent against the length in the preamble.
    ProgressLine progress(console, "Loading FPGA", preamble->lengthBits / 8);
    const std::uint8_t header[] = {0xFF, preamble->b1, preamble->b2, preamble->b3, preamble->b4};
    if (!usb.bulkWrite(usb::kPipeBulkOut, header, sizeof header)) return 1;
    std::uint32_t n = 5;
    // bitsSent starts at 40 for the five header bytes already sent.
    std::uint32_t bitsSent = 40;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(256);
    for (int c; (c = std::fgetc(f)) != EOF;) {
        buffer.push_back(static_cast<std::uint8_t>(c));
        bitsSent += 8;
        ++n;
        // Reading stops as soon as the preamble's length is reached, so bytes after it are never
        // sent. With 16384 bits that happens after 2043 data bytes, and the last packet holds 2043
        // - 7 * 256 = 251 bytes.
        const bool complete = bitsSent >= preamble->lengthBits;
        if (buffer.size() == 256 || complete) {
            if (!usb.bulkWrite(usb::kPipeBulkOut, buffer.data(), buffer.size())) return 1;
            buffer.clear();
            progress.update(n);
        }
        if (complete) break;
    }
    file.close();
    // A partial packet is left here only when the file ended before the length was reached.
    if (!buffer.empty() && !usb.bulkWrite(usb::kPipeBulkOut, buffer.data(), buffer.size()))
        return 1;
    progress.finish();

    std::array<std::uint8_t, usb::kPacketSize> reply{};
    std::size_t received = 0;
    if (!usb.bulkRead(usb::kPipeStatusIn, reply.data(), reply.size(), received)) return 1;
    // The reply begins with a big-endian 32-bit count of received bits, which should equal 8 times
    // the bytes sent, header included. A mismatch is reported but does not change the return
    // value, and normal mode is still restored.
    const std::uint32_t bitsReceived = (std::uint32_t{reply[0]} << 24) |
                                       (std::uint32_t{reply[1]} << 16) |
                                       (std::uint32_t{reply[2]} << 8) | reply[3];
    if (bitsReceived != 8 * n) usb.reportUsbError("Error in FPGA load -- FPGA Configuration Error");

    const std::uint8_t normalMode[] = {usb::kModeNormal};
    return usb.sendCommand(normalMode, 1) ? 0 : 1;
}

bool writeSyntheticBitstream(const std::string& path) {
    // Header text without 0xFF bytes, so the preamble below is the first one.
    std::vector<std::uint8_t> bytes;
    // sizeof counts the terminating zero byte, so the header text ends with 0x00.
    const char header[] = "qrx-eval synthetic bitstream for the simulated board";
    bytes.insert(bytes.end(), header, header + sizeof header);
    constexpr std::uint32_t kDataBytes = 2043;
    // The length counts the five preamble bytes too: 8 * 2048 = 16384 bits, which matches the byte
    // count both loaders compare.
    const std::uint32_t lengthBits = 8 * (5 + kDataBytes);
    bytes.push_back(0xFF);
    // The length is encoded the reverse way locateConfigurationData decodes it; for 16384 bits the
    // bytes are 0x20, 0x04, 0x00, 0x00.
    bytes.push_back(static_cast<std::uint8_t>(0x20 | ((lengthBits >> 20) & 0x0F)));
    bytes.push_back(static_cast<std::uint8_t>(lengthBits >> 12));
    bytes.push_back(static_cast<std::uint8_t>(lengthBits >> 4));
    bytes.push_back(static_cast<std::uint8_t>((lengthBits & 0x0F) << 4));
    std::uint32_t state = 0x1D872B41u;
    for (std::uint32_t i = 0; i < kDataBytes; ++i) {
        // A fixed seed makes the data bytes the same on every run, and only the top byte of each
        // generator state is kept.
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<std::uint8_t>(state >> 24));
    }

    // The data goes to a side file that is renamed over the target, so an existing bitstream is
    // replaced only by a complete one.
    const std::string temp = path + ".tmp";
    {
        File out(std::fopen(temp.c_str(), "wb"));
        if (!out) return false;
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) {
            // The stream is closed before the side file is removed.
            out.reset();
            std::remove(temp.c_str());
            return false;
        }
        if (std::fflush(out.get()) != 0) {
            out.reset();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace qrx
