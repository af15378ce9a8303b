// Each stage of the channel against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/chip/agc.h"
#include "sim/chip/chip_model.h"
#include "sim/chip/cic.h"
#include "chip/coefficient_rom.h"
#include "sim/chip/engine_program.h"
#include "sim/chip/formatter.h"
#include "sim/chip/input_decoder.h"
#include "sim/signal/input_generator.h"
#include "sim/signal/mersenne_twister.h"
#include "sim/chip/nco.h"
#include "sim/chip/serial_pins.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

// Covers all 2^20 table indices. Shifting by 12 puts the index in the top 20 bits of the 32-bit
// phase.
TEST(Nco, QuarterWaveLookupMatchesTheDefinitionEverywhere) {
    for (unsigned idx = 0; idx < (1u << 20); ++idx) {
        Phasor p = ncoPhasor(idx << 12);
        ASSERT_EQ(p.cos, ncoTableEntryDirect(idx, false)) << idx;
        ASSERT_EQ(p.sin, ncoTableEntryDirect(idx, true)) << idx;
    }
}

TEST(Nco, MixerOfTheWorkedDcInput) {
    std::int64_t i, q;
    mixReal(0x4000 * 8, ncoPhasor(0), i, q);
    EXPECT_EQ(i, 131071);
    EXPECT_EQ(q, 0);
    mixReal(0x4000 * 8, ncoPhasor(0x40000000), i, q);  // +90 degrees
    EXPECT_EQ(i, 0);
    EXPECT_EQ(q, 131071);
}

// With order 5 and decimation 30, 300 inputs form 10 outputs. Once settled, the output is 131071 ×
// 30^5 = 3,185,025,300,000, which shifted right by 20 gives 3037477.
TEST(Cic, DefaultDecimatorSettlesOnTheWorkedValue) {
    Cic cic;
    std::int32_t y = 0;
    int outputs = 0;
    for (int n = 0; n < 30 * 10; ++n)
        if (cic.step(131071, 5, 30, 20, y)) ++outputs;
    EXPECT_EQ(outputs, 10);
    EXPECT_EQ(y, 3037477);
}

TEST(Cic, FirstOrderIsAMovingSumAndBypassOnlyShifts) {
    Cic cic;
    std::int32_t y = 0;
    // Order 1, M = 4, shift 40: y = sum of the last four inputs.
    const int in[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::int32_t> out;
    for (int v : in)
        if (cic.step(v, 1, 4, 40, y)) out.push_back(y);
    // Outputs appear after the 4th and 8th inputs: 1+2+3+4 = 10 and 5+6+7+8 = 26.
    EXPECT_EQ(out, (std::vector<std::int32_t>{10, 26}));
    Cic bypass;
    // Order 0 forms an output on every input and passes -3 through unchanged. 1 << 24 exceeds the
    // 24-bit range, so it clamps.
    ASSERT_TRUE(bypass.step(-3, 0, 30, 40, y));
    EXPECT_EQ(y, -3);
    ASSERT_TRUE(bypass.step(1 << 24, 0, 30, 40, y));
    EXPECT_EQ(y, 0x7FFFFF);  // saturates instead of wrapping
}

// reg0 is register 0's value and qrv picks the model. value is the expected decode of the word and
// exponent, and k is the decoder's expected k.
struct DecodeCase {
    const char* what;
    std::uint32_t reg0;
    bool qrv;
    std::uint16_t word;
    std::uint8_t exponent;
    std::int64_t value;
    unsigned k;
};

class Decoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoder, Value) {
    const DecodeCase& c = GetParam();
    InputDecoder d = InputDecoder::fromRegister(c.reg0, c.qrv);
    EXPECT_EQ(d.decode(c.word, c.exponent), c.value) << c.what;
    EXPECT_EQ(d.k, c.k) << c.what;
}

