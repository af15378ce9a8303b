// The memory test reads the ROM in a fixed order; a wrong range would pass a
// bad board or fail a good one.
#include <gtest/gtest.h>

#include "diag/rom_reference.h"

namespace qrx {
namespace {

TEST(RomReference, TestOrderAndWords) {
    const auto checks = romReferenceChecks();
    ASSERT_EQ(checks.size(), 40u + 15u + 95u + 95u);
    struct Probe {
        std::size_t index;
        std::uint16_t address;
        std::uint32_t word;
    };
    const Probe probes[] = {
        {0, 0, 0x00000000},      {6, 6, 0xFBFE4000},      {39, 39, 0xF07F4000},
        {40, 48, 0x7FFFFC00},    {54, 62, 0x5A827800},    {55, 288, 0x00400000},
        {149, 382, 0x74560000},  {150, 479, 0x00400000},  {244, 385, 0x74560000},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(checks[p.index].coefficientAddress, p.address) << p.index;
        EXPECT_EQ(checks[p.index].expected, p.word) << p.index;
    }
}

}  // namespace
}  // namespace qrx
