// Reading the register value files back for programming and batch files:
// <base>.rtp (42 chip-wide lines) and <base>.rN (one channel).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrx {

struct ChipWord {
    std::uint16_t address = 0;
    std::uint32_t value = 0;
};

struct ChannelFileContents {
    bool hasRegister28 = false;
    // instructions[0] is line 29 (the file has no register 28).
    bool firstInstructionIsLine29 = false;
    // Memory lines in file order; a line that does not parse is left out.
    std::vector<ChipWord> instructions;
    std::vector<ChipWord> coefficients;
};

constexpr int kCommonFileLines = 42;
constexpr int kInstructionLines = 128;
constexpr int kCoefficientLines = 192;

// Both readers open only regular files of at most kTextInputBound bytes (a
// larger one is refused before it is read); when a file that is there is not
// opened, openProblem (if given) receives why ("larger than N bytes", ...).

// Fills words 128 to 169 of the image. False when the file cannot be opened.
bool readCommonRegisterFile(const std::string& path, std::array<std::uint32_t, 170>& image,
                            std::string* openProblem = nullptr);

// Fills words 32n to 32n + 27 (and + 28 when present). Empty when the file
// cannot be opened.
std::optional<ChannelFileContents> readChannelRegisterFile(const std::string& path, int channel,
                                                           std::array<std::uint32_t, 170>& image,
                                                           std::string* openProblem = nullptr);

}  // namespace qrx
