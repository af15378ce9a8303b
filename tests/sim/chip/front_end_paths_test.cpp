// The front end's chunk path (NCO values computed a piece at a time, the
// CIC in 64 bits, mixer and CIC in separate passes) against its clock-by-clock
// path, which reads the NCO table and runs the 128-bit CIC.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sim/chip/front_end.h"
#include "sim/chip/nco.h"

namespace qrx::sim {
namespace {

// One front-end setup, run through both the clock-by-clock path and the chunk path.
struct FrontEndCase {
    const char* name;
    // Order 0 is the bypassed CIC case.
    unsigned order;
    std::uint32_t decimation;
    unsigned shift;
    bool coarse;
    bool eniFromPin;  // else the ENI bit, always on
    bool pn;
    bool interpolated;
    // This value goes straight into ncoActive on both front ends.
    std::uint32_t ncoStep;
    bool switchedOff = false;  // the ENI bit off: no clock enabled
    bool offsetBinary = false;
    bool silentLater = false;  // the port silent (words of value 0) after clock 6000
    bool silentThroughout = false;  // silent from the first clock: the CIC stays at rest
};

// The cases cover CIC orders 0 to 5, wide and narrow shifts, gated and bit-driven enables, PN,
// interpolation, offset binary and silent input.
const FrontEndCase kCases[] = {
    {"default", 5, 30, 20, false, false, false, false, 0xFC0FC0FD},
    {"order 1 decimate 1", 1, 1, 40, false, false, false, false, 0x12345679},
    {"order 3 wide shift", 3, 7, 2, false, false, false, false, 0x40000000},
    {"order 5 wide shift", 5, 30, 0, false, false, false, false, 0x12345679},
    {"gated wide shift with pn", 5, 30, 3, false, true, true, false, 0x12345679},
    {"coarse rotation", 4, 16, 24, true, false, false, false, 0x0F0F0F0F},
    {"gated with pn", 5, 30, 20, false, true, true, false, 0x80000001},
    {"interpolated", 2, 5, 30, false, true, true, true, 0x00000001},
    {"bypassed cic", 0, 30, 40, false, true, false, false, 0xFFFFFFFF},
    {"switched off", 5, 30, 20, false, false, false, false, 0xFC0FC0FD, true},
    {"offset binary", 5, 13, 20, false, false, false, false, 0x0FC0FC0F, false, true},
    {"silent later", 5, 30, 20, false, false, false, false, 0xFC0FC0FD, false, false, true},
    {"silent later offset binary", 3, 7, 36, false, false, false, false, 0x12345679, false, true,
     true},
    {"silent throughout", 5, 30, 20, false, false, false, false, 0xFC0FC0FD, false, false, false,
     true},
    {"silent throughout offset binary", 4, 7, 36, false, false, false, false, 0x12345679, false,
     true, false, true},
};

class FrontEndPaths : public ::testing::TestWithParam<FrontEndCase> {};

TEST_P(FrontEndPaths, ChunksGiveTheOutputsOfTheClockByClockPath) {
    const FrontEndCase& c = GetParam();
    FrontEndConfig cfg;
    cfg.cicOrder = c.order;
    cfg.cicDecimation = c.decimation;
    cfg.cicShift = c.shift;
    // The enable comes from the ENI bit unless the case takes it from the pin. Only the pin path
    // gets a demultiplexer delay, of 2.
    cfg.eniBitMode = !c.eniFromPin;
    cfg.eniBit = !c.switchedOff;
    cfg.demuxDelay = c.eniFromPin ? 2 : 0;
    cfg.pnEnabled = c.pn;
    cfg.pnLevel = 1234;
    cfg.interpolated = c.interpolated;
    cfg.decoder.offsetBinary = c.offsetBinary;
    cfg.phaseOffset = 0x01230000;
    cfg.ncoStepOffset = 0x100;
    if (c.coarse) {
        cfg.coarseRotation = true;
        cfg.rotCos = 5931642;  // about 45 degrees at 2^23
        cfg.rotSin = -5931642;
    }
    constexpr unsigned kClocks = 20000;
    // A fixed seed of 7 gives every case and every run the same stimulus.
    std::mt19937 rng(7);
    std::vector<std::uint16_t> word(kClocks);
    std::vector<std::uint8_t> exponent(kClocks), eni(kClocks), pn(kClocks);
    for (unsigned k = 0; k < kClocks; ++k) {
        word[k] = static_cast<std::uint16_t>(rng());
        if ((c.silentLater && k >= 6000) || c.silentThroughout)
            word[k] = c.offsetBinary ? 0x8000 : 0;
        // The enable is on for about two clocks in three.
        eni[k] = rng() % 3 != 0;
        pn[k] = rng() & 1u;
    }

    FrontEnd clocked, chunked;
    clocked.ncoActive = chunked.ncoActive = c.ncoStep;
    std::vector<FrontEnd::Output> expected;
    // The reference path calls clock() once per sample and records the clock index of each formed
    // output.
    for (unsigned k = 0; k < kClocks; ++k) {
        std::int32_t i, q;
        if (clocked.clock(cfg, {word[k], exponent[k], eni[k] != 0, pn[k] != 0}, i, q))
            expected.push_back({k, i, q});
    }
    // Uneven chunks, so pieces and chunks end mid-decimation.
    std::vector<FrontEnd::Output> got, out(kClocks);
    // The sizes add up to exactly 20000. Their lengths are deliberately uneven.
    const unsigned kSizes[] = {1, 1023, 1025, 4096, 7, 13848};
    unsigned at = 0;
    for (unsigned size : kSizes) {
        // runChunk returns its outputs indexed from the chunk start, so adding `at` makes them
        // absolute. out holds kClocks entries because a chunk never forms more outputs than it has
        // clocks; with decimation 1 it forms one per clock.
        unsigned n =
            chunked.runChunk(cfg, size, &word[at], &exponent[at], &eni[at], &pn[at], out.data());
        for (unsigned j = 0; j < n; ++j) got.push_back({out[j].index + at, out[j].i, out[j].q});
        at += size;
    }
    ASSERT_EQ(at, kClocks);
    ASSERT_EQ(got.size(), expected.size());
    // A switched-off front end forms no outputs. Every other case must form more than 100, so that
    // the comparison means something.
    if (!c.switchedOff) {
        ASSERT_GT(expected.size(), 100u);
    }
    for (std::size_t j = 0; j < got.size(); ++j) {
        ASSERT_EQ(got[j].index, expected[j].index) << j;
        ASSERT_EQ(got[j].i, expected[j].i) << j;
        ASSERT_EQ(got[j].q, expected[j].q) << j;
    }
    // The state left after the run must also agree, not just the outputs.
    EXPECT_EQ(chunked.ncoPhase, clocked.ncoPhase);
    EXPECT_EQ(chunked.outI, clocked.outI);
    EXPECT_EQ(chunked.outQ, clocked.outQ);
    // The enable history carries on alike: switched on again, the same outputs.
    cfg.eniBit = true;
    std::int32_t i1, q1, i2, q2;
    for (unsigned k = 0; k < 64; ++k) {
        ClockInputs in{word[k], exponent[k], eni[k] != 0, pn[k] != 0};
        bool formed = clocked.clock(cfg, in, i1, q1);
        ASSERT_EQ(formed, chunked.clock(cfg, in, i2, q2)) << k;
        if (formed) {
            ASSERT_EQ(i1, i2) << k;
        }
    }
}

// Spaces become underscores, because gtest parameter names cannot contain spaces.
INSTANTIATE_TEST_SUITE_P(FrontEnd, FrontEndPaths, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST(FrontEnd, ComputedNcoValuesAreTheTableOnThisMachine) {
    // Otherwise the front end falls back to the table: still right, slower.
    EXPECT_TRUE(ncoComputedExact());
    // The indices are the first and last 20-bit entries and both sides of each quadrant boundary
    // (0x40000, 0x80000, 0xC0000).
    std::uint32_t idx[] = {0, 1, 0x3FFFF, 0x40000, 0x40001, 0x80000, 0xC0000, 0xFFFFF};
    double c[8], s[8];
    // The computed cos and sin values must equal the table exactly, not just approximately.
    ncoComputed(idx, 8, c, s);
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_EQ(c[k], ncoTableEntryDirect(idx[k], false)) << idx[k];
        EXPECT_EQ(s[k], ncoTableEntryDirect(idx[k], true)) << idx[k];
    }
}

}  // namespace
}  // namespace qrx::sim