// As an example, format 1 takes 0x7FE0 as mantissa 1023 in bits 15-5 and scales it by 2^5 for
// exponent 5. Exponent 7 clamps to that same 5. Format bits only count when bit 9 is set.
INSTANTIATE_TEST_SUITE_P(
    Formats, Decoder,
    ::testing::Values(
        DecodeCase{"fixed", 0, false, 0x8000, 0, -32768, 0},
        DecodeCase{"format bits ignored without bit 9", 0x180, false, 0x0010, 5, 16, 0},
        DecodeCase{"offset binary", 0x400, false, 0x0000, 0, -32768, 0},
        DecodeCase{"format 1 at full range", 0x200, false, 0x7FE0, 5, 1023 * 32, 0},
        DecodeCase{"format 1 exponent above range clamps", 0x200, false, 0x7FE0, 7, 1023 * 32, 0},
        DecodeCase{"format 3 negative mantissa", 0x300, false, 0xFFF8, 2, -1 * 4, 0},
        DecodeCase{"format 4 on QRX is legacy 14/2", 0x380 | 0x200, false, 0x0004, 3, 1 * 4, 0},
        DecodeCase{"format 4 on QRV is extended, k clamped to 3", 0x200 | 0x180 | (7u << 18), true,
                   0x0004, 3, 1 * 4 * 8, 3},
        DecodeCase{"format 10 (16/1), k 1", 0x200 | 0x80 | (3u << 16) | (1u << 18), true, 0x0001, 1,
                   2, 1},
        DecodeCase{"e2 = 1 is fixed point", 0x200 | (1u << 16), true, 0xFFFF, 3, -1, 0},
        DecodeCase{"QRX ignores e2", 0x200 | (3u << 16), false, 0x7FE0, 5, 1023 * 32, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return "case" + std::to_string(i.index); });

TEST(Cordic, FullScaleVectorAndPhases) {
    std::uint32_t mag, phase;
    cordic(0x7FFFFF, 0, mag, phase);
    EXPECT_NEAR(static_cast<double>(mag), 442048841.0, 100.0);
    // What is left after 20 iterations is below the last angle step.
    EXPECT_LE(phase < 0x80000000u ? phase : 0u - phase, 1400u);
    cordic(0, 0x400000, mag, phase);
    EXPECT_NEAR(static_cast<double>(phase), 1073741824.0, 5000.0);  // +90 degrees
    cordic(-0x400000, 0, mag, phase);
    EXPECT_NEAR(static_cast<double>(phase), 2147483648.0, 5000.0);  // 180 degrees
    EXPECT_NEAR(static_cast<double>(mag), 442048841.0 / 2, 100.0);
}

TEST(Agc, LimitsAndCodes) {
    // Gains are dB scaled by 2^24, so 0xFECF gives a limit of about 96 dB, and a limit field of 0
    // gives 0.
    EXPECT_NEAR(static_cast<double>(gainLimit(0xFECF)) / 16777216.0, 96.0, 1e-3);
    EXPECT_EQ(gainLimit(0), 0u);
    GainCode zero = gainCodeOf(0);
    EXPECT_EQ(zero.e, 0u);
    EXPECT_EQ(zero.m, 0u);
    // 39.8 dB: e = 6, 10^((39.8 - 36.12)/20) = 1.5270 -> m = 2159.
    GainCode g = gainCodeOf(static_cast<std::uint64_t>(39.8 * 16777216.0));
    EXPECT_EQ(g.e, 6u);
    EXPECT_NEAR(g.m, 2159.0, 1.0);
    // readBack packs the mantissa in bits 10-0 and the exponent above them. Each exponent step is
    // a factor of 2, or 6.0206 dB.
    double db =
        20 * std::log10(1 + (g.readBack() & 0x7FF) / 2048.0) + 6.0206 * (g.readBack() >> 11);
    EXPECT_NEAR(db, 39.8, 0.01);
}

TEST(Agc, DisabledUsesTheMinimumGainAndMeanLoopMovesTowardsThreshold) {
    AgcConfig cfg = AgcConfig::fromRegisters(0x00680068, 0xFECF0000, 0x12B3, 0x1A0);
    Agc agc;
    agc.reset(cfg);
    std::int32_t i = 1000, q = -1000;
    GainCode used;
    agc.apply(cfg, i, q, used);
    EXPECT_EQ(i, 1000);  // 0 dB
    EXPECT_EQ(q, -1000);
    // The same registers with 0x600 added to the last one set up the loop. The gain carries over
    // because the same Agc object is used.
    AgcConfig loop = AgcConfig::fromRegisters(0x00680068, 0xFECF0000, 0x12B3, 0x1A0 | 0x600);
    std::uint64_t before = agc.gain();
    i = 1000;
    q = 0;
    agc.apply(loop, i, q, used);
    EXPECT_GT(agc.gain(), before);  // far below the threshold: gain up
    i = 0x7FFFFF;
    q = 0;
    std::uint64_t up = agc.gain();
    agc.apply(loop, i, q, used);
    EXPECT_LT(agc.gain(), up);  // above it: gain down
}

struct SlotCase {
    unsigned type, width;
    std::uint32_t src, expected;
};

// For example, type 1 at 24 bits rounds 0x7FFFFF80 up to 0x800000 and then saturates at 0x7FFFFF.
// Type 4 at 4 bits rounds 0xF8000000 to 0x10, which wraps to 0.
TEST(Formatter, SlotWidthsRoundAndSaturateByType) {
    const SlotCase cases[] = {
        {1, 24, 0x2E590800u, 0x2E5908u},  // the worked I
        {1, 24, 0x7FFFFF80u, 0x7FFFFFu},  // rounding overflow saturates
        {2, 8, 0xFF800000u, 0x00u},       // -0.5 LSB rounds up to 0
        {2, 8, 0x80000000u, 0x80u},
        {3, 8, 0xFFFFFFFFu, 0xFFu},  // unsigned magnitude saturates
        {4, 4, 0xF8000000u, 0x0u},   // the phase wraps
        {7, 16, 0x1234C000u, 0x1235u},
        {1, 32, 0x80000001u, 0x80000001u},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(slotValue(c.type, c.width, c.src), c.expected)
            << c.type << "/" << c.width << " " << std::hex << c.src;
}

TEST(Formatter, MagnitudeAndPhaseSlotsFollowTheSampleAndItsDpdtPredecessor) {
    // Output 1 sends magnitude then phase, 32 bits each, with dp/dt over
    // three samples and gains; samples far enough apart that none waits.
    std::uint32_t reg[26] = {};
    reg[19] = 0x2A;        // dp/dt over 3 samples, phase gain 1
    reg[20] = 0x200000;    // magnitude gain 2
    reg[21] = 0x00004CCB;  // sync + (32 bits, type 3), then (32 bits, type 4)
    FormatterConfig cfg = FormatterConfig::fromRegisters(reg);
    ASSERT_TRUE(cfg.dpdt);
    ASSERT_EQ(cfg.dpdtDelay, 3u);
    // The output carries two 32-bit fields, 64 bits in all.
    ASSERT_EQ(cfg.bits1, 64u);
    Formatter f;
    FrameQueue frames;
    const std::int32_t kI[] = {100000, -300000, 2000000, -8388608, 5, 0, 4000000, -1};
    const std::int32_t kQ[] = {0, 250000, -2000000, 8388607, -5, 0, 123, 1};
    std::uint32_t phases[8];
    for (int k = 0; k < 8; ++k) {
        std::uint32_t mag;
        cordic(kI[k], kQ[k], mag, phases[k]);
        // Samples are 100 clocks apart so that no frame waits. Each sample must add exactly one
        // frame.
        f.sample(cfg, {kI[k], kQ[k], kI[k], kQ[k], 0, true}, 100 * k, 1, frames);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(k + 1));
        const SerialFrame& fr = frames[k];
        std::uint64_t bits = fr.sd1[0];  // stream bits 0-63, MSB of each field first
        std::uint32_t magField = 0, phaseField = 0;
        // Stream bit b is the b-th bit sent, with the MSB first, so each field is rebuilt by
        // shifting its bits in at the bottom.
        for (int b = 0; b < 32; ++b) {
            magField = magField << 1 | ((bits >> b) & 1u);
            phaseField = phaseField << 1 | ((bits >> (32 + b)) & 1u);
        }
        // The expected magnitude field is the CORDIC magnitude shifted left by 2 and clamped to 32
        // bits.
        std::uint64_t m = std::uint64_t{mag} << 2;
        EXPECT_EQ(magField, m > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m)) << k;
        // dp/dt is the phase minus the phase three samples earlier, taken as 0 until three samples
        // exist, then shifted left once and allowed to wrap modulo 2^32.
        std::uint32_t older = k >= 3 ? phases[k - 3] : 0;
        EXPECT_EQ(phaseField, (phases[k] - older) << 1) << k;
        // The monitor latches the last sample's magnitude and phase.
        auto mon = f.monitor();
        // Monitor entry 5 holds the magnitude's low 16 bits and entry 6 the phase's top 16 bits.
        EXPECT_EQ(mon[5], static_cast<std::uint16_t>(mag)) << k;
        EXPECT_EQ(mon[6], static_cast<std::uint16_t>(phases[k] >> 16)) << k;
    }
}

