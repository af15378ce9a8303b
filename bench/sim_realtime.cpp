// Real-time factor of the simulated chip: simulated seconds per wall-clock
// second, with the default configuration on one channel and on all four
// channels fed from the input generators at 65 MHz. Each is measured with
// the widest instruction set of the CPU and with AVX2 beside it, as most
// machines that run the program have AVX2 and no AVX-512 (QRX_VECTOR_ISA
// measures one set alone). realTime's CPU column is the process's: both
// threads of the simulator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "competing_load.h"
#include "sim/board/sim_eval_board.h"
#include "sim_bench_setup.h"

namespace {

class FrozenClock final : public qrx::Clock {
  public:
    std::int64_t microsOfDay() override { return 0; }
    void sleepMs(int) override {}
};

std::unique_ptr<qrx::sim::SimEvalBoard> makeBoard(qrx::Clock& clock, unsigned channels) {
    auto board = qrx::sim::makeSimEvalBoard(clock);
    qrx::bench::programCommon(*board);
    for (unsigned c = 0; c < channels; ++c) qrx::bench::programChannel(*board, c, 0xFC0FC0FD);
    // Channels not in use take the uP register with the enable bit off.
    for (unsigned c = channels; c < 4; ++c)
        board->writeChip(static_cast<std::uint16_t>(c << 12), 0x9800);
    board->writeChip(0xF809, 0);
    return board;
}

constexpr std::int64_t kSliceMicros = 10000;  // 10 ms of board time per iteration

void realTime(benchmark::State& state, qrx::sim::VectorIsa isa) {
    qrx::sim::useVectorIsa(isa);
    FrozenClock clock;
    auto board = makeBoard(clock, static_cast<unsigned>(state.range(0)));
    double simulated = 0;
    for (auto _ : state) {
        board->idle(kSliceMicros);
        simulated += kSliceMicros * 1e-6;
    }
    state.counters["realtime_factor"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["board_time_s"] = static_cast<double>(board->boardTime()) / 65e6;
}

// The same with competing CPU-bound threads: each iteration runs one slice
// quiet and one loaded, and the ratio of the two factors says what a busy
// machine costs the simulator.
void realTimeLoaded(benchmark::State& state, qrx::sim::VectorIsa isa) {
    qrx::sim::useVectorIsa(isa);
    FrozenClock clock;
    auto board = makeBoard(clock, static_cast<unsigned>(state.range(0)));
    qrx::bench::QuietAndLoaded seconds;
    double simulated = 0;
    for (auto _ : state) {
        qrx::bench::timeQuietAndLoaded([&] { board->idle(kSliceMicros); },
                                       qrx::bench::competingThreads(), seconds);
        simulated += kSliceMicros * 1e-6;
    }
    const double quiet = simulated / seconds.quietSeconds;
    const double loaded = simulated / seconds.loadedSeconds;
    state.counters["quiet_factor"] = quiet;
    state.counters["loaded_factor"] = loaded;
    state.counters["loaded_to_quiet"] = loaded / quiet;
}

std::vector<qrx::sim::VectorIsa> isasToMeasure() {
    if (auto chosen = qrx::bench::vectorIsaFromEnvironment()) return {*chosen};
    const auto widest = qrx::bench::widestVectorIsa();
    if (widest == qrx::sim::VectorIsa::avx512) return {widest, qrx::sim::VectorIsa::avx2};
    return {widest};
}

// realTime/avx512/4, realTime/avx2/4, ...: the sets side by side in one run.
const bool kRegistered = [] {
    for (auto isa : isasToMeasure()) {
        const std::string name = qrx::sim::vectorIsaName(isa);
        benchmark::RegisterBenchmark(("realTime/" + name).c_str(), realTime, isa)
            ->Arg(1)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->MinTime(2.0);
    }
    for (auto isa : isasToMeasure()) {
        const std::string name = qrx::sim::vectorIsaName(isa);
        benchmark::RegisterBenchmark(("realTimeLoaded/" + name).c_str(), realTimeLoaded, isa)
            ->Arg(1)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(4.0);
    }
    return true;
}();

}  // namespace
