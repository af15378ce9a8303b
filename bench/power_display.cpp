// Speed of the live spectrum: one block's numbers, one drawn frame, and the
// frame rate of Run and Display on the simulated board at the defaults.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "board/board_access.h"
#include "board/program_board.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "measure/run_display.h"
#include "measure/power_plot.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_usb_device.h"
#include "base/clock.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"

namespace qrx {
namespace {

void fillTone(SpectrumState& state) {
    for (int n = 0; n < kSpectrumLength; ++n) {
        double phase = 2 * std::numbers::pi * 10.3 * n / kSpectrumLength;
        state.buffer[n] = {0.5 * std::cos(phase), 0.5 * std::sin(phase)};
    }
}

void BM_SpectrumBlock(benchmark::State& bench) {
    SpectrumState state;
    fillTone(state);
    computeSpectrum(state);  // the plan is made once, outside the loop
    for (auto _ : bench) {
        computeSpectrum(state);
        benchmark::DoNotOptimize(state.currentDb.data());
    }
}
BENCHMARK(BM_SpectrumBlock);

void BM_SpectrumFrameDrawn(benchmark::State& bench) {
    SpectrumState state;
    Canvas canvas;
    MemoryConsole console;
    PlotContext context{canvas, console, {}};
    bool save = false;
    std::array<std::pair<std::int32_t, std::int32_t>, kSpectrumLength> words;
    for (int n = 0; n < kSpectrumLength; ++n) {
        double phase = 2 * std::numbers::pi * 10.3 * n / kSpectrumLength;
        words[n] = {static_cast<std::int32_t>(1e9 * std::cos(phase)),
                    static_cast<std::int32_t>(1e9 * std::sin(phase))};
    }
    PlotHeaderFigures figures;
    figures.outputLabel = "Output D";
    figures.span = 1083333.3;
    figures.binNbw = figures.span * 0.006640625;
    state.showPeak = state.showAverage = true;
    for (auto _ : bench) {
        drawPlotHeader(canvas, figures);
        drawPlotFrame(canvas);
        for (int n = 0; n < kSpectrumLength; ++n)
            plotSample(state, context, n + 1, words[n].first, words[n].second, save);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_SpectrumFrameDrawn);

// Board time that moves only with the program's own waits (and the board's
// 1 us per access): the simulated chip then runs exactly the time a frame
// asks for, and the benchmark measures what a frame costs to compute.
class WaitClock : public Clock {
  public:
    std::int64_t microsOfDay() override { return micros_; }
    void sleepMs(int milliseconds) override { micros_ += std::int64_t{milliseconds} * 1000; }

  private:
    std::int64_t micros_ = 10LL * 3600 * 1000000;
};

// Whole frames of Run and Display on the simulated board at the defaults.
void BM_RunDisplayOnSim(benchmark::State& bench) {
    const std::int16_t port = static_cast<std::int16_t>(bench.range(0));
    WaitClock clock;
    MemoryConsole console;
    CommonConfig common;
    setCommonDefaults(common);
    common.boardPort = port;
    std::array<ChannelConfig, kChannelCount> channels;
    for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
    sim::SimBoardOptions options;
    sim::SimEvalBoard board(clock, options);
    sim::TransportFaults faults;
    sim::SimPortIoProvider ports(board, faults);
    sim::SimUsbDeviceProvider usb(board, faults, clock);
    BoardAccess access(console, clock, ports, usb);
    auto dir = std::filesystem::temp_directory_path() / "qrx_bench_run_display";
    std::filesystem::create_directories(dir);
    std::array<std::uint32_t, 170> image{};
    computeRegisterFileSet(console, (dir / "default").string(), common, channels);
    programBoard(console, access, port, 0, (dir / "default").string(), image, common);

    MemoryPlotSurface plot;
    RunDisplayState state;
    const int framesPerRun = 30;
    int frames = 0;
    plot.onRepaint = [&](MemoryPlotSurface& surface) {
        if (++frames % framesPerRun == 0) surface.keySlot = '9';
    };
    RunDisplayConfig config{common, channels, image};
    RunDisplayDevices devices{console, access, plot, dir};
    for (auto _ : bench) runAndDisplay(state, config, devices);
    bench.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    bench.counters["errors"] = static_cast<double>(console.messageBoxes().size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RunDisplayOnSim)->Arg(888)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qrx