TEST(EngineProgram, WorkedFir1InstructionDecodesToHb5FromRom) {
    testing::ManualClock clock;
    auto board = makeSimEvalBoard(clock);
    const std::uint32_t words[] = {0x2B0804C8, 0x03004800, 0x3D402007, 0x019FF006};
    // The four words go into instruction 0's slots at 0x100-0x103 of channel 0.
    for (unsigned j = 0; j < 4; ++j)
        board->writeChip(static_cast<std::uint16_t>(0x0100 + j), words[j]);
    EngineProgram p = EngineProgram::decode(board->chip(), 0);
    const Instruction& ins = p.instructions[0];
    ASSERT_EQ(ins.type, InstructionType::Stage);
    EXPECT_EQ(ins.kind, StageKind::SymmetricOdd);
    EXPECT_TRUE(ins.halfband);
    EXPECT_EQ(ins.taps, 23);
    EXPECT_EQ(ins.decimation, 2u);
    EXPECT_EQ(ins.size, 32u);
    EXPECT_EQ(ins.dest, 1u);
    EXPECT_TRUE(ins.serial);
    EXPECT_EQ(ins.next, 2u);
    EXPECT_EQ(ins.cost, 9u);
    // Taps w24, 0, w25, ... w29, w30 (centre), mirrored; 13 non-zero.
    ASSERT_EQ(ins.nonZero.size(), 13u);
    std::int64_t sum = 0;
    for (const Tap& t : ins.nonZero) {
        sum += t.re;
        // A 23-tap halfband has non-zero taps only at even indices plus the centre tap, index 11.
        EXPECT_TRUE(t.index % 2 == 0 || t.index == 11) << t.index;
    }
    EXPECT_EQ(ins.nonZero[0].re, static_cast<std::int32_t>(romWord(24)) >> 8);
    // The taps are Q23, so a sum near 1.0 means unity gain at DC.
    EXPECT_NEAR(static_cast<double>(sum) / (1 << 23), 0.99999, 1e-5);
    EXPECT_FALSE(p.hasEnd);
    // There is no end instruction, and the decoded FIFO address is 384.
    EXPECT_EQ(p.fifoAddress, 384u);
}

