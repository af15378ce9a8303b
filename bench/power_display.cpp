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
#include "measure/analyser_view.h"
#include "measure/run_display.h"
#include "measure/power_plot.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_usb_device.h"
#include "base/clock.h"
#include "competing_load.h"
#include "sim_bench_setup.h"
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

// One analyser frame drawn whole, with every trace, the markers and a full
// waterfall.
void BM_AnalyserFrameDrawn(benchmark::State& bench) {
    SpectrumState state;
    fillTone(state);
    computeSpectrum(state);
    state.showPeak = state.showAverage = state.showResponse = true;
    AnalyserSettings settings;
    settings.view = PlotView::Analyser;
    settings.delta = DeltaReference{1000.0, -20.0};
    for (int n = 0; n < WaterfallHistory::kCapacity; ++n)
        settings.history.add(state.currentPower, 1000000LL * n);
    ReadoutFigures figures;
    figures.outputLabel = "Output D";
    figures.span = 1083333.3;
    figures.markerOn = true;
    measureTraces(state, figures);
    fitScale(settings, figures.current.peakBinDb, figures.current.noiseDbfsPerBin);
    Canvas canvas;
    for (auto _ : bench) {
        drawAnalyserView(canvas, settings, AnalyserFrame{state, figures, 16, false, 0});
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_AnalyserFrameDrawn);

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

// Run and Display on the simulated board at the defaults, programmed and
// ready; a run shows 30 frames and returns.
class RunDisplayOnSim {
  public:
    static constexpr int kFramesPerRun = 30;

    explicit RunDisplayOnSim(std::int16_t port, PlotView view = PlotView::Classic)
        : board_(clock_, sim::SimBoardOptions{}),
          ports_(board_, faults_),
          usb_(board_, faults_, clock_),
          access_(console_, clock_, ports_, usb_),
          dir_(std::filesystem::temp_directory_path() / "qrx_bench_run_display") {
        setCommonDefaults(common_);
        common_.boardPort = port;
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels_[n], n);
        std::filesystem::create_directories(dir_);
        computeRegisterFileSet(console_, (dir_ / "default").string(), common_, channels_);
        programBoard(console_, access_, port, 0, (dir_ / "default").string(), image_, common_);
        state_.analyser.view = view;
        plot_.onRepaint = [this](MemoryPlotSurface& surface) {
            if (++frames_ % kFramesPerRun == 0) surface.keySlot = '9';
        };
    }
    ~RunDisplayOnSim() { std::filesystem::remove_all(dir_); }

    void run() {
        RunDisplayConfig config{common_, channels_, image_};
        RunDisplayDevices devices{console_, access_, plot_, dir_};
        runAndDisplay(state_, config, devices);
    }
    int frames() const { return frames_; }
    std::size_t errors() const { return console_.messageBoxes().size(); }

  private:
    WaitClock clock_;
    MemoryConsole console_;
    CommonConfig common_;
    std::array<ChannelConfig, kChannelCount> channels_;
    sim::SimEvalBoard board_;
    sim::TransportFaults faults_;
    sim::SimPortIoProvider ports_;
    sim::SimUsbDeviceProvider usb_;
    BoardAccess access_;
    std::filesystem::path dir_;
    std::array<std::uint32_t, 170> image_{};
    MemoryPlotSurface plot_;
    RunDisplayState state_;
    int frames_ = 0;
};

// Whole frames of Run and Display on the simulated board at the defaults.
void BM_RunDisplayOnSim(benchmark::State& bench) {
    RunDisplayOnSim display(static_cast<std::int16_t>(bench.range(0)));
    for (auto _ : bench) display.run();
    bench.counters["frames_per_second"] =
        benchmark::Counter(display.frames(), benchmark::Counter::kIsRate);
    bench.counters["errors"] = static_cast<double>(display.errors());
}
BENCHMARK(BM_RunDisplayOnSim)->Arg(888)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same in the analyser view (key V), which draws the whole window every frame.
void BM_AnalyserViewOnSim(benchmark::State& bench) {
    RunDisplayOnSim display(static_cast<std::int16_t>(bench.range(0)), PlotView::Analyser);
    for (auto _ : bench) display.run();
    bench.counters["frames_per_second"] =
        benchmark::Counter(display.frames(), benchmark::Counter::kIsRate);
    bench.counters["errors"] = static_cast<double>(display.errors());
}
BENCHMARK(BM_AnalyserViewOnSim)->Arg(888)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with competing CPU-bound threads, quiet and loaded runs taking
// turns; the ratio says what a busy machine costs the display.
void BM_RunDisplayOnSimLoaded(benchmark::State& run) {
    RunDisplayOnSim display(static_cast<std::int16_t>(run.range(0)));
    qrx::bench::QuietAndLoaded seconds;
    double frames = 0;
    for (auto _ : run) {
        qrx::bench::timeQuietAndLoaded([&] { display.run(); }, qrx::bench::competingThreads(), seconds);
        frames += RunDisplayOnSim::kFramesPerRun;
    }
    const double quiet = frames / seconds.quietSeconds;
    const double loaded = frames / seconds.loadedSeconds;
    run.counters["quiet_fps"] = quiet;
    run.counters["loaded_fps"] = loaded;
    run.counters["loaded_to_quiet"] = loaded / quiet;
    run.counters["errors"] = static_cast<double>(display.errors());
}
BENCHMARK(BM_RunDisplayOnSimLoaded)
    ->Arg(888)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

}  // namespace
}  // namespace qrx
