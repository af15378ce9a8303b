// The simulated board end to end: programmed like the program programs it,
// captured through board registers, compared with the datasheet's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>

#include "sim/chip/chip_model.h"
#include "sim/chip/signal_path.h"
#include "sim/signal/input_generator.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

using testing::capture;
using testing::ChannelSetup;
using testing::ManualClock;
using testing::programChannel;
using testing::programCommon;

struct Sample {
    std::int32_t i;
    std::int32_t q;
};

// Captured words (3 bytes, one output) back into left-justified I and Q.
std::vector<Sample> samplesOf(const std::vector<std::uint16_t>& w) {
    std::vector<Sample> out;
    for (std::size_t g = 0; g + 2 < w.size(); g += 3) {
        std::uint32_t sd1 = 0, sd2 = 0;
        for (int k = 0; k < 3; ++k) {
            sd1 = sd1 << 8 | (w[g + k] & 0xFFu);
            sd2 = sd2 << 8 | (w[g + k] >> 8);
        }
        out.push_back({static_cast<std::int32_t>(sd1 << 8), static_cast<std::int32_t>(sd2 << 8)});
    }
    return out;
}

class DefaultChain : public ::testing::Test {
  protected:
    void SetUp() override {}

    // Channel 3 on output D; input from the uP register (DC) unless reg0 says otherwise.
    void program(ChipType type, ChannelSetup s = {}, std::uint32_t upWord = 0x4000) {
        SimBoardOptions o;
        o.chip = type;
        o.signal = signal;
        board = makeSimEvalBoard(clock, o);
        programCommon(*board, upWord);
        s.reg20 = 0x00288000;
        programChannel(*board, 3, s);
        clock.micros += 1000;
        board->writeChip(0xF809, 0);
    }

    std::vector<Sample> captureD(unsigned n) { return samplesOf(capture(*board, n, 3, 8, 3 * n)); }

    ManualClock clock;
    SignalSettings signal = defaultSignalSettings();
    std::unique_ptr<SimEvalBoard> board;
};

TEST_F(DefaultChain, DcInputAtNcoZeroGivesTheWorkedCaptureWordOnBothModels) {
    for (ChipType type : {ChipType::Qrv7431, ChipType::Qrx74310}) {
        program(type);
        clock.micros += 100;  // past the settling after the SyncIn
        for (const Sample& s : captureD(100)) {
            ASSERT_EQ(s.i, 777586688);
            ASSERT_EQ(s.q, 0);
        }
    }
}

TEST_F(DefaultChain, CaptureRightAfterSyncHoldsTheStepResponse) {
    program(ChipType::Qrv7431);
    // Set the capture up before the sync so the arm is the first access after it.
    board->writeRegister(2, 9);
    board->writeRegister(3, 0x0420);
    board->writeRegister(1, 0);
    board->writeChip(0xF809, 0);
    board->writeRegister(1, 1);
    board->writeRegister(1, 3);
    std::vector<std::uint16_t> w;
    for (int i = 0; i < 30; ++i) w.push_back(board->readRegister(32));
    std::vector<std::int32_t> is;
    for (const Sample& s : samplesOf(w)) is.push_back(s.i);
    auto at = std::find(is.begin(), is.end(), -353536);
    ASSERT_NE(at, is.end());
    ASSERT_GE(is.end() - at, 3);
    EXPECT_EQ(at[1], -74752);
    EXPECT_EQ(at[2], 1050368);
}

TEST_F(DefaultChain, MonitorPortShowsTheLastOutputOneReadLateOnQrv) {
    // I of channel 3 = 0x2E5908 << 8: items 24 (high half) and 25 (low half).
    for (ChipType type : {ChipType::Qrx74310, ChipType::Qrv7431}) {
        program(type);
        clock.micros += 100;
        board->writeChip(0xF820, 24);
        board->writeChip(0xF821, 25);
        std::uint16_t r0 = board->readRegister(18), r1 = board->readRegister(18),
                      r2 = board->readRegister(18);
        if (type == ChipType::Qrx74310) {
            EXPECT_EQ(r0, 0x2E59);
            EXPECT_EQ(r1, 0x0800);
        } else {
            EXPECT_EQ(r0, 0);
            EXPECT_EQ(r1, 0x2E59);
            EXPECT_EQ(r2, 0x0800);
        }
    }
}

