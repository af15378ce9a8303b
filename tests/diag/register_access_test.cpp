/*
 * Tests the register poke and peek, software reset, hardware reset and SyncO commands of the test
 * menu. Lines queued on the console stand in for the operator's entries. After each command,
 * chipWrites compares what reached the chip since the log was cleared, and scriptEmpty shows that
 * every entry was consumed. The tables show that entries convert as C integers (a 0x prefix for
 * hexadecimal, a leading 0 for octal, a sign allowed). An empty or non-numeric entry ends the
 * command with nothing written.
 */
#include "diag/register_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_bench.h"

namespace qrx::test {
namespace {

struct PokeCase {
    const char* name;
    std::vector<std::string> entries;
    ChipWrites expected;
};

// "010" is octal 8, "4101" is decimal for 0x1005, and "-1" becomes 0xFFFFFFFF in the 32-bit data.
const PokeCase kChipPokes[] = {
    // The 16-bit entry keeps its pattern: this is the chip-wide register.
    {"ChipWideRegister", {"0xF800", "0x8000"}, {{0xF800, 0x8000}}},
    {"NegativeDataIsAllOnes", {"0x1005", "-1"}, {{0x1005, 0xFFFFFFFF}}},
    {"DecimalAddressTopBitData", {"4101", "0xF0000000"}, {{0x1005, 0xF0000000}}},
    {"OctalAddress", {"010", "7"}, {{0x0008, 7}}},
    {"BroadcastBelowChipWide", {"0xF005", "0x12345678"}, {{0xF005, 0x12345678}}},
    {"EmptyAddressReturns", {""}, {}},
    {"EmptyDataReturns", {"0x5", ""}, {}},
    {"AddressThatIsNoNumber", {"abc"}, {}},
    {"DataThatIsNoNumber", {"0x5", "xyz"}, {}},
};

class ChipPoke : public ::testing::TestWithParam<PokeCase> {};

TEST_P(ChipPoke, SendsWhatConvertsAndNothingElse) {
    SimBench bench(sim::ChipType::Qrv7431);
    for (const std::string& entry : GetParam().entries) bench.console.addLine(entry);
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    pokeChipRegister(target);

    EXPECT_EQ(chipWrites(*bench.board), GetParam().expected);
    EXPECT_TRUE(bench.console.scriptEmpty());
}

INSTANTIATE_TEST_SUITE_P(Entries, ChipPoke, ::testing::ValuesIn(kChipPokes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChipPoke, PromptsSitWhereTheOperatorTypes) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.console.addLines({"0x1", "0x2"});
    DiagTarget target = bench.target();
    pokeChipRegister(target);
    // Each typed entry appears on the same row as its prompt, right after it.
    EXPECT_EQ(bench.console.text(5, 7, 28), "Enter Target Address:    0x1");
    EXPECT_EQ(bench.console.text(5, 9, 30), "Enter Data (0xDDDDDDDD):   0x2");
}

struct SoftResetCase {
    const char* entry;
    ChipWrites expected;
};

class SoftReset : public ::testing::TestWithParam<SoftResetCase> {};

TEST_P(SoftReset, ResetsOneChannelOrAll) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.console.addLine(GetParam().entry);
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();

    softwareReset(target);

    EXPECT_EQ(chipWrites(*bench.board), GetParam().expected);
}

// Channel n resets through n * 0x1000 + 0x19. "15", the out-of-range "4" and "-1" all go to
// 0xF019, and an empty entry writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Channels, SoftReset,
    ::testing::Values(SoftResetCase{"0", {{0x0019, 0}}}, SoftResetCase{"3", {{0x3019, 0}}},
                      SoftResetCase{"15", {{0xF019, 0}}}, SoftResetCase{"4", {{0xF019, 0}}},
                      SoftResetCase{"-1", {{0xF019, 0}}}, SoftResetCase{"", {}}));

// What a peek shows on its page, before the menu comes back.
struct PeekBench {
    explicit PeekBench(sim::ChipType chip) : bench(chip) {}
    // Queues the address and the closing key, then clears the screen so that only this peek's
    // output is read. Returns the 20-character data field padded with spaces.
    std::string peekChip(const std::string& address) {
        bench.console.addLine(address).addKey('x');
        bench.console.clearScreen();
        DiagTarget target = bench.target();
        peekChipRegister(target);
        EXPECT_EQ(bench.console.text(5, 11, 11), "Press a key");
        EXPECT_TRUE(bench.console.scriptEmpty());
        return bench.console.text(5, 9, 20);
    }
    SimBench bench;
};

