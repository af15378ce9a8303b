// `qrx-eval response` on a full set: all four channels of the default set
// over the sweep's default grid (0 to 16.25 MHz in 10 kHz steps, 1626
// points), with a resampler and interpolating halfbands on channel 1 so that
// every kind of stage is evaluated. Reported: the whole command (set read,
// register computation, four .imp files and four PNG pictures), the
// computation without the files, and the four pictures alone. The command
// works on every core: its CPU column is the whole process's.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/channel_file.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "config/sweep_settings.h"
#include "plot/plot_figure.h"
#include "regcalc/register_files.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "response/response_command.h"
#include "response/response_report.h"
#include "ui/memory_console.h"

namespace {

namespace fs = std::filesystem;

struct BenchSet {
    qrx::CommonConfig common;
    std::array<qrx::ChannelConfig, qrx::kChannelCount> channels;
    BenchSet() {
        qrx::setCommonDefaults(common);
        for (int n = 0; n < qrx::kChannelCount; ++n) qrx::setChannelDefaults(channels[n], n);
        channels[1].resamplerEnable = 1;
        channels[1].resamplerRate = 300000;
        channels[1].interpHalfbands = 2;
    }
};

std::string savedSet() {
    const fs::path dir = fs::temp_directory_path() / "qrx-bench-response";
    fs::create_directories(dir);
    const std::string base = (dir / "set").string();
    BenchSet set;
    qrx::MemoryConsole console;
    qrx::saveCommonFile(console, set.common, base);
    for (int n = 0; n < qrx::kChannelCount; ++n)
        qrx::saveChannelFile(console, set.channels[n], base, n);
    return base;
}

void BM_ResponseCommand(benchmark::State& state) {
    const std::string base = savedSet();
    for (auto _ : state) {
        std::ostringstream messages;
        qrx::ResponseRequest request;
        request.set = base;
        if (qrx::runResponseCommand(request, messages) != 0) state.SkipWithError("response failed");
    }
}
BENCHMARK(BM_ResponseCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_ResponseComputation(benchmark::State& state) {
    BenchSet set;
    const qrx::SweepSettings sweep = qrx::initialSweepSettings(set.common);
    const auto grid = qrx::sweepGrid(sweep.startFrequency, sweep.stopFrequency, sweep.stepSize);
    for (auto _ : state) {
        qrx::MemoryConsole console;
        const auto inputs =
            qrx::responseInputs(qrx::computeSetImages(console, set.common, set.channels));
        for (int n = 0; n < qrx::kChannelCount; ++n)
            benchmark::DoNotOptimize(qrx::evaluateResponse(qrx::modelChannel(inputs, n), grid));
    }
}
BENCHMARK(BM_ResponseComputation)->Unit(benchmark::kMillisecond);

void BM_ResponsePictures(benchmark::State& state) {
    BenchSet set;
    const qrx::SweepSettings sweep = qrx::initialSweepSettings(set.common);
    const auto grid = qrx::sweepGrid(sweep.startFrequency, sweep.stopFrequency, sweep.stepSize);
    qrx::MemoryConsole console;
    const auto inputs =
        qrx::responseInputs(qrx::computeSetImages(console, set.common, set.channels));
    std::vector<qrx::PlotFigure> figures;
    for (int n = 0; n < qrx::kChannelCount; ++n) {
        const qrx::ChannelModel model = qrx::modelChannel(inputs, n);
        figures.push_back(qrx::responseFigure("set", model, qrx::evaluateResponse(model, grid)));
    }
    const std::string picture = (fs::temp_directory_path() / "qrx-bench-response.png").string();
    for (auto _ : state) {
        for (const auto& figure : figures) {
            std::string error;
            if (!qrx::writePlot(figure, picture, error)) state.SkipWithError(error.c_str());
        }
    }
    fs::remove(picture);
}
BENCHMARK(BM_ResponsePictures)->Unit(benchmark::kMillisecond);

}  // namespace
