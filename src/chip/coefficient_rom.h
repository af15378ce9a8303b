// The chip's coefficient ROM: halfband filters, bypass taps, coarse phase
// phasors and the resampler prototype, at coefficient addresses 0-63 and
// 288-479. The one table of these words: the simulated chip answers from it,
// the memory test compares the board against it, and predicted responses
// filter with it.
#pragma once

#include <cstdint>

namespace qrx {

inline constexpr unsigned kCoefficientSpace = 512;

// True for addresses (0..511) that the ROM answers.
bool isRomAddress(unsigned address);
// ROM word at an address (0 outside the ROM).
std::uint32_t romWord(unsigned address);

}  // namespace qrx
