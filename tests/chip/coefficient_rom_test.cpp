// Properties of the ROM words that the filters and the memory test rely on.
#include <gtest/gtest.h>

#include "chip/coefficient_rom.h"

namespace qrx {
namespace {

TEST(CoefficientRom, LayoutPropertiesTheFiltersRelyOn) {
    // IHB2's outer words sum to exactly one half.
    std::uint64_t sum = 0;
    for (unsigned a = 37; a <= 40; ++a) sum += romWord(a);
    EXPECT_EQ(sum & 0xFFFFFFFFu, 0x40000000u);
    for (unsigned i = 0; i < 96; ++i) EXPECT_EQ(romWord(288 + i), romWord(479 - i)) << i;
    EXPECT_EQ(romWord(383), 0x74B08000u);
    EXPECT_EQ(romWord(384), 0x74B08000u);
    EXPECT_EQ(romWord(288), 0x00400000u);
    EXPECT_EQ(romWord(382), 0x74560000u);
    for (unsigned a : {41u, 47u}) EXPECT_EQ(romWord(a), 0u);
    for (unsigned a : {256u, 287u, 480u, 511u}) {
        EXPECT_FALSE(isRomAddress(a));
        EXPECT_EQ(romWord(a), 0u);
    }
    EXPECT_EQ(romWord(61), 0x80000400u);  // sin 270 degrees
}

}  // namespace
}  // namespace qrx
