#include "diag/interface_test.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_bench.h"

namespace qrx::test {
namespace {

struct InterfaceCase {
    const char* name;
    sim::ChipType chip;
    std::int16_t port;
    int stuckBit;  // -1: healthy board
    int stuckLevel;
    std::string expected;
};

// A data line stuck at 0 loses the walking one on that line, and the fixed
// pattern where it has a one there; stuck at 1 it shows up in every other
// walking one.
const InterfaceCase kInterfaceCases[] = {
    {"QrxHealthyLpt", sim::ChipType::Qrx74310, kLpt1, -1, 0, "Success!\nPress a key"},
    {"QrvHealthyLpt", sim::ChipType::Qrv7431, kLpt1, -1, 0, "Success!\nPress a key"},
    {"QrxHealthyUsb", sim::ChipType::Qrx74310, kUsbBoard0, -1, 0, "Success!\nPress a key"},
    {"QrvHealthyUsb", sim::ChipType::Qrv7431, kUsbBoard0, -1, 0, "Success!\nPress a key"},
    {"QrvBit0Low", sim::ChipType::Qrv7431, kLpt1, 0, 0,
     "R/W error: 0x1 written, 0x0 read\nPress a key"},
    {"QrxBit1Low", sim::ChipType::Qrx74310, kLpt1, 1, 0,
     "R/W error: 0xA5A555AA written, 0xA5A555A8 read\n"
     "R/W error: 0x2 written, 0x0 read\nPress a key"},
    {"QrvBit31LowUsb", sim::ChipType::Qrv7431, kUsbBoard0, 31, 0,
     "R/W error: 0xA5A555AA written, 0x25A555AA read\n"
     "R/W error: 0x80000000 written, 0x0 read\nPress a key"},
    {"QrxBit6Low", sim::ChipType::Qrx74310, kLpt1, 6, 0,
     "R/W error: 0x40 written, 0x0 read\nPress a key"},
};

class InterfaceTest : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceTest, PrintsSuccessOrOneLinePerCorruptedValue) {
    const InterfaceCase& c = GetParam();
    sim::SimFaults faults;
    faults.stuckDataBit = c.stuckBit;
    faults.stuckDataLevel = c.stuckLevel;
    // Every USB command waits out a flush of its reply pipes; with the chip
    // clock running the board would simulate all that time.
    SimBench bench(c.chip, faults, c.port,
                   c.port == kUsbBoard0 ? ChipClock::Stopped : ChipClock::Running);
    bench.console.addKey('x');
    DiagTarget target = bench.target();

    runInterfaceTest(target);

    EXPECT_EQ(bench.console.transcript(), c.expected);
    EXPECT_TRUE(bench.console.scriptEmpty());
    EXPECT_TRUE(bench.console.messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Boards, InterfaceTest, ::testing::ValuesIn(kInterfaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceTestFaults, StuckHighLineSpoilsEveryOtherWalkingOne) {
    sim::SimFaults faults;
    faults.stuckDataBit = 0;
    faults.stuckDataLevel = 1;
    SimBench bench(sim::ChipType::Qrx74310, faults);
    bench.console.addKey('x');
    DiagTarget target = bench.target();

    runInterfaceTest(target);

    std::string expected = "R/W error: 0xA5A555AA written, 0xA5A555AB read\n";
    for (int bit = 1; bit < 32; ++bit) {
        char line[80];
        std::snprintf(line, sizeof line, "R/W error: 0x%X written, 0x%X read\n", 1u << bit,
                      (1u << bit) | 1u);
        expected += line;
    }
    EXPECT_EQ(bench.console.transcript(), expected + "Press a key");
}

TEST(InterfaceTestFaults, MissingBoardStopsAtTheFirstAccessErrorWithOneBox) {
    for (std::int16_t port : {kLpt1, kUsbBoard0}) {
        SCOPED_TRACE(port);
        SimBench bench(sim::ChipType::Qrv7431, {}, port,
                       port == kUsbBoard0 ? ChipClock::Stopped : ChipClock::Running);
        bench.transportFaults.noBoard = true;
        bench.console.addKey('x');
        DiagTarget target = bench.target();

        runInterfaceTest(target);

        // No "R/W error" lines for values never written, no "Success!".
        EXPECT_EQ(bench.console.transcript(), "Press a key");
        EXPECT_EQ(bench.console.messageBoxes().size(), 1u);
        EXPECT_TRUE(bench.console.scriptEmpty());
    }
}

}  // namespace
}  // namespace qrx::test