TEST(ChipPeek, ShowsTheChipValueReadThroughTheBoard) {
    PeekBench f(sim::ChipType::Qrv7431);
    f.bench.board->writeChip(0x2007, 0x89ABCDEF);
    EXPECT_EQ(f.peekChip("0x2007"), "Data = 0x89ABCDEF   ");
    f.bench.board->writeChip(0xF803, 0x1A);
    // 63491 is the decimal form of 0xF803.
    EXPECT_EQ(f.peekChip("63491"), "Data = 0x1A         ");
}

TEST(ChipPeek, QrxShowsOnlyTheActiveNcoWord) {
    // Broadcast pending word, strobe, then look at channel 1 on each model.
    for (auto chip : {sim::ChipType::Qrv7431, sim::ChipType::Qrx74310}) {
        PeekBench f(chip);
        // These four lines are two pokes: 0x12345678 to 0xF005, then 0 to 0xF006.
        f.bench.console.addLines({"0xF005", "0x12345678", "0xF006", "0"});
        DiagTarget target = f.bench.target();
        pokeChipRegister(target);
        pokeChipRegister(target);
        const bool qrv = chip == sim::ChipType::Qrv7431;
        // Qrv shows the broadcast word at 0x1005, while Qrx shows 0 there; both show it at 0x1006.
        EXPECT_EQ(f.peekChip("0x1005"), qrv ? "Data = 0x12345678   " : "Data = 0x0          ");
        EXPECT_EQ(f.peekChip("0x1006"), "Data = 0x12345678   ");
    }
}

TEST(ChipPeek, EmptyEntryReadsNothing) {
    SimBench bench(sim::ChipType::Qrv7431);
    bench.console.addLine("");
    DiagTarget target = bench.target();
    peekChipRegister(target);
    // The row where the data line would go stays blank.
    EXPECT_EQ(bench.console.rowText(9), "");
    EXPECT_TRUE(bench.console.scriptEmpty());
}

TEST(BoardRegisters, PokeThenPeekShowsTheSixteenBitValue) {
    SimBench bench(sim::ChipType::Qrx74310);
    // Three entries: the board register address 2, the data 0xFFFF, then address 2 again for the
    // peek, followed by the key that ends the peek page.
    bench.console.addLines({"2", "0xFFFF", "2"}).addKey('x');
    DiagTarget target = bench.target();

    pokeBoardRegister(target);
    EXPECT_EQ(bench.board->boardRegister(2), 0xFFFF);
    bench.console.clearScreen();
    peekBoardRegister(target);

    EXPECT_EQ(bench.console.text(5, 7, 36), "Enter Board Register Address:    2  ");
    EXPECT_EQ(bench.console.text(5, 9, 14), "Data = 0xFFFF ");
    EXPECT_TRUE(bench.console.scriptEmpty());
}

TEST(BoardRegisters, PokeWithoutDataWritesNothing) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.console.addLines({"2", ""});
    DiagTarget target = bench.target();
    pokeBoardRegister(target);
    EXPECT_EQ(bench.board->boardRegister(2), 0);
}

TEST(Resets, HardwareResetPulsesTheResetLineAndClearsTheChip) {
    SimBench bench(sim::ChipType::Qrv7431);
    bench.board->writeChip(0xF803, 5);
    bench.board->writeChip(0x0101, 0x1234);  // instruction memory survives
    DiagTarget target = bench.target();

    hardwareReset(target);

    // Board register 0 ends at 0xC3, with the reset line high again. Chip register 0xF803 is
    // cleared while the instruction word at 0x0101 keeps its value.
    EXPECT_EQ(bench.board->boardRegister(0), 0xC3);
    EXPECT_EQ(bench.board->readChip(0xF803), 0u);
    EXPECT_EQ(bench.board->readChip(0x0101), 0x1234u);
}

TEST(Resets, SyncOWritesTheSoftwareSyncRegister) {
    SimBench bench(sim::ChipType::Qrx74310);
    bench.board->clearWriteLog();
    DiagTarget target = bench.target();
    sendSyncO(target);
    // SyncO is exactly one write of 0 to 0xF809.
    EXPECT_EQ(chipWrites(*bench.board), (ChipWrites{{0xF809, 0}}));
}

}  // namespace
}  // namespace qrx::test
