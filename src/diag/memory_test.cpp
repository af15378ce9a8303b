/*
 * Tests every on-chip memory of the four channels: it holds the engines, zeroes the instruction,
 * pointer and coefficient RAM through the broadcast page, then walks a single one through the
 * words and reads them back in blocks. MemoryTest carries one passed_ flag across all parts. After
 * any failure, every later okay line is suppressed, but the later parts still run and print their
 * own errors. The order in run() matters: each RAM walk first expects the zeros that clearRams
 * left. The data memory can only be reached while the chip mode register holds the data access
 * bit.
 */
#include "diag/memory_test.h"

#include <vector>

#include "diag/rom_reference.h"

namespace qrx {
namespace {

// Channel n's registers start at n * 0x1000, so channel 2 starts at 0x2000; the 0xF000 page writes
// all four channels at once.
constexpr int kChannels = 4;
constexpr std::uint16_t kChannelStride = 0x1000;
constexpr std::uint16_t kBroadcast = 0xF000;

constexpr std::uint16_t kInstructionStart = 0x100;
constexpr int kInstructionWords = 128;
constexpr std::uint16_t kPointerStart = 0x180;
constexpr int kPointerWords = 32;
constexpr std::uint16_t kInstructionWord1 = 0x101;
constexpr std::uint16_t kCoefficientRamStart = 0x440;
constexpr int kCoefficientRamWords = 192;
constexpr std::uint16_t kCoefficientSpace = 0x400;
// Each channel has two data banks of 768 words: 0x000 to 0x2FF and 0x400 to 0x6FF.
constexpr std::uint16_t kDataBankStart[2] = {0x000, 0x400};
constexpr int kDataBankWords = 768;
constexpr int kDataWordBits = 24;

// Register 10 of every channel: engine hold, so the engines leave the memories
// alone while they are walked.
constexpr std::uint16_t kAllEngineControl = 0xF00A;
constexpr std::uint32_t kEngineHold = 0x9F0C0000;
constexpr std::uint16_t kChipModeRegister = 0xF800;
constexpr std::uint32_t kDataMemoryAccess = 0x8000;

// Pointer words: bits 30..13 are plain storage, bits 12..0 follow word 1 of
// their instruction.
constexpr std::uint32_t kPointerStorageMask = 0x7FFFE000;
constexpr std::uint32_t kPointerLinkMask = 0x1FFF;
constexpr std::uint32_t kAllBits = 0xFFFFFFFF;

constexpr char kNotZero[] = "Error:  ch=%i addr=0x%4X  Did not initialize to zero\n";
constexpr char kRwError[] = "R/W error: ch=%i addr=0x%4X  0x%lX written, 0x%lX read\n";
constexpr char kRomError[] = "R/W error: ch=%i addr=0x%4X  0x%lX read vs 0x%lX \n";
constexpr char kInstructionOkay[] = "\n  Instruction RAMs okay\n";
constexpr char kCoefficientOkay[] = "\n  Coefficient RAMs okay\n";
constexpr char kPointerOkay[] = "\n  Pointer RAMs Okay\n";
constexpr char kDataOkay[] = "\n  Channel %d data RAM Okay\n";
constexpr char kRomOkay[] = "\n  Coefficient ROMs okay\n";

// Builds count addresses from first, step apart; with step 4, the 32 pointer words run 0x180,
// 0x184, up to 0x1FC.
std::vector<std::uint16_t> addressRange(std::uint16_t first, int count, int step = 1) {
    std::vector<std::uint16_t> addresses(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) addresses[i] = static_cast<std::uint16_t>(first + i * step);
    return addresses;
}

std::uint16_t channelBase(int channel) {
    return static_cast<std::uint16_t>(channel * kChannelStride);
}

class MemoryTest {
  public:
    explicit MemoryTest(DiagTarget& target) : target_(target), console_(target.console) {}

