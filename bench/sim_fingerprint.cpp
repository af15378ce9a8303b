// Fingerprint of the simulated chip's output: 40 ms of a varied four-channel
// configuration (tones, noise, chirp, impulses, a complex port with a gated
// enable), hashed over captures, output pins and monitor read-backs. Speed
// work on the simulator must leave the printed value unchanged.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/clock.h"
#include "sim/board/sim_eval_board.h"
#include "sim_bench_setup.h"

namespace {

// Time moves 7 µs on every read and by the full amount on each sleep. A run therefore sees the
// same sequence of times on any machine and under any load, which the hash needs in order to be
// reproducible.
class StepClock final : public qrx::Clock {
  public:
    std::int64_t micros = 0;
    // The value is returned after adding 7, so the first read gives 7, the second 14, and so on.
    std::int64_t microsOfDay() override { return micros += 7; }
    void sleepMs(int ms) override { micros += ms * 1000LL; }
};

// This is parsed by parseSignalSettings into the board options at the start of every run. Editing
// any line of it changes the inputs and with them the printed fingerprint.
const char* kSignal =
    "[AIN]\ntone 1.0e6 -6 0\nnoise -60\ndc 0.01\n"
    "[BIN]\ntone 5e6 -10 30\nimpulse 6500 0.2\n"
    "[CIN]\nchirp 0 10e6 0.01 -6\n"
    "[DIN]\nctone -2.5e5 -3\nnoise -80\ncomplex 1\neni every 3 1\nseed 7\n";

// Each step depends on both the running hash and the new value, so the same values in a different
// order give a different result. Dropping one value also gives a different result.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0x100000001B3ull;
}

// When the settings do not parse, it returns 0 and leaves the reason in `error`. Callers must test
// `error`, not the value. Each run builds a fresh board on a fresh StepClock, so two calls give
// the same hash.
std::uint64_t fingerprintOfRun(std::string& error) {
    StepClock clock;
    qrx::sim::SimBoardOptions options;
    if (!qrx::sim::parseSignalSettings(kSignal, options.signal, error)) return 0;
    auto board = qrx::sim::makeSimEvalBoard(clock, options);
    qrx::bench::programCommon(*board);
    for (unsigned c = 0; c < 4; ++c)
        qrx::bench::programChannel(*board, c, 0xFC0FC0FDu + c * 0x01234567u);
    board->writeChip(0xF809, 0);
    std::uint64_t h = 0;
    // `idle` takes microseconds (sim_realtime.cpp idles kSliceMicros = 10000 for 10 ms). So 40
    // slices of 1000 are the 40 ms the header names.
    for (int slice = 0; slice < 40; ++slice) {
        board->idle(1000);
        auto pins = board->outputPins();
        for (unsigned x = 0; x < 4; ++x)
            h = mix(h, pins.sync[x] | pins.sd1[x] << 1 | pins.sd2[x] << 2);
        for (unsigned c = 0; c < 4; ++c)
            h = mix(h, board->readChip(static_cast<std::uint16_t>((c << 12) | 0xF)));
        board->writeRegister(2, 255);
        // The value is 0x3C30: 3 << 4 is 0x30, and OR with 0x3C00 adds 0x3C00.
        board->writeRegister(3, static_cast<std::uint16_t>((3 << 4) | 0x3C00));
        board->writeRegister(1, 0);
        board->writeRegister(1, 1);
        board->writeRegister(1, 3);
        // The 256 captured words of each slice enter the hash in order, after the pins and
        // read-backs of that slice.
        for (std::uint16_t w : board->readCaptureBlock(256)) h = mix(h, w);
        // Board time is hashed as well. A change in how far `idle` advances the board shows up
        // even when every output agrees.
        h = mix(h, static_cast<std::uint64_t>(board->boardTime()));
    }
    return h;
}

// Registered with Iterations(1) below, so the loop runs once. The time reported is one full
// 40-slice run.
void fingerprint(benchmark::State& state) {
    qrx::bench::useVectorIsaFromEnvironment();
    std::uint64_t h = 0;
    std::string error;
    for (auto _ : state) {
        h = fingerprintOfRun(error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    // The hash of the last run is printed as 16 zero-padded hex digits. This is the value speed
    // work must leave unchanged.
    std::fprintf(stderr, "fingerprint %016llx\n", static_cast<unsigned long long>(h));
}

// The same run with the kernels of every instruction set this CPU has: they
// must all give the value above.
void fingerprintOfEveryIsa(benchmark::State& state) {
    // The current set is kept so it can be restored after the loop, which changes it for every
    // candidate.
    const qrx::sim::VectorIsa chosen = qrx::sim::vectorIsa();
    std::string error;
    for (auto _ : state) {
        for (auto isa : {qrx::sim::VectorIsa::portable, qrx::sim::VectorIsa::avx2,
                         qrx::sim::VectorIsa::avx512}) {
            // A set this CPU cannot run is refused by useVectorIsa and is skipped, so only the
            // supported sets print a line.
            if (!qrx::sim::useVectorIsa(isa)) continue;
            std::uint64_t h = fingerprintOfRun(error);
            std::fprintf(stderr, "fingerprint %016llx with %s\n",
                         static_cast<unsigned long long>(h), qrx::sim::vectorIsaName(isa));
        }
    }
    // Restores the set that was chosen on entry, so benchmarks run after this one use it again.
    qrx::sim::useVectorIsa(chosen);
}

BENCHMARK(fingerprint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(fingerprintOfEveryIsa)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
