// One channel's front end (decode, NCO and mixer, fifth-order CIC) over a
// chunk of clocks with the port read on every clock: time per clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/chip/front_end.h"
#include "sim/chip/signal_path.h"
#include "sim_bench_setup.h"

namespace {

void frontEnd(benchmark::State& state) {
    qrx::bench::useVectorIsaFromEnvironment();
    qrx::sim::FrontEndConfig cfg;
    cfg.source = 0;
    cfg.cicOrder = 5;
    cfg.cicDecimation = 30;
    cfg.cicShift = static_cast<unsigned>(state.range(0));
    constexpr unsigned kCount = qrx::sim::SignalPath::kChunkClocks;
    std::vector<std::uint16_t> word(kCount);
    std::vector<std::uint8_t> exponent(kCount), eni(kCount, 1), pn(kCount);
    for (unsigned k = 0; k < kCount; ++k)
        word[k] = static_cast<std::uint16_t>(k * 2654435761u >> 16);
    std::vector<qrx::sim::FrontEnd::Output> out(kCount);
    qrx::sim::FrontEnd fe;
    fe.ncoActive = 0xFC0FC0FD;
    for (auto _ : state) {
        unsigned n = fe.runChunk(cfg, kCount, word.data(), exponent.data(), eni.data(), pn.data(),
                                 out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Shift 20 is the default set's; shift 0 keeps the CIC registers in 128 bits.
BENCHMARK(frontEnd)->Arg(20)->Arg(0);

}  // namespace
