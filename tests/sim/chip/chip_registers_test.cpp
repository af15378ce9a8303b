// Register-level behaviour of the simulated chip as the program relies on
// it: address decoding, both models' read-backs, memories, ROM, monitor
// port and reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/chip/chip_model.h"
#include "chip/coefficient_rom.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

using testing::ManualClock;

// Builds a fresh simulated evaluation board on the given manual clock, changing only the chip
// model in the options. Every test makes its own board, so register state never carries from one
// case to the next.
std::unique_ptr<SimEvalBoard> boardWith(ManualClock& clock, ChipType type) {
    SimBoardOptions o;
    o.chip = type;
    return makeSimEvalBoard(clock, o);
}

// One write followed by one read. qrx is the value expected back on the QRX74310 and qrv the value
// on the QRV7431. For example, register 28 expects 0 on QRX but the written 0x1234 on QRV.
struct ReadBackCase {
    const char* what;
    std::uint16_t writeAddress;
    std::uint32_t value;
    std::uint16_t readAddress;
    std::uint32_t qrx;
    std::uint32_t qrv;
};

class ReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, BothModels) {
    const ReadBackCase& c = GetParam();
    // Each model gets a new clock and board, so a write made on one model can never show up in the
    // other model's read.
    for (ChipType type : {ChipType::Qrx74310, ChipType::Qrv7431}) {
        ManualClock clock;
        auto b = boardWith(clock, type);
        b->writeChip(c.writeAddress, c.value);
        std::uint32_t expected = type == ChipType::Qrx74310 ? c.qrx : c.qrv;
        EXPECT_EQ(b->readChip(c.readAddress), expected)
            << c.what << (type == ChipType::Qrx74310 ? " on QRX" : " on QRV");
    }
}

// The cases walk the address decoding. An upper digit of F broadcasts on write (0xF001 lands at
// channel 3's 0x3001) and reads channel 0. 0xF8xx holds chip-wide registers and the monitor table.
// Channel digits above 3, offsets above 0x7FF and gaps read 0. Each memory applies its own mask:
// for example, 0xFFFFFFFF written to coefficient RAM reads back as 0xFFFFFF00, and a pointer word
// reads back as 0x7FFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Chip, ReadBack,
    ::testing::Values(
        ReadBackCase{"plain control register", 0x1000, 0xDEADBEEF, 0x1000, 0, 0xDEADBEEF},
        ReadBackCase{"reserved register keeps all bits", 0x200E, 0xFFFFFFFF, 0x200E, 0, 0xFFFFFFFF},
        ReadBackCase{"pending NCO word is not the active one", 0x0005, 0x12345678, 0x0006, 0, 0},
        ReadBackCase{"timing load strobe reads 0", 0x0009, 0x55, 0x0009, 0, 0},
        ReadBackCase{"soft reset strobe reads 0", 0x0019, 0x55, 0x0019, 0, 0},
        ReadBackCase{"register 28 absent on QRX", 0x001C, 0x1234, 0x001C, 0, 0x1234},
        ReadBackCase{"broadcast write reaches channel 3", 0xF001, 0xABCD, 0x3001, 0, 0xABCD},
        ReadBackCase{"broadcast read returns channel 0", 0x0002, 77, 0xF002, 0, 77},
        ReadBackCase{"chip-wide keeps bits outside its fields", 0xF807, 0xFFFF4000, 0xF807,
                     0xFFFF4000, 0xFFFF4000},
        ReadBackCase{"software sync reads 0", 0xF809, 5, 0xF809, 0, 0},
        ReadBackCase{"monitor table entry", 0xF83F, 0xFFFFFFE3, 0xF83F, 0xFFFFFFE3, 0xFFFFFFE3},
        ReadBackCase{"gap between chip-wide and table", 0xF80A, 9, 0xF80A, 0, 0},
        ReadBackCase{"channel digit 4 is unmapped", 0x4000, 9, 0x4000, 0, 0},
        ReadBackCase{"channel offsets above 0x7FF are unmapped", 0x0800, 9, 0x0800, 0, 0},
        ReadBackCase{"instruction memory keeps 32 bits", 0x117F, 0xFFFFFFFF, 0x117F, 0xFFFFFFFF,
                     0xFFFFFFFF},
        ReadBackCase{"pointer word drops bit 31", 0x2180, 0xFFFFFFFF, 0x2180, 0x7FFFFFFF,
                     0x7FFFFFFF},
        ReadBackCase{"pointer gap offsets read 0", 0x2181, 0xFFFFFFFF, 0x2181, 0, 0},
        ReadBackCase{"coefficient RAM keeps bits 31-8", 0x0440, 0xFFFFFFFF, 0x0440, 0xFFFFFF00,
                     0xFFFFFF00},
        ReadBackCase{"coefficient ROM ignores writes", 0x0401, 0, 0x0401, 0x7FFFFC00, 0x7FFFFC00},
        ReadBackCase{"unused coefficient addresses", 0x0510, 0xFFFFFFFF, 0x0510, 0, 0}),
    [](const ::testing::TestParamInfo<ReadBackCase>& i) {
        // Instances are named case0, case1 and so on by index, because the descriptions contain
        // spaces that gtest names cannot hold.
        return "case" + std::to_string(i.index);
    });

