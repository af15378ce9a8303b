/*
 * Sends a saved set's register values to the chip on the board, or writes the same sequence as
 * lines of a batch file. Both paths read the common .rtp into the register image, then emit the
 * nine first common writes and the 32-entry table. For each of four channels they read its .rN
 * file and emit register 10 with bit 31 set, the instruction words, the coefficients, registers 0
 * to 25 and, in some cases, register 28. Both end with a write of 0 to 0xF809. Writes gathers
 * address and value pairs so one batch can go to writeChipRegisters in a single call or become
 * text.
 */
#include "board/program_board.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/atomic_file.h"
#include "board/progress_line.h"
#include "board/register_value_files.h"
#include "config/common_config.h"

namespace qrx {

namespace {

// This is the nominal total for the progress line: 9 + 32 + 4 * (1 + 128 + 192 + 26) + 1 = 1430.
// It assumes 128 instructions and 192 coefficients per channel, not the counts actually read.
constexpr int kTotalWrites = 9 + 32 + 4 * (1 + 128 + 192 + 26) + 1;

std::string fileName(const std::string& base, const char* extension) {
    return base + extension;
}
std::string channelName(const std::string& base, int n) {
    return base + ".r" + std::to_string(n);
}

void cannotOpen(Console& console, const std::string& path, const char* second,
                const std::string& why) {
    console.print("COULD NOT OPEN FILE %s \n", path.c_str());
    if (!why.empty()) console.print("    %s \n", why.c_str());
    console.print("%s", second);
    // The caller goes on only after a key press.
    console.readKey();
}

// The chip writes of the whole sequence for one source of values, in order.
struct Writes {
    std::vector<std::uint16_t> addresses;
    std::vector<std::uint32_t> values;
    void add(std::uint16_t a, std::uint32_t v) {
        addresses.push_back(a);
        values.push_back(v);
    }
    void clear() {
        addresses.clear();
        values.clear();
    }
    int size() const { return static_cast<int>(addresses.size()); }
};

std::uint16_t channelAddress(int n, int offset) {
    // Each channel has a 0x1000-wide block; channel 2, offset 10 is 0x200A.
    return static_cast<std::uint16_t>(n * 0x1000 + offset);
}

void commonWrites(const RegisterImage& image, Writes& first, Writes& table) {
    // Image slots 128 to 136 go to 0xF800 through 0xF808, and slots 138 to 169 go to 0xF820
    // through 0xF83F; slot 137 is not sent here.
    for (int i = 0; i < 9; ++i) first.add(static_cast<std::uint16_t>(0xF800 + i), image[128 + i]);
    for (int i = 0; i < 32; ++i) table.add(static_cast<std::uint16_t>(0xF820 + i), image[138 + i]);
}

void registerWrites(const RegisterImage& image, int n, Writes& out) {
    // Channel n's registers 0 to 25 come from image slots 32n to 32n + 25; channel 1, register 3
    // is slot 35 at 0x1003.
    for (int k = 0; k < 26; ++k) out.add(channelAddress(n, k), image[32 * n + k]);
}

}  // namespace

int programBoardFromFiles(Console& console, BoardAccess& board, std::int16_t port,
                          std::int16_t select, const std::string& basePath,
                          RegisterImage& registerImage, const CommonConfig& common) {
    constexpr const char* kNotLoaded = "REGISTERS NOT LOADED.    PRESS A KEY \n";
    const std::string common_path = fileName(basePath, ".rtp");
    std::string why;  // of a register value file that is there but not read
    // A failed .rtp read stops the run before any board write.
    if (!readCommonRegisterFile(common_path, registerImage, &why)) {
        cannotOpen(console, common_path, kNotLoaded, why);
        return 1;
    }
    ProgressLine progress(console, "Programming the board", kTotalWrites);
    // A write can fail without a message box (a reply of the wrong length);
    // the command must not report success then.
    int failed = 0;
    int done = 0;
    Writes first, table;
    commonWrites(registerImage, first, table);
    // Results are OR-ed together, so any failing batch makes the final status 1 while the later
    // batches are still written.
    failed |=
        board.writeChipRegisters(port, first.addresses.data(), first.values.data(), first.size());
    failed |=
        board.writeChipRegisters(port, table.addresses.data(), table.values.data(), table.size());
    done += first.size() + table.size();
    progress.update(done);

    for (int n = 0; n < 4; ++n) {
        const std::string path = channelName(basePath, n);
        const auto contents = readChannelRegisterFile(path, n, registerImage, &why);
        // A missing channel file ends the run at once, after the earlier channels were already
        // programmed.
        if (!contents) {
            progress.finish();
            cannotOpen(console, path, kNotLoaded, why);
            return 1;
        }
        // Register 10 is written with bit 31 set before the channel's instruction and coefficient
        // memory.
        failed |= board.writeChipRegister(port, select, channelAddress(n, 10),
                                          registerImage[32 * n + 10] | 0x80000000u);
        Writes memory;
        for (std::size_t j = 0; j < contents->instructions.size(); ++j) {
            const ChipWord& w = contents->instructions[j];
            // Line 29 carries no usable address when it is an instruction:
            // the first instruction word always lives at offset 0x100.
            const bool firstFromLine29 = j == 0 && contents->firstInstructionIsLine29;
            memory.add(firstFromLine29 ? channelAddress(n, 0x100) : w.address, w.value);
        }
        failed |= board.writeChipRegisters(port, memory.addresses.data(), memory.values.data(),
                                           memory.size());
        memory.clear();
        for (const ChipWord& w : contents->coefficients) memory.add(w.address, w.value);
        failed |= board.writeChipRegisters(port, memory.addresses.data(), memory.values.data(),
                                           memory.size());
        Writes registers;
        registerWrites(registerImage, n, registers);
        failed |= board.writeChipRegisters(port, registers.addresses.data(),
                                           registers.values.data(), registers.size());
        // Register 28 reaches the board only when the file had it and the target device is 1.
        if (contents->hasRegister28 && common.targetDevice == 1) {
            const std::uint16_t address = channelAddress(n, 28);
            const std::uint32_t value = registerImage[32 * n + 28];
            failed |= board.writeChipRegisters(port, &address, &value, 1);
        }
        // Progress advances by the nominal per-channel count, whatever the file held.
        done += 1 + 128 + 192 + 26;
        progress.update(done);
    }
    // A 1 ms pause comes before the final write of 0 to 0xF809.
    board.clock().sleepMs(1);
    failed |= board.writeChipRegister(port, select, 0xF809, 0);
    return failed ? 1 : 0;
}

void programBoard(Console& console, BoardAccess& board, std::int16_t port, std::int16_t select,
                  const std::string& basePath, RegisterImage& registerImage,
                  const CommonConfig& common) {
    // The menu form ignores the status.
    programBoardFromFiles(console, board, port, select, basePath, registerImage, common);
}

int writeBatchFileFromFiles(Console& console, Clock& clock, std::int16_t port, std::int16_t select,
                            const std::string& basePath, RegisterImage& registerImage) {
    constexpr const char* kPressKey = "    PRESS A KEY \n";
    const std::string batPath = fileName(basePath, ".bat");
    {
        // Only a regular file is replaced: opening a FIFO would wait for a
        // reader for ever.
        std::error_code ec;
        const auto kind = std::filesystem::status(batPath, ec).type();
        const bool usable = kind == std::filesystem::file_type::not_found ||
                            kind == std::filesystem::file_type::regular;
        // Append mode tests that the file can be written without truncating it; save later
        // replaces the contents.
        std::FILE* probe = usable ? std::fopen(batPath.c_str(), "a") : nullptr;
        if (!probe) {
            cannotOpen(console, batPath, kPressKey, {});
            return 1;
        }
        std::fclose(probe);
    }
    std::string text;
    const auto line = [&](std::uint16_t address, std::uint32_t value) {
        char buffer[80];
        // Each line holds the port in hex, the select, a 16-bit address and a 32-bit value. Port
        // 0x378, select 0, address 0x200A and value 0x80000001 give "wr743 0x378 0 0x200A
        // 0x80000001". A negative port is widened as a signed value, so -1 prints as 0xFFFFFFFF.
        std::snprintf(buffer, sizeof buffer, "wr743 0x%X %i 0x%04X 0x%08X\n",
                      static_cast<std::uint32_t>(static_cast<std::int32_t>(port)), select & 0xFF,
                      address, value);
        text += buffer;
    };
    // Whatever was gathered is saved, also when a file is missing.
    const auto save = [&] {
        if (replaceFileAtomically(batPath, text)) return true;
        console.print("COULD NOT OPEN FILE %s \n", batPath.c_str());
        console.print("%s", kPressKey);
        console.readKey();
        return false;
    };

    const std::string commonPath = fileName(basePath, ".rtp");
    std::string why;
    if (!readCommonRegisterFile(commonPath, registerImage, &why)) {
        // Nothing has been gathered yet at this point, so an empty text is saved.
        save();
        cannotOpen(console, commonPath, kPressKey, why);
        return 1;
    }
    Writes first, table;
    commonWrites(registerImage, first, table);
    for (int i = 0; i < first.size(); ++i) line(first.addresses[i], first.values[i]);
    for (int i = 0; i < table.size(); ++i) line(table.addresses[i], table.values[i]);

    for (int n = 0; n < 4; ++n) {
        const std::string path = channelName(basePath, n);
        const auto contents = readChannelRegisterFile(path, n, registerImage, &why);
        if (!contents) {
            save();
            cannotOpen(console, path, kPressKey, why);
            return 1;
        }
        line(channelAddress(n, 10), registerImage[32 * n + 10] | 0x80000000u);
        // Here every instruction keeps the address read from the file, including the first.
        for (const ChipWord& w : contents->instructions) line(w.address, w.value);
        for (const ChipWord& w : contents->coefficients) line(w.address, w.value);
        Writes registers;
        registerWrites(registerImage, n, registers);
        for (int i = 0; i < registers.size(); ++i)
            line(registers.addresses[i], registers.values[i]);
        // In the batch file, register 28 is written whenever the file has it, whatever the target
        // device.
        if (contents->hasRegister28) line(channelAddress(n, 28), registerImage[32 * n + 28]);
    }
    // The pause happens here too, although nothing is sent to the board.
    clock.sleepMs(1);
    line(0xF809, 0);
    return save() ? 0 : 1;
}

void writeBatchFile(Console& console, Clock& clock, std::int16_t port, std::int16_t select,
                    const std::string& basePath, RegisterImage& registerImage) {
    // The status is dropped; every failing path has already printed its message on the console.
    writeBatchFileFromFiles(console, clock, port, select, basePath, registerImage);
}

}  // namespace qrx