TEST(MersenneTwister, ReferenceInitByArrayOutputs) {
    MersenneTwister mt;
    mt.initByArray({0x123, 0x234, 0x345, 0x456});
    // These are the first five outputs of standard MT19937 seeded by init_by_array with these four
    // keys, so any change to the seeding or tempering breaks them.
    EXPECT_EQ(mt.next(), 1067595299u);
    EXPECT_EQ(mt.next(), 955945823u);
    EXPECT_EQ(mt.next(), 477289528u);
    EXPECT_EQ(mt.next(), 4107218783u);
    EXPECT_EQ(mt.next(), 4228976476u);
}

struct EncodeCase {
    const char* what;
    PortFormat format;
    double s;
    std::uint16_t word;
    std::uint8_t exponent;
};

TEST(InputGenerator, EncodesLikeTheConverterItImitates) {
    PortFormat fixed;
    PortFormat offset;
    offset.offsetBinary = true;
    PortFormat float1;
    float1.floating = true;
    float1.code = 1;
    // In fixed point, the word is floor(s × 32768 + 0.5), saturating at 0x7FFF, so -0.5/32768
    // rounds to 0. In floating format 1, s = word / 32768 × 2^(e − 5). For example, 0.25 = (512 <<
    // 5) / 32768 × 2^(4 − 5).
    const EncodeCase cases[] = {
        {"half scale", fixed, 0.5, 0x4000, 0},
        {"full scale saturates", fixed, 1.0, 0x7FFF, 0},
        {"negative full scale", fixed, -1.0, 0x8000, 0},
        {"rounding is floor(x + 0.5)", fixed, -0.5 / 32768, 0x0000, 0},
        {"offset binary", offset, 0.0, 0x8000, 0},
        {"float smallest exponent that fits", float1, 1.0 / 1024, 32 << 5, 0},
        {"float at the top saturates at E = R", float1, 1.0, 1023 << 5, 5},
        {"float mid range", float1, 0.25, 1024 / 2 << 5, 4},
    };
    for (const EncodeCase& c : cases) {
        std::uint16_t w;
        std::uint8_t e;
        InputGenerator::encode(c.format, c.s, w, e);
        EXPECT_EQ(w, c.word) << c.what;
        EXPECT_EQ(e, c.exponent) << c.what;
    }
}