    void run() {
        target_.writeChip(kAllEngineControl, kEngineHold);
        console_.clearScreen();
        console_.print("Testing...");
        // Zeroing comes first because every expectZero below reads per-channel addresses and would
        // report leftovers from earlier use as faults.
        clearRams();

        for (int ch = 0; ch < kChannels; ++ch)
            walkWholeWords(ch, kInstructionStart, kInstructionWords, 0x1, 32);
        printIfPassed(kInstructionOkay);

        for (int ch = 0; ch < kChannels; ++ch)
            walkWholeWords(ch, kCoefficientRamStart, kCoefficientRamWords, 0x100, 24);
        printIfPassed(kCoefficientOkay);

        for (int ch = 0; ch < kChannels; ++ch) testPointers(ch);
        printIfPassed(kPointerOkay);

        if (target_.isQrv()) testDataMemory();

        for (int ch = 0; ch < kChannels; ++ch) testRom(ch);
        printIfPassed(kRomOkay);

        console_.print("Press a key");
        takeKey(console_);
    }

  private:
    void printIfPassed(const char* line) {
        if (passed_) console_.print("%s", line);
    }

    // The count comes from the address vector, so values must be at least as long as addresses.
    void writeAll(const std::vector<std::uint16_t>& addresses,
                  const std::vector<std::uint32_t>& values) {
        target_.board.writeChipRegisters(target_.port, addresses.data(), values.data(),
                                         static_cast<int>(addresses.size()));
    }

    // A failed read leaves zeros, and the test goes on with them.
    std::vector<std::uint32_t> readAll(const std::vector<std::uint16_t>& addresses) {
        std::vector<std::uint32_t> values(addresses.size(), 0);
        target_.board.readChipRegisters(target_.port, addresses.data(), values.data(),
                                        static_cast<int>(addresses.size()));
        return values;
    }

    void clearRams() {
        std::vector<std::uint16_t> addresses =
            addressRange(kBroadcast + kInstructionStart, kInstructionWords);
        for (auto a : addressRange(kBroadcast + kPointerStart, kPointerWords, 4))
            addresses.push_back(a);
        for (auto a : addressRange(kBroadcast + kCoefficientRamStart, kCoefficientRamWords))
            addresses.push_back(a);
        writeAll(addresses, std::vector<std::uint32_t>(addresses.size(), 0));
    }

    // Only the bits inside mask must be zero; the pointer test passes the storage mask, so the
    // link bits are not checked here.
    void expectZero(int channel, const std::vector<std::uint16_t>& addresses, std::uint32_t mask) {
        const auto values = readAll(addresses);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if ((values[i] & mask) != 0) {
                console_.print(kNotZero, channel, static_cast<unsigned>(addresses[i]));
                passed_ = false;
            }
        }
    }

    // Writes expected[i] to writeTo[i], reads readFrom[i] back and compares
    // its masked value.
    void writeAndCompare(int channel, const std::vector<std::uint16_t>& writeTo,
                         const std::vector<std::uint16_t>& readFrom,
                         const std::vector<std::uint32_t>& expected, std::uint32_t mask) {
        // The whole block is written before any word is read back.
        writeAll(writeTo, expected);
        const auto values = readAll(readFrom);
        for (std::size_t i = 0; i < readFrom.size(); ++i) {
            // The mask applies only to the read value, and expected is compared as written, so
            // every pattern must lie inside the mask.
            const std::uint32_t read = values[i] & mask;
            if (read != expected[i]) {
                console_.print(kRwError, channel, static_cast<unsigned>(readFrom[i]),
                               static_cast<unsigned long>(expected[i]),
                               static_cast<unsigned long>(read));
                passed_ = false;
            }
        }
    }

    void walkWholeWords(int channel, std::uint16_t offset, int words, std::uint32_t firstBit,
                        int steps) {
        const auto addresses = addressRange(channelBase(channel) + offset, words);
        expectZero(channel, addresses, kAllBits);
        // Each step writes firstBit << k to all words, so every word sees each bit set on its own
        // exactly once.
        for (int k = 0; k < steps; ++k) {
            const std::vector<std::uint32_t> pattern(addresses.size(), firstBit << k);
            writeAndCompare(channel, addresses, addresses, pattern, kAllBits);
        }
    }