TEST(ChipRegisters, NcoStrobeCopiesPendingWordForTheInterfaceTest) {
    // Write V to 5, strobe 6, read 6 (QRX) or 5 (QRV): passes for every V.
    for (std::uint32_t v : {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u, 0x00000001u, 0x80000000u}) {
        ManualClock clock;
        auto qrx = boardWith(clock, ChipType::Qrx74310);
        qrx->writeChip(0x0005, v);
        qrx->writeChip(0x0006, 0);
        EXPECT_EQ(qrx->readChip(0x0006), v);
        // The QRV board shares the clock with the QRX board but has its own chip, so each model
        // starts from reset.
        auto qrv = boardWith(clock, ChipType::Qrv7431);
        qrv->writeChip(0x0005, v);
        qrv->writeChip(0x0006, 0);
        EXPECT_EQ(qrv->readChip(0x0005), v);
        EXPECT_EQ(qrv->readChip(0x0006), v);
    }
}

// A broadcast write to 5 followed by a broadcast strobe to 6 reaches channel 1 as well. The
// pending word reads back at 0x1005 only on QRV, where QRX reads 0, while both models hold the
// copied word at 0x1006.
TEST(ChipRegisters, BroadcastNcoStrobeThenPeekOtherChannel) {
    for (ChipType type : {ChipType::Qrx74310, ChipType::Qrv7431}) {
        ManualClock clock;
        auto b = boardWith(clock, type);
        b->writeChip(0xF005, 0x12345678);
        b->writeChip(0xF006, 0);
        EXPECT_EQ(b->readChip(0x1005), type == ChipType::Qrv7431 ? 0x12345678u : 0u);
        EXPECT_EQ(b->readChip(0x1006), 0x12345678u);
    }
}

// Instruction n's four words sit at 0x100 + 4n and its pointer at 0x180 + 4n, so instruction 2
// uses 0x108-0x10B and 0x188.
TEST(ChipMemories, InstructionWordOneSetsPointerButKeepsUpperStorage) {
    ManualClock clock;
    auto b = boardWith(clock, ChipType::Qrv7431);
    b->writeChip(0x0188, 0x40000000u | 0x2000u);  // pointer of instruction 2
    b->writeChip(0x0109, 0xFFFFFD80u);            // instruction 2, word 1
    // Word 1 value 0xFFFFFD80 brings its low 13 bits, 0x1D80, into the pointer. The bits already
    // written there, 0x40002000, stay as they were.
    EXPECT_EQ(b->readChip(0x0188), 0x40000000u | 0x2000u | 0x1D80u);
    b->writeChip(0x0108, 0x12345678u);  // word 0 leaves the pointer alone
    EXPECT_EQ(b->readChip(0x0188), 0x40000000u | 0x2000u | 0x1D80u);
}

// On QRV, writing 0x8000 to 0xF800 makes channel space address two data banks. Bank 0 starts at
// offset 0 and bank 1 at 0x400, each holding words up to offset 0x2FF from its start.
TEST(ChipMemories, QrvDataMemoryReplacesChannelSpace) {
    ManualClock clock;
    auto b = boardWith(clock, ChipType::Qrv7431);
    b->writeChip(0x1000, 0x11111111);  // register 0 of channel 1 before the switch
    b->writeChip(0xF800, 0x8000);
    b->writeChip(0x1000, 0xFFABCDEF);  // data bank 0 word 0
    b->writeChip(0x12FF, 0x00000123);  // bank 0 word 767
    b->writeChip(0x16FF, 0x00FFFFFF);  // bank 1 word 767
    b->writeChip(0xF401, 0x00000042);  // bank 1 word 1 of every channel
    b->writeChip(0x1300, 0x00000042);  // unused in data mode
    // Data words keep only their low 24 bits, so 0xFFABCDEF reads back as 0x00ABCDEF.
    EXPECT_EQ(b->readChip(0x1000), 0x00ABCDEFu);
    EXPECT_EQ(b->readChip(0x12FF), 0x123u);
    EXPECT_EQ(b->readChip(0x16FF), 0xFFFFFFu);
    // The broadcast write to 0xF401 reached channel 3's bank 1 word 1.
    EXPECT_EQ(b->readChip(0x3401), 0x42u);
    EXPECT_EQ(b->readChip(0x1300), 0u);
    EXPECT_EQ(b->readChip(0xF807), 0u);  // chip-wide still reachable
    b->writeChip(0xF800, 0);
    // Clearing the mode brings back the register view, and the 0x11111111 written before the
    // switch is still there.
    EXPECT_EQ(b->readChip(0x1000), 0x11111111u);
}

