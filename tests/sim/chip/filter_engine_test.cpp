// The filter engine on hand-built programs: interpolating halfband, the
// resampler's timing NCO, FIR1's start offset and runs dropped while busy.
#include "sim/chip/filter_engine.h"

#include <gtest/gtest.h>

#include "chip/coefficient_rom.h"
#include "sim/chip/chip_model.h"
#include "sim/chip/engine_program.h"
#include "sim/sim_test_support.h"

namespace qrx::sim {
namespace {

struct Stage {
    unsigned opcode = 5;
    unsigned entry = 0x008;
    unsigned dest = 1, next = 0;
    bool fir1Active = false;
    unsigned coefAddress = 0, decimation = 1, sizeCode = 2, dataAddress = 0;
    int tapOffset = -1;
    unsigned inputsPerRun = 1, outputsPerRun = 1, macs = 2, fold = 0;
};

std::array<std::uint32_t, 4> encode(const Stage& s) {
    std::uint32_t control = (s.dest << 7) | (1u << 6) | s.next;
    return {(s.fir1Active ? 1u << 29 : 0u) | (control << 18) | (s.opcode << 9) | s.entry,
            (s.coefAddress << 21) | (s.decimation << 13) | (s.sizeCode << 10) | s.dataAddress,
            ((static_cast<std::uint32_t>(s.tapOffset) & 0x1FFu) << 21) | (s.inputsPerRun << 12) |
                ((s.outputsPerRun - 1) << 3) | 7u,
            (s.fold << 22) | (s.macs - 1)};
}

class Engine : public ::testing::Test {
  protected:
    void load(const Stage& stage, std::uint32_t reg11 = 0) {
        auto w = encode(stage);
        for (unsigned j = 0; j < 4; ++j)
            board->writeChip(static_cast<std::uint16_t>(0x100 + j), w[j]);
        board->writeChip(0x0104, 0x107);  // end
        board->writeChip(0x0105, 0xD80);
        board->writeChip(0x000B, reg11);
        program = EngineProgram::decode(board->chip(), 0);
        cfg.period = 1;
        cfg.startOffsetEnabled = (reg11 >> 9) & 1u;
        cfg.startOffset = static_cast<int>(reg11 & 0xFF);
        engine.reset(board->chip().channel(0));
    }

    // Feeds samples `spacing` clocks apart; returns every delivered I.
    std::vector<std::int32_t> feed(const std::vector<std::int32_t>& xs,
                                   std::int64_t spacing = 100) {
        std::vector<std::int32_t> out;
        std::int64_t t = 0;
        for (std::int32_t x : xs) {
            for (std::int64_t k = 0; k < spacing; ++k, ++t) {
                if (engine.deliveryDue(t)) {
                    for (const auto& o : engine.delivery()) out.push_back(o.sample.i);
                    engine.deliveryDone();
                }
                if (k == 0) engine.input({x, 0}, t, cfg, program, board->chip().channel(0));
            }
        }
        return out;
    }

    testing::ManualClock clock;
    std::unique_ptr<SimEvalBoard> board = makeSimEvalBoard(clock);
    EngineProgram program;
    EngineConfig cfg;
    FilterEngine engine;
};

TEST_F(Engine, InterpolatingHalfbandGivesTapsThenTheDelayedCopy) {
    Stage ihb1;
    ihb1.opcode = 9;
    ihb1.coefAddress = 31;
    ihb1.tapOffset = -11;  // N = 23
    ihb1.macs = 6;
    ihb1.sizeCode = 1;  // 16 words
    load(ihb1);
    std::vector<std::int32_t> in(12, 0);
    in[0] = 1 << 22;  // 0.5
    std::vector<std::int32_t> out = feed(in);
    ASSERT_EQ(out.size(), 24u);
    // Even taps h[0], h[2], ... = w31..w36, w36..w31, each times one half.
    const unsigned words[] = {31, 32, 33, 34, 35, 36, 36, 35, 34, 33, 32, 31};
    for (unsigned k = 0; k < 12; ++k) {
        std::int64_t h = static_cast<std::int32_t>(romWord(words[k])) >> 8;
        EXPECT_EQ(out[2 * k], (h * (1 << 22) + (1 << 22)) >> 23) << k;
        EXPECT_EQ(out[2 * k + 1], k == 5 ? 1 << 22 : 0) << k;  // copy of x[k - 5]
    }
}

TEST_F(Engine, ResamplerAtHalfRateKeepsDcWithinThePrototypeGain) {
    Stage r;
    r.opcode = 8;
    r.coefAddress = 288;
    r.tapOffset = -5;  // 6 taps x 32 phases
    r.sizeCode = 0;
    r.dataAddress = 64;
    r.macs = 6;
    load(r);
    engine.loadTimingStep(std::uint64_t{1} << 63);  // ratio 1/2
    std::vector<std::int32_t> out = feed(std::vector<std::int32_t>(40, 1 << 22));
    ASSERT_EQ(out.size(), 20u);
    for (std::size_t k = 3; k < out.size(); ++k) {
        double gain = out[k] / static_cast<double>(1 << 22);
        EXPECT_GT(gain, 0.9932);
        EXPECT_LT(gain, 0.9978);
    }
}

TEST_F(Engine, StartOffsetMovesTheDecimationPhase) {
    Stage bypass;
    bypass.decimation = 2;
    bypass.fir1Active = true;
    std::vector<std::int32_t> in;
    for (int k = 1; k <= 8; ++k) in.push_back(1000 * k);
    load(bypass);
    EXPECT_EQ(feed(in), (std::vector<std::int32_t>{1000, 3000, 5000, 7000}));
    load(bypass, 0x200 | 1);
    EXPECT_EQ(feed(in), (std::vector<std::int32_t>{0, 2000, 4000, 6000}));
    bypass.fir1Active = false;  // the offset only acts on FIR1
    load(bypass, 0x200 | 1);
    EXPECT_EQ(feed(in), (std::vector<std::int32_t>{1000, 3000, 5000, 7000}));
}

// Decimations that are powers of two and others, offsets past the first
// samples: a sample k (from 1) forms an output when d divides k - s, and
// the output is the sample before it.
TEST_F(Engine, StartOffsetPhaseHoldsForEveryDecimation) {
    std::vector<std::int32_t> in;
    for (int k = 1; k <= 24; ++k) in.push_back(1000 * k);
    for (unsigned d : {3u, 4u, 5u, 8u}) {
        for (int s : {0, 2, 5, 11}) {
            Stage bypass;
            bypass.decimation = d;
            bypass.fir1Active = true;
            load(bypass, 0x200 | static_cast<std::uint32_t>(s));
            std::vector<std::int32_t> expected;
            for (int k = 1; k <= 24; ++k)
                if ((k - s) % static_cast<int>(d) == 0) expected.push_back(1000 * (k - 1));
            EXPECT_EQ(feed(in), expected) << "decimation " << d << ", offset " << s;
        }
    }
}

TEST_F(Engine, RunsTriggeredWhileBusyAreDropped) {
    Stage slow;
    slow.inputsPerRun = 45;  // cost 1 + 45 + 2 = 48 clocks per run
    load(slow);
    std::vector<std::int32_t> in;
    for (int k = 1; k <= 20; ++k) in.push_back(1000 * k);
    // One input every 10 clocks: only every fifth run finds the engine free.
    std::vector<std::int32_t> out = feed(in, 10);
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 5000, 10000, 15000}));
}

}  // namespace
}  // namespace qrx::sim
