// The parallel-port transport run against the board side of the simulated
// port: exact port cycles, address bytes, wait budgets and the error latch.
#include "board/lpt_transport.h"

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace qrx::testing {
namespace {

using sim::PortCycle;

// Offsets from the port base at which cycles are recorded: the data, status and control registers
// of a standard PC parallel port at base + 0, 1 and 2, and the extended control register at base +
// 0x402.
constexpr std::uint32_t D = 0, S = 1, C = 2, E = 0x402;
// Expected-cycle builders: the first PortCycle field is true for a port write (w) and false for a
// port read (r), followed by the offset and the byte written or returned.
PortCycle w(std::uint32_t offset, std::uint8_t value) {
    return {true, offset, value};
}
PortCycle r(std::uint32_t offset, std::uint8_t value) {
    return {false, offset, value};
}

class LptTransportTest : public BoardFixture {};

// The 19 expected cycles are an extended-control write, then the address phase (byte 0x02 for
// register 2, select 0) strobed with control 0x0C to 0x0D. The low byte 0xEF comes before the high
// byte 0xBE, each strobed by raising control bit 0 (0x04 to 0x05). Status bit 7 alternates between
// reads, 0x80 before each phase and 0x00 after its strobe.
TEST_F(LptTransportTest, RegisterWriteRunsTheHandshakeCycleByCycle) {
    lptPort().recordCycles(true);
    ASSERT_EQ(access.writeBoardRegister(kLpt1, 0, 2, 0xBEEF), 0);
    const std::vector<PortCycle> expected = {
        w(E, 0x20), r(S, 0x80), w(C, 0x04), w(D, 0x02), w(C, 0x0C), w(C, 0x0D), r(S, 0x00),
        w(C, 0x0C), w(C, 0x04), r(S, 0x80), w(D, 0xEF), w(C, 0x05), r(S, 0x00), w(C, 0x04),
        r(S, 0x80), w(D, 0xBE), w(C, 0x05), r(S, 0x00), w(C, 0x04)};
    EXPECT_EQ(lptPort().cycles(), expected);
    EXPECT_EQ(board.regs[2], 0xBEEF);
}

// A read shares the address phase, then sets control bit 5 (0x04 to 0x24), which on a standard
// port turns the data lines to input. It takes the low byte 0x2B before the high byte 0x1A, each
// from the data register right after the status read that follows its strobe, and ends by
// restoring control to 0x04.
TEST_F(LptTransportTest, RegisterReadRunsTheHandshakeCycleByCycle) {
    board.regs[3] = 0x1A2B;
    lptPort().recordCycles(true);
    EXPECT_EQ(access.readBoardRegister(kLpt1, 0, 3), 0x1A2B);
    const std::vector<PortCycle> expected = {
        w(E, 0x20), r(S, 0x80), w(C, 0x04), w(D, 0x03), w(C, 0x0C), w(C, 0x0D),
        r(S, 0x00), w(C, 0x0C), r(S, 0x80), w(C, 0x04), w(C, 0x24), w(C, 0x26),
        w(C, 0x27), r(S, 0x00), r(D, 0x2B), w(C, 0x26), r(S, 0x80), w(C, 0x27),
        r(S, 0x00), r(D, 0x1A), w(C, 0x26), w(C, 0x24), w(C, 0x04)};
    EXPECT_EQ(lptPort().cycles(), expected);
}

// The address byte holds the register number in bits 0 to 5 and the select code's two low bits in
// bits 6 and 7. Select 3 with register 32 gives 0xC0 | 0x20 = 0xE0; select 5 keeps only 1, so
// register 1 gives 0x41.
TEST_F(LptTransportTest, AddressByteCarriesTheLowSelectBits) {
    struct Case {
        std::int16_t select;
        int reg;
        std::uint8_t addressByte;
    };
    for (const Case& c : {Case{0, 16, 0x10}, Case{3, 32, 0xE0}, Case{1, 63, 0x7F}, Case{5, 1, 0x41},
                          Case{2, 0, 0x80}}) {
        SCOPED_TRACE(c.reg);
        lptPort().clearCycles();
        lptPort().recordCycles(true);
        access.writeBoardRegister(kLpt1, c.select, c.reg, 0);
        // The address byte is the first data write of the access.
        ASSERT_GE(lptPort().cycles().size(), 4u);
        // Index 3 follows the extended-control write, the first status read and the first control
        // write, as in the full trace above; clearing before each case keeps it on this case's
        // access.
        EXPECT_EQ(lptPort().cycles()[3], w(D, c.addressByte));
    }
}

// The port code is used directly as the base address, so 888 reaches the port at 0x378. Each write
// costs the same 19 cycles as the full trace, and writing the code as the value shows the access
// landed.
TEST_F(LptTransportTest, PortCodeIsTheBaseAddress) {
    for (std::int16_t code : {888, 632, 956, 0x2F8}) {
        SCOPED_TRACE(code);
        const std::uint32_t base = static_cast<std::uint32_t>(code);
        ports.port(base).recordCycles(true);
        access.writeBoardRegister(code, 0, 4, static_cast<std::uint16_t>(code));
        EXPECT_EQ(ports.port(base).cycles().size(), 19u);
        EXPECT_EQ(board.regs[4], code);
    }
}

// A 32-bit chip write becomes three board-register writes: the low 16 bits to register 16, the
// high 16 bits to register 17, and the chip address to register 18 last.
TEST_F(LptTransportTest, ChipWriteGoesLowHalfHighHalfThenAddress) {
    ASSERT_EQ(access.writeChipRegister(kLpt1, 0, 0x2105, 0x12345678), 0);
    const std::vector<std::pair<unsigned, std::uint16_t>> expected = {
        {16, 0x5678}, {17, 0x1234}, {18, 0x2105}};
    EXPECT_EQ(board.registerWrites, expected);
    EXPECT_EQ(board.chip[0x2105], 0x12345678u);
}

// For each address the high half is read from register 17 before the low half from register 16, so
// two addresses give 17, 16, 17, 16; registerReads lists reads only.
TEST_F(LptTransportTest, ChipReadWritesAddressThenReadsHighAndLowHalves) {
    board.chip[0x0006] = 0xCAFEF00D;
    board.chip[0xF800] = 0x00010002;
    const std::uint16_t addresses[] = {0x0006, 0xF800};
    std::uint32_t values[2] = {};
    ASSERT_EQ(access.readChipRegisters(kLpt1, addresses, values, 2), 0);
    EXPECT_EQ(values[0], 0xCAFEF00Du);
    EXPECT_EQ(values[1], 0x00010002u);
    EXPECT_EQ(board.registerReads, (std::vector<unsigned>{17, 16, 17, 16}));
}

TEST_F(LptTransportTest, SamplesAreReadInOutputOrderPerByte) {
    SampleSlots slots;
    // Slots start at all ones so that any slot the call clears shows.
    for (auto& s : slots) s = {0xFFFFFFFF, 0xFFFFFFFF};
    board.captureWord = 0xA1B1;  // words A1B1, A1B2, ... in order of reading
    // Mask 0b0101: outputs D and B; three bytes per sample.
    ASSERT_EQ(access.readSamples(kLpt1, 0, 3, 0b0101, slots, false), 0);
    EXPECT_EQ(board.registerReads, (std::vector<unsigned>(6, 32)));
    // D took words 1, 3, 5 and B words 2, 4, 6; SD1 is the low byte.
    EXPECT_EQ(slots[3][0], 0xB1B3B500u);
    EXPECT_EQ(slots[3][1], 0xA1A1A100u);
    EXPECT_EQ(slots[1][0], 0xB2B4B600u);
    EXPECT_EQ(slots[1][1], 0xA1A1A100u);
    EXPECT_EQ(slots[0], (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(slots[2], (std::array<std::uint32_t, 2>{0, 0}));
}

// With arm set, or with zero bytes, the call reads no board register and returns 0, yet slot 0
// still ends up zeroed.
TEST_F(LptTransportTest, ArmingOrNoBytesReadsNothing) {
    SampleSlots slots{};
    slots[0] = {7, 7};
    EXPECT_EQ(access.readSamples(kLpt1, 0, 2, 0xF, slots, true), 0);
    EXPECT_EQ(access.readSamples(kLpt1, 0, 0, 0xF, slots, false), 0);
    EXPECT_TRUE(board.registerReads.empty());
    EXPECT_EQ(slots[0], (std::array<std::uint32_t, 2>{0, 0}));
}

// Without a board the first status wait spends the whole budget, one box names the write error and
// the latch is set. Later accesses then return 1 for writes and 0 for reads, with no port cycles
// and no further box.
TEST_F(LptTransportTest, NoBoardFailsTheFirstWaitOnceAndThenStaysQuiet) {
    faults.noBoard = true;
    lptPort().recordCycles(true);
    EXPECT_EQ(access.writeChipRegister(kLpt1, 0, 0x0001, 5), 1);
    EXPECT_EQ(lptPort().statusReads(), lpt::kWaitBudget);
    EXPECT_EQ(captions(), std::vector<std::string>{"Port write error 7"});
    EXPECT_EQ(console.messageBoxes()[0].text,
              "An error has occurred while accessing the eval board.  Check your connections "
              "and re-initialize the board (option 17 from main menu).");
    EXPECT_TRUE(access.boardErrorLatch());

    lptPort().clearCycles();
    EXPECT_EQ(access.writeBoardRegister(kLpt1, 0, 1, 1), 1);
    EXPECT_EQ(access.readBoardRegister(kLpt1, 0, 1), 0);
    EXPECT_TRUE(lptPort().cycles().empty());
    EXPECT_EQ(console.messageBoxes().size(), 1u);
}

TEST_F(LptTransportTest, NoBoardReadReportsReadErrorZeroAndReturnsZero) {
    faults.noBoard = true;
    EXPECT_EQ(access.readBoardRegister(kLpt1, 0, 0), 0);
    EXPECT_EQ(captions(), std::vector<std::string>{"Port read error 0"});
}

// The first wait succeeds on its first poll and the next exhausts the budget, so this read gives
// 0xFFFF, unlike the 0 returned when there is no board.
TEST_F(LptTransportTest, DeadHandshakeFailsInsideTheAddressPhase) {
    faults.deadHandshake = true;
    EXPECT_EQ(access.readBoardRegister(kLpt1, 0, 0), 0xFFFF);
    EXPECT_EQ(captions(), std::vector<std::string>{"Port read error 1"});
    // One poll for the first wait, then the shared budget.
    EXPECT_EQ(lptPort().statusReads(), 1 + lpt::kWaitBudget);

    access.clearBoardErrorLatch();
    EXPECT_EQ(access.writeBoardRegister(kLpt1, 0, 0, 0), 1);
    EXPECT_EQ(captions().back(), "Port write error 1");
}

// Each case delays every status change by pollsPerChange polls. The waits of one write draw on one
// shared budget, so 409 still lets the write through while 410 fails, and larger delays fail with
// other captions.
TEST_F(LptTransportTest, SlowBoardSpendsTheSharedBudgetAcrossWaits) {
    struct Case {
        int pollsPerChange;
        const char* caption;  // nullptr: the write completes
    };
    for (const Case& c : {Case{0, nullptr}, Case{409, nullptr}, Case{410, "Port write error 6"},
                          Case{600, "Port write error 4"}, Case{1100, "Port write error 2"},
                          Case{2048, "Port write error 1"}}) {
        SCOPED_TRACE(c.pollsPerChange);
        // A fresh board, provider, console and BoardAccess per case keep one case's error latch
        // and boxes out of the next.
        RecordingBoard fresh;
        sim::TransportFaults slow;
        slow.slowHandshakePolls = c.pollsPerChange;
        sim::SimPortIoProvider freshPorts(fresh, slow);
        MemoryConsole freshConsole;
        BoardAccess freshAccess(freshConsole, clock, freshPorts, usb);
        const int status = freshAccess.writeBoardRegister(kLpt1, 0, 5, 0x1234);
        if (c.caption) {
            EXPECT_EQ(status, 1);
            ASSERT_EQ(freshConsole.messageBoxes().size(), 1u);
            EXPECT_EQ(freshConsole.messageBoxes()[0].caption, c.caption);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(freshConsole.messageBoxes().empty());
            EXPECT_EQ(fresh.regs[5], 0x1234);
        }
    }
}

// The first error sets the latch, so the second is not shown; while latched, every operation,
// including an FPGA load, returns its failure value before any port cycle.
TEST_F(LptTransportTest, LatchStopsEveryOperationBeforeTheBoard) {
    access.showBoardError("first");
    access.showBoardError("second");
    lptPort().recordCycles(true);
    SampleSlots slots{};
    EXPECT_EQ(access.writeChipRegister(kLpt1, 0, 1, 1), 1);
    EXPECT_EQ(access.readBoardRegister(kLpt1, 0, 1), 0);
    EXPECT_EQ(access.readSamples(kLpt1, 0, 3, 1, slots, false), 1);
    EXPECT_EQ(access.loadFpga(kLpt1, "/nonexistent"), 1);
    EXPECT_TRUE(lptPort().cycles().empty());
    EXPECT_EQ(captions(), std::vector<std::string>{"first"});
    access.clearBoardErrorLatch();
    EXPECT_EQ(access.writeBoardRegister(kLpt1, 0, 1, 1), 0);
}

TEST_F(LptTransportTest, UnreachablePortShowsWhyOnce) {
    // A provider that cannot open any port and says why: BoardAccess shows the reason once, for
    // the base 888 of kLpt1, then a write returns 1 and a read 0.
    class NoPorts : public PortIoProvider {
      public:
        PortIo* portAt(std::uint32_t base, std::string& whyNot) override {
            whyNot = "no access to port " + std::to_string(base);
            return nullptr;
        }
    } noPorts;
    BoardAccess blocked(console, clock, noPorts, usb);
    EXPECT_EQ(blocked.writeBoardRegister(kLpt1, 0, 0, 0), 1);
    EXPECT_EQ(blocked.readBoardRegister(kLpt1, 0, 0), 0);
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].text, "no access to port 888");
}

}  // namespace
}  // namespace qrx::testing