TEST(ChipMemories, QrxHasNoHostDataAccess) {
    ManualClock clock;
    auto b = boardWith(clock, ChipType::Qrx74310);
    // On QRX the same bit in 0xF800 changes nothing: 0x1100 still addresses instruction memory
    // with all 32 bits.
    b->writeChip(0xF800, 0x8000);
    b->writeChip(0x1100, 0xCAFEF00D);  // still the instruction memory
    EXPECT_EQ(b->readChip(0x1100), 0xCAFEF00Du);
}

TEST(ChipReset, ResetLowIgnoresAccessesAndReleaseClearsRegistersButNotRam) {
    ManualClock clock;
    auto b = boardWith(clock, ChipType::Qrv7431);
    b->writeChip(0x0001, 0x1234);
    b->writeChip(0x0110, 0xAAAA5555);
    b->writeChip(0x0450, 0x12345600);
    b->writeChip(0xF821, 0x7);
    b->writeRegister(0, 0xC2);  // RSTb low
    // While reset is held low, reads return 0 and the write to 0x0002 that follows is dropped.
    EXPECT_EQ(b->readChip(0x0001), 0u);
    b->writeChip(0x0002, 0x99);
    // Releasing reset clears the registers: 0x0001 loses its 0x1234, and monitor entry 0xF821 goes
    // from 7 back to 1. Instruction memory and coefficient RAM keep their contents.
    b->writeRegister(0, 0xC3);
    EXPECT_EQ(b->readChip(0x0001), 0u);
    EXPECT_EQ(b->readChip(0x0002), 0u);
    EXPECT_EQ(b->readChip(0xF821), 1u);  // table entry i = i again
    EXPECT_EQ(b->readChip(0x0110), 0xAAAA5555u);
    EXPECT_EQ(b->readChip(0x0450), 0x12345600u);
}

}  // namespace
}  // namespace qrx::sim

#include "sim/chip/chip_dump.h"

namespace qrx::sim {
namespace {

TEST(ChipDump, ListsWhatTheChipHoldsInRegisterFileLines) {
    for (ChipType type : {ChipType::Qrx74310, ChipType::Qrv7431}) {
        testing::ManualClock clock;
        auto b = boardWith(clock, type);
        b->writeChip(0xF803, 9);
        b->writeChip(0x2005, 0xFFFFFFFD);
        b->writeChip(0x3440, 0x12345678);
        b->writeChip(0x1105, 0x00001C20);  // instruction 1, word 1: pointer copy
        std::string text = chipDumpText(b->chip());
        // The QRV model has one more channel register (register 28) than the QRX model.
        unsigned regs = type == ChipType::Qrv7431 ? 29 : 28;
        std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        // The count is 42 lines that do not depend on the channels, plus, for each of four
        // channels, one line per register, 128 instruction words, 32 pointer words and 192
        // coefficient RAM words.
        EXPECT_EQ(lines, 42u + 4u * (regs + 128u + 32u + 192u));
        // Each line has the form address, two spaces, eight hex digits, a trailing space and a
        // newline, so each search matches one whole line.
        EXPECT_NE(text.find("F803  00000009 \n"), std::string::npos);
        // 0xF821 was never written, yet it dumps its reset value of 1.
        EXPECT_NE(text.find("F821  00000001 \n"), std::string::npos);
        EXPECT_NE(text.find("2005  FFFFFFFD \n"), std::string::npos);
        // The coefficient RAM mask shows up in the dump too: 0x12345678 is listed as 12345600.
        EXPECT_NE(text.find("3440  12345600 \n"), std::string::npos);
        // The word-1 write at 0x1105 appears as instruction 1's pointer at 0x1184.
        EXPECT_NE(text.find("1184  00001C20 \n"), std::string::npos);
        // Register 28 exists only on QRV.
        EXPECT_EQ(text.find("\n001C  ") != std::string::npos, type == ChipType::Qrv7431);
    }
}

}  // namespace
}  // namespace qrx::sim