    // Pointer words sit at every fourth address from 0x180 and pair with instruction words 0x101,
    // 0x105 and so on; the first walk covers storage bits 13 to 30, which is 0x2000 shifted 0 to
    // 17 times.
    void testPointers(int channel) {
        const std::uint16_t base = channelBase(channel);
        const auto pointers = addressRange(base + kPointerStart, kPointerWords, 4);
        const auto word1s = addressRange(base + kInstructionWord1, kPointerWords, 4);
        expectZero(channel, pointers, kPointerStorageMask);
        for (int k = 0; k < 18; ++k) {
            const std::vector<std::uint32_t> pattern(pointers.size(), std::uint32_t{0x2000} << k);
            writeAndCompare(channel, pointers, pointers, pattern, kPointerStorageMask);
        }
        // The link walk writes 1 << k into instruction word 1 and expects it in bits 12 to 0 of
        // the paired pointer word: pointer 0x184 follows word 0x105.
        for (int k = 0; k < 13; ++k) {
            const std::vector<std::uint32_t> pattern(pointers.size(), std::uint32_t{1} << k);
            writeAndCompare(channel, word1s, pointers, pattern, kPointerLinkMask);
        }
    }

    void testDataMemory() {
        // The data banks are walked only while this mode bit is set; it is cleared again after the
        // last channel.
        target_.writeChip(kChipModeRegister, kDataMemoryAccess);
        for (int ch = 0; ch < kChannels; ++ch) {
            for (std::uint16_t bank : kDataBankStart) {
                const auto addresses = addressRange(channelBase(ch) + bank, kDataBankWords);
                // There are 24 passes, each shifting the start. For start 5, word 0 holds bit 5
                // and word 20 holds bit 1, since 25 mod 24 is 1. Over all passes every word
                // carries every bit once.
                for (int start = 0; start < kDataWordBits; ++start) {
                    // A single one walks up through the 24 bits, one bit per
                    // word, so neighbouring words never hold the same value.
                    std::vector<std::uint32_t> pattern(addresses.size());
                    for (std::size_t j = 0; j < pattern.size(); ++j)
                        pattern[j] = std::uint32_t{1} << ((start + j) % kDataWordBits);
                    writeAndCompare(ch, addresses, addresses, pattern, kAllBits);
                }
            }
            // Printed per channel, and only while no part so far has failed.
            if (passed_) console_.print(kDataOkay, ch);
        }
        target_.writeChip(kChipModeRegister, 0);
    }

    void testRom(int channel) {
        const std::uint16_t base = channelBase(channel);
        // ROM words are read at base + 0x400 + the coefficient address and compared in full, with
        // no mask. A failed read leaves 0, which fails every nonzero reference.
        const auto checks = romReferenceChecks();
        std::vector<std::uint16_t> addresses;
        addresses.reserve(checks.size());
        for (const RomCheck& c : checks)
            addresses.push_back(
                static_cast<std::uint16_t>(base + kCoefficientSpace + c.coefficientAddress));
        const auto values = readAll(addresses);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (values[i] != checks[i].expected) {
                // The line names the ROM by its coefficient address.
                console_.print(kRomError, channel,
                               static_cast<unsigned>(base + checks[i].coefficientAddress),
                               static_cast<unsigned long>(values[i]),
                               static_cast<unsigned long>(checks[i].expected));
                passed_ = false;
            }
        }
    }

    DiagTarget& target_;
    Console& console_;
    bool passed_ = true;
};

}  // namespace

// Each call builds a fresh MemoryTest, so passed_ starts true on every run from the menu.
void runMemoryTest(DiagTarget& target) {
    MemoryTest(target).run();
}

}  // namespace qrx