TEST_F(DefaultChain, StuckDataBitCorruptsExactlyTheValuesWithThatBitSet) {
    SimBoardOptions o;
    o.faults.stuckDataBit = 5;
    ManualClock c;
    auto b = makeSimEvalBoard(c, o);
    for (std::uint32_t v : {0x00000020u, 0xFFFFFFFFu, 0x0000001Fu, 0x12345678u}) {
        b->writeChip(0x0005, v);
        b->writeChip(0x0006, 0);
        EXPECT_EQ(b->readChip(0x0005) != v, (v & 0x20u) != 0) << std::hex << v;
    }
}

TEST_F(DefaultChain, NoSyncFaultLeavesStatusBitSet) {
    program(ChipType::Qrv7431);
    board->faults().noSync = true;
    board->writeRegister(1, 0);
    board->writeRegister(1, 1);
    clock.micros += 2000;
    EXPECT_TRUE(board->readRegister(1) & 4u);
    board->faults().noSync = false;
    board->writeRegister(1, 0);
    board->writeRegister(1, 1);
    clock.micros += 2000;
    EXPECT_FALSE(board->readRegister(1) & 4u);
}

// Power of a complex tone at a fractional bin of an N-point DFT.
double dftLevel(const std::vector<Sample>& s, double bin) {
    constexpr double kPi = 3.14159265358979323846;
    std::complex<double> acc = 0;
    for (std::size_t n = 0; n < s.size(); ++n) {
        double a = -2 * kPi * bin * static_cast<double>(n) / static_cast<double>(s.size());
        acc += std::complex<double>(s[n].i, s[n].q) / 2147483648.0 *
               std::complex<double>(std::cos(a), std::sin(a));
    }
    return 20 * std::log10(std::abs(acc) / static_cast<double>(s.size()));
}

TEST_F(DefaultChain, ToneLandsAtItsOffsetFromTheNco) {
    // AIN tone 1.01 MHz -6 dBFS (no noise), NCO 1 MHz: +10 kHz after mixing.
    signal.ports[0].components = {};
    SignalComponent t;
    t.kind = SignalComponent::Kind::Tone;
    t.frequency = 1.01e6;
    t.level = -6;
    signal.ports[0].components.push_back(t);
    ChannelSetup s;
    s.reg0 = 0x001C0000;  // port A, ENI pin, gated, fixed
    s.ncoWord = static_cast<std::uint32_t>(-std::llround(4294967296.0 * 1e6 / 65e6));
    program(ChipType::Qrv7431, s);
    clock.micros += 100;
    // 1083333.33 samples/s: 650 samples hold exactly 6 cycles of 10 kHz.
    std::vector<Sample> out = captureD(650);
    // -6 dBFS real, -6.02 real to complex, -2.80 CIC at DC (droop small here).
    EXPECT_NEAR(dftLevel(out, 6), -6 - 6.02 - 2.80, 0.1);
    // Nothing at the mirrored offset nor elsewhere in the span.
    for (double bin : {-6.0, 0.0, 12.0, 100.0, -200.0}) EXPECT_LT(dftLevel(out, bin), -100) << bin;
}

TEST_F(DefaultChain, SameAccessesAndClockGiveIdenticalCaptures) {
    std::vector<Sample> first, second;
    for (auto* out : {&first, &second}) {
        clock.micros = 0;
        signal = defaultSignalSettings();  // noise on AIN included
        ChannelSetup s;
        s.reg0 = 0x001C0000;
        program(ChipType::Qrv7431, s);
        clock.micros += 100;
        *out = captureD(200);
    }
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t k = 0; k < first.size(); ++k) {
        ASSERT_EQ(first[k].i, second[k].i);
        ASSERT_EQ(first[k].q, second[k].q);
    }
}

// Host time is read in nanoseconds: accesses 1.5 us apart run 97 or 98
// clocks at 65 MHz, not always a whole 65.
TEST(HostTime, AccessesBetweenWholeMicrosecondsRunTheirShareOfClocks) {
    struct NanoClock final : public Clock {
        std::int64_t nanos = 0;
        std::int64_t microsOfDay() override { return nanos / 1000; }
        std::int64_t nanosOfDay() override { return nanos; }
        void sleepMs(int ms) override { nanos += ms * 1'000'000LL; }
    } clock;
    auto board = makeSimEvalBoard(clock, {});
    board->readRegister(0);
    for (int k = 0; k < 4; ++k) {
        const std::int64_t before = board->boardTime();
        clock.nanos += 1500;
        board->readRegister(0);
        const std::int64_t clocks = board->boardTime() - before;
        EXPECT_TRUE(clocks == 97 || clocks == 98) << k << ": " << clocks;
    }
}