TEST(InputGenerator, EniPatterns) {
    SignalSettings s;
    // Every 4 with offset 1 gives clocks 1 and 5. A rate of 16.25 MHz on a 65 MHz clock fires
    // every fourth clock, starting at clock 3. Off never fires.
    s.ports[0].eni = {EniPattern::Kind::Every, 4, 1, 0};
    s.ports[1].eni = {EniPattern::Kind::Rate, 1, 0, 16.25e6};  // every fourth clock at 65 MHz
    s.ports[2].eni = {EniPattern::Kind::Off, 1, 0, 0};
    InputGenerator g(s);
    std::string a, b, c;
    for (int n = 0; n < 8; ++n) {
        a += g.eni(0, n, 65e6) ? '1' : '0';
        b += g.eni(1, n, 65e6) ? '1' : '0';
        c += g.eni(2, n, 65e6) ? '1' : '0';
    }
    EXPECT_EQ(a, "01000100");
    EXPECT_EQ(b, "00010001");
    EXPECT_EQ(c, "00000000");
}

}  // namespace
}  // namespace qrx::sim

namespace qrx::sim {
namespace {

TEST(FrameQueue, KeepsTimeOrderAndDropsTheOldestBeyondItsCapacity) {
    FrameQueue q;
    auto frame = [](std::int64_t first) {
        SerialFrame f;
        f.firstPeriod = first;
        return f;
    };
    // Pushing kCapacity + 3 frames keeps the newest kCapacity, so the front is frame 3 and index i
    // holds frame i + 3. Checking every 997th index samples the whole buffer.
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(FrameQueue::kCapacity) + 3; ++k)
        q.push(frame(k));
    ASSERT_EQ(q.size(), FrameQueue::kCapacity);
    EXPECT_EQ(q.front().firstPeriod, 3);
    for (std::size_t i = 0; i < q.size(); i += 997)
        EXPECT_EQ(q[i].firstPeriod, static_cast<std::int64_t>(i) + 3);
    q.popFront();
    // The queue keeps push order: -1 goes to the back even though it is earlier than every other
    // frame.
    q.push(frame(-1));
    EXPECT_EQ(q.front().firstPeriod, 4);
    EXPECT_EQ(q[q.size() - 1].firstPeriod, -1);
    // After clear(), the next push becomes the front again.
    q.clear();
    EXPECT_TRUE(q.empty());
    q.push(frame(9));
    EXPECT_EQ(q.front().firstPeriod, 9);
}

}  // namespace
}  // namespace qrx::sim
