/*
 * Builds the register value file text of the chip's state, one address-and-value line per word.
 * writeChipDump writes that text whole to a temporary file, renames it over the target, and
 * removes the temporary on any failure.
 */
#include "sim/chip/chip_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/chip/chip_model.h"

namespace qrx::sim {

namespace {

void line(std::string& out, unsigned address, std::uint32_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04X  %08X \n", address & 0xFFFFu,
                  static_cast<unsigned>(value));
    out += buf;
}

}  // namespace

std::string chipDumpText(const Chip& chip) {
    std::string out;
    for (unsigned i = 0; i < 10; ++i) line(out, 0xF800 + i, chip.chipWide(i));
    for (unsigned i = 0; i < 32; ++i) line(out, 0xF820 + i, chip.monitorTableEntry(i));
    // Register 0x1C, which only the QRV type stores, is listed only for that type.
    unsigned lastReg = chip.isQrv() ? 0x1C : 0x1B;
    for (unsigned c = 0; c < 4; ++c) {
        const ChannelMemory& m = chip.channel(c);
        unsigned base = c << 12;
        for (unsigned r = 0; r <= lastReg; ++r) line(out, base + r, m.reg[r]);
        for (unsigned j = 0; j < m.instruction.size(); ++j)
            line(out, base + 0x100 + j, m.instruction[j]);
        for (unsigned i = 0; i < m.pointer.size(); ++i)
            line(out, base + 0x180 + 4 * i, m.pointer[i]);
        // Only addresses 64-255 are coefficient RAM; the ROM part is not dumped.
        for (unsigned a = 64; a < 256; ++a) line(out, base + 0x400 + a, m.coefficientRam[a]);
    }
    return out;
}

bool writeChipDump(const Chip& chip, const std::string& path, std::string& error) {
    std::string text = chipDumpText(chip);
    std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The result of fclose is checked as well, since buffered data that fails to reach the file
    // may only show as an error when it is flushed on close.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace qrx::sim
