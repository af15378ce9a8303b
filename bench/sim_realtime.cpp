// Real-time factor of the simulated chip: simulated seconds per wall-clock
// second, with the default configuration on one channel and on all four
// channels fed from the input generators at 65 MHz.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "sim/sim_eval_board.h"
#include "ui/clock.h"

namespace {

class FrozenClock final : public qrx::Clock {
  public:
    std::int64_t microsOfDay() override { return 0; }
    void sleepMs(int) override {}
};

const std::uint32_t kProgram[] = {
    0x00000001, 0,          0,          0,           // start
    0x2B0804C8, 0x03004800, 0x3D402007, 0x019FF006,  // HB5, decimate by 2, to the FIFO
    0x00000107, 0x00000D80, 0,          0,           // end
};

void programChannel(qrx::sim::SimBoard& b, unsigned c) {
    auto a = [c](unsigned off) { return static_cast<std::uint16_t>((c << 12) | off); };
    b.writeChip(a(10), 0xBF5D303B);
    for (unsigned j = 0; j < sizeof kProgram / sizeof kProgram[0]; ++j)
        b.writeChip(a(0x100 + j), kProgram[j]);
    // Port c, ENI pin, gated, fixed point; NCO near the port's tone.
    const std::uint32_t regs[26] = {(c << 13) | 0x001C0000,
                                    0,
                                    29,
                                    3,
                                    0x00050018,
                                    0xFC0FC0FD,
                                    0,
                                    0x3FFFFFFF,
                                    0xFFF75800,
                                    0,
                                    0x3F5D303B,
                                    0,
                                    0x00200802,
                                    2,
                                    0,
                                    0,
                                    0x00680068,
                                    0xFECF0000,
                                    0x12B3,
                                    0x1A0,
                                    (0x00011000u << c),
                                    0xC1,
                                    0,
                                    0x42,
                                    0,
                                    0};
    for (unsigned r = 0; r < 26; ++r) b.writeChip(a(r), regs[r]);
}

void realTime(benchmark::State& state) {
    FrozenClock clock;
    auto board = qrx::sim::makeSimEvalBoard(clock);
    board->writeChip(0xF801, 0x0089000F);
    board->writeChip(0xF802, 0x7F7F7FFF);
    board->writeChip(0xF803, 9);
    board->writeChip(0xF804, 0x001C9400);
    board->writeChip(0xF805, 0x003B0001);
    unsigned channels = static_cast<unsigned>(state.range(0));
    for (unsigned c = 0; c < channels; ++c) programChannel(*board, c);
    // Channels not in use take the uP register with the enable bit off.
    for (unsigned c = channels; c < 4; ++c)
        board->writeChip(static_cast<std::uint16_t>(c << 12), 0x9800);
    board->writeChip(0xF809, 0);
    constexpr std::int64_t kSliceMicros = 10000;  // 10 ms of board time per iteration
    double simulated = 0;
    for (auto _ : state) {
        board->idle(kSliceMicros);
        simulated += kSliceMicros * 1e-6;
    }
    state.counters["realtime_factor"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["board_time_s"] = static_cast<double>(board->boardTime()) / 65e6;
}

BENCHMARK(realTime)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