TEST_F(DefaultChain, ALongHostGapDuringACaptureLosesNoFrames) {
    // The same capture twice, once read with short steps, once after 40 ms
    // of host time in one access (some 43000 frames): the same samples.
    std::vector<std::uint16_t> steady, afterGap;
    for (auto* out : {&steady, &afterGap}) {
        clock.micros = 0;
        ChannelSetup s;
        s.reg0 = 0x001C0000;  // port A: the default tone and noise
        program(ChipType::Qrv7431, s);
        clock.micros += 100;
        const unsigned n = 300;
        unsigned t = n - 1;
        board->writeRegister(2, static_cast<std::uint16_t>(t));
        board->writeRegister(3, static_cast<std::uint16_t>(((t >> 16) & 0xF) | (2u << 4) | 0x400));
        board->writeRegister(1, 0);
        board->writeRegister(1, 1);
        board->writeRegister(1, 3);
        if (out == &afterGap) clock.micros += 40000;
        for (unsigned i = 0; i < 3 * n; ++i) out->push_back(board->readRegister(32));
    }
    ASSERT_EQ(steady.size(), afterGap.size());
    for (std::size_t k = 0; k < steady.size(); ++k) ASSERT_EQ(steady[k], afterGap[k]) << k;
}

TEST(Routing, AChannelOnBusAComputesWhatChannelAComputes) {
    // Channels 0 and 1 programmed alike; channel 1 takes bus A (the front end
    // of channel 0) instead of its own port. Their serial outputs A and B
    // then carry the same samples.
    ManualClock clock;
    auto board = makeSimEvalBoard(clock);
    programCommon(*board);
    board->writeChip(0xF801, 0x0089000F | (1u << 10));
    ChannelSetup s;
    s.reg0 = 0x001C0000;  // port A: tone and noise, the NCO near the tone
    s.ncoWord = static_cast<std::uint32_t>(-std::llround(4294967296.0 * 0.99e6 / 65e6));
    s.reg20 = 0x00211000;
    programChannel(*board, 0, s);
    s.reg0 = 0x001C2000;  // port B, which bus A replaces
    s.reg20 = 0x00222000;
    programChannel(*board, 1, s);
    clock.micros += 1000;
    board->writeChip(0xF809, 0);
    clock.micros += 100;
    const unsigned n = 200;
    std::vector<std::uint16_t> w = capture(*board, n, 3, 0x3, 6 * n);
    ASSERT_EQ(w.size(), 6u * n);
    unsigned differing = 0;
    std::set<std::uint16_t> values;
    for (std::size_t k = 0; k + 1 < w.size(); k += 2) {  // per byte: output B, then A
        differing += w[k] != w[k + 1];
        values.insert(w[k + 1]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(values.size(), n / 2);  // a moving signal, not a constant
}

// The frequency sweep's sequence: DC from the uP register, NCO at +f,
// magnitude of channel 3's last output through the monitor port.
double sweepLevel(SimEvalBoard& b, ManualClock& clock, double f) {
    b.writeChip(0xF005, static_cast<std::uint32_t>(std::llround(4294967296.0 * f / 65e6)));
    b.writeChip(0xF006, 0);
    b.writeChip(0xF000, 0x9000);
    clock.micros += 1000;
    b.writeChip(0xF000, 0x9800);
    clock.micros += 1000;
    b.readRegister(0);  // the board runs up to here
    clock.micros += 1000;
    std::uint32_t m;
    if (b.chipType() == ChipType::Qrx74310) {
        std::uint32_t hi = b.readRegister(18);
        m = hi << 16 | b.readRegister(18);
    } else {
        b.readRegister(18);
        std::uint32_t hi = b.readRegister(18);
        b.readRegister(18);
        m = hi << 16 | b.readRegister(18);
    }
    return 20 * std::log10(m * 2.2621938e-9 + 1e-8);
}

TEST_F(DefaultChain, SweepTracesTheChainResponseOnBothModels) {
    const struct {
        double f, level, tolerance;
    } points[] = {{0, -8.82, 0.02},      {100e3, -8.98, 0.02},     {300e3, -10.20, 0.02},
                  {500e3, -15.94, 0.02}, {541.67e3, -19.40, 0.05}, {700e3, -48.4, 0.2}};
    for (ChipType type : {ChipType::Qrv7431, ChipType::Qrx74310}) {
        program(type);
        board->writeChip(0xF807, 0x4000);
        board->writeChip(0xF000, 0x9100);
        if (type == ChipType::Qrx74310) {
            board->writeChip(0xF820, 0x1C);
            board->writeChip(0xF821, 0x1D);
        } else {
            const std::uint32_t entries[] = {0x1C, 0x1C, 0x1D, 0x1D};
            for (unsigned i = 0; i < 4; ++i)
                board->writeChip(static_cast<std::uint16_t>(0xF820 + i), entries[i]);
        }
        board->writeChip(0xF011, 0);
        board->writeChip(0xF010, 0);
        for (const auto& p : points)
            EXPECT_NEAR(sweepLevel(*board, clock, p.f), p.level, p.tolerance)
                << p.f << (type == ChipType::Qrx74310 ? " QRX" : " QRV");
    }
}

TEST_F(DefaultChain, AgcClimbsToTheThresholdAndFreezesWhenDeselected) {
    signal.ports[0].components = {};
    SignalComponent t;
    t.kind = SignalComponent::Kind::Tone;
    t.frequency = 1.01e6;
    t.level = -40;
    signal.ports[0].components.push_back(t);
    ChannelSetup s;
    s.reg0 = 0x001C0000;
    s.ncoWord = static_cast<std::uint32_t>(-std::llround(4294967296.0 * 1e6 / 65e6));
    s.reg19 = 0x1A0 | 0x600;  // AGC enabled, loop running
    s.reg16 = 0x00A800A8;     // fast slew so it settles within a few ms
    program(ChipType::Qrv7431, s);
    auto gainDb = [&] {
        board->writeChip(0xF00F, 0);
        std::uint32_t g = board->readChip(0x300F);
        return 20 * std::log10(1 + (g & 0x7FF) / 2048.0) + 6.0206 * ((g >> 11) & 15);
    };
    for (int k = 0; k < 6; ++k) clock.micros += 2000, board->readRegister(0);
    EXPECT_NEAR(gainDb(), 39.8, 0.3);
    board->writeChip(0x3013, 0x1A0 | 0x200);  // AGC select off: gain held
    double held = gainDb();
    clock.micros += 2000;
    board->writeChip(0xF807, 0);  // any access lets the board run
    EXPECT_EQ(gainDb(), held);
}

TEST_F(DefaultChain, DetectorIntegratesTheRectifiedDefaultTone) {
    program(ChipType::Qrv7431);
    board->writeChip(0xF804, 0x0008);                          // port A, ENI pin, not leaky
    board->writeChip(0xF805, 1000 | (3u << 16) | (1u << 21));  // integrator, rectified
    board->writeChip(0xF806, 0);
    clock.micros += 200;
    double result = static_cast<std::int32_t>(board->readChip(0xF806));
    EXPECT_NEAR(result, 1.046e7, 1.046e7 * 0.03);
}

TEST_F(DefaultChain, PinMonitorShowsTheRawPortWord) {
    program(ChipType::Qrv7431);
    board->writeChip(0xF804, 0x6000);   // port D (silence)
    board->writeChip(0xF805, 0x10000);  // sample monitor
    board->writeChip(0xF806, 0);
    EXPECT_EQ(board->readChip(0xF806) >> 16, 0u);
    board->writeChip(0xF804, 0x8000);  // the uP register
    board->writeChip(0xF807, 0xBEEF);
    board->writeChip(0xF806, 0);
    EXPECT_EQ(board->readChip(0xF806) >> 16, 0xBEEFu);
}

TEST_F(DefaultChain, HeldEngineProducesNoSync) {
    program(ChipType::Qrv7431);
    board->writeChip(0x300A, 0x80000000u | 0x3F5D303Bu);
    board->writeRegister(1, 0);
    board->writeRegister(1, 1);
    clock.micros += 2000;
    EXPECT_TRUE(board->readRegister(1) & 4u);
    board->writeChip(0x300A, 0x3F5D303Bu);
    clock.micros += 2000;
    EXPECT_FALSE(board->readRegister(1) & 4u);
}

TEST_F(DefaultChain, ComplexInputKeepsPositiveAndNegativeFrequenciesApart) {
    // I on even clocks, Q on odd ones: pair rate 32.5 MHz, output every 60 clocks.
    signal.ports[0].components = {};
    SignalComponent t;
    t.kind = SignalComponent::Kind::ComplexTone;
    t.frequency = 10e3;
    t.level = -6;
    signal.ports[0].components.push_back(t);
    signal.ports[0].complexDelay = 1;
    ChannelSetup s;
    s.reg0 = 0x001C0000 | (1u << 22) | (1u << 23);  // port A, complex, Q one clock after I
    program(ChipType::Qrv7431, s);
    clock.micros += 100;
    // 1083333.33 samples/s: 650 samples hold exactly 6 cycles of 10 kHz.
    std::vector<Sample> out = captureD(650);
    EXPECT_NEAR(dftLevel(out, 6), -6.02 - 2.80, 0.1);
    EXPECT_LT(dftLevel(out, -6), -90);
    // The conjugate bit (USB/LSB select) mirrors it.
    s.reg0 |= 1u << 24;
    program(ChipType::Qrv7431, s);
    clock.micros += 100;
    out = captureD(650);
    EXPECT_NEAR(dftLevel(out, -6), -6.02 - 2.80, 0.1);
    EXPECT_LT(dftLevel(out, 6), -90);
}

// A port whose words were computed as a block, then clock by clock (its
// enable gated), then as a block again: the last blocks enable every clock
// again (they must not keep the gated pattern of the clocks before), so the
// NCO advances one step per clock.
TEST_F(DefaultChain, AnEnableGatedForAWhileIsOnForEveryClockOnceTheSignalIsPlainAgain) {
    const std::uint32_t step = 0x01234567;
    ChannelSetup s;
    s.reg0 = 0x001C0000;  // port A, ENI pin, gated
    s.ncoWord = step;
    program(ChipType::Qrx74310, s);
    board->idle(600);
    SignalSettings gated = signal;
    gated.ports[0].eni.kind = EniPattern::Kind::Every;
    gated.ports[0].eni.every = 3;
    board->setSignalSettings(gated);
    board->idle(600);
    board->setSignalSettings(signal);
    board->idle(1);  // the enable's history fills up again
    const std::uint32_t before = board->chip().signalPath().ncoAccumulator(3);
    const std::int64_t clocks = 65 * 1000;  // several chunks of clocks
    board->idle(1000);
    EXPECT_EQ(board->chip().signalPath().ncoAccumulator(3) - before,
              static_cast<std::uint32_t>(clocks * step));
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

unsigned pinsHigh(const OutputPins& p, std::string& which) {
    unsigned n = 0;
    auto add = [&](bool level, const std::string& name) {
        if (level) {
            ++n;
            which += name + " ";
        }
    };
    const char* letters = "ABCD";
    for (unsigned x = 0; x < 4; ++x) {
        add(p.sd2[x], std::string("SD2") + letters[x]);
        add(p.sd1[x], std::string("SD1") + letters[x]);
        add(p.sync[x], std::string("SYNC") + letters[x]);
    }
    add(p.serclk, "SERCLK");
    add(p.syncO, "SyncO");
    add(p.intrpt, "Intrpt");
    return n;
}

TEST(OutputPins, MarchingOneLightsExactlyTheListedPin) {
    const char* order[] = {"SD2D",  "SD2C",  "SD2B",  "SD2A",  "SD1D",   "SD1C",  "SD1B",  "SD1A",
                           "SYNCD", "SYNCC", "SYNCB", "SYNCA", "SERCLK", "SyncO", "Intrpt"};
    testing::ManualClock clock;
    SimBoardOptions o;
    o.chip = ChipType::Qrx74310;
    auto b = makeSimEvalBoard(clock, o);
    for (unsigned k = 0; k < 15; ++k) {
        b->writeChip(0xF800, 0x10001u | (1u << (17 + k)));
        std::string which;
        EXPECT_EQ(pinsHigh(b->outputPins(), which), 1u) << which;
        EXPECT_EQ(which, std::string(order[k]) + " ");
    }
}

TEST(OutputPins, QrvShowsNcoMsbOnSd2) {
    testing::ManualClock clock;
    auto b = makeSimEvalBoard(clock);
    b->writeChip(0x0005, 0x80000000u);  // channel 0: CLK/2
    b->writeChip(0x1005, 0x40000000u);  // channel 1: CLK/4
    b->writeChip(0xF006, 0);
    b->writeChip(0xF800, 0xF0);
    // One access = 1 us = 65 clocks: odd, so the CLK/2 pin flips every access.
    std::string a, bb;
    for (int k = 0; k < 8; ++k) {
        clock.micros += 1;
        b->readRegister(0);
        OutputPins p = b->outputPins();
        a += p.sd2[0] ? '1' : '0';
        bb += p.sd2[1] ? '1' : '0';
    }
    for (std::size_t k = 1; k < a.size(); ++k) EXPECT_NE(a[k], a[k - 1]) << a;
    // CLK/4: 65 clocks = 16 periods + 1 clock, so the level changes every other access.
    EXPECT_NE(bb.find("11"), std::string::npos) << bb;
    EXPECT_NE(bb.find("00"), std::string::npos) << bb;
}

}  // namespace
}  // namespace qrx::sim
