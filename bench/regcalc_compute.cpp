// Speed of Compute Register Value Files on a full set: the whole command with
// its six files, and the register computation of one channel alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/channel_registers.h"
#include "regcalc/engine_program.h"
#include "regcalc/register_files.h"
#include "ui/memory_console.h"

namespace {

// Owns a private temporary directory holding a long coefficient file, plus a default set changed
// so that channels use other stage sources, a resampler and halfbands; the destructor deletes the
// directory.
struct BenchSet {
    std::string dir;
    qrx::CommonConfig common;
    std::array<qrx::ChannelConfig, qrx::kChannelCount> channels;

    BenchSet() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qrx-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern's own writable buffer is passed
        // and the resulting name copied into dir.
        dir = ::mkdtemp(pattern.data());
        // A long imported stage: the most work the coefficient reader gets.
        std::FILE* f = std::fopen((dir + "/long.imp").c_str(), "w");
        for (int i = 0; i < 7; ++i) std::fputs("header\n", f);
        // 255 coefficients cycling through 17 values from -0.08 to 0.08; e.g. i = 20 gives 3 *
        // 0.01 - 0.08 = -0.05.
        for (int i = 0; i < 255; ++i) std::fprintf(f, "%.9f\n", (i % 17) * 0.01 - 0.08);
        std::fclose(f);

        qrx::setCommonDefaults(common);
        for (int n = 0; n < qrx::kChannelCount; ++n) qrx::setChannelDefaults(channels[n], n);
        common.fir1Input = 1;
        common.cascadeASource = 1;
        channels[0].fir2Source = 3;
        channels[1].resamplerEnable = 1;
        channels[1].resamplerRate = 100000;
        channels[1].interpHalfbands = 2;
        channels[2].fir1Source = 0;
        // Named without the .imp suffix the file was written with.
        channels[2].fir1CoefFile = dir + "/long";
        channels[3].fir3Source = 4;
    }
    ~BenchSet() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_ComputeRegisterValueFiles(benchmark::State& state) {
    // Built outside the timed loop, so writing the coefficient file is not measured; each
    // iteration rewrites the set's files under the same base.
    BenchSet set;
    qrx::MemoryConsole console;
    for (auto _ : state) {
        int status =
            qrx::computeRegisterFileSet(console, set.dir + "/set", set.common, set.channels);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_ComputeRegisterValueFiles)->Unit(benchmark::kMillisecond);

void BM_ChannelRegistersInMemory(benchmark::State& state) {
    BenchSet set;
    qrx::MemoryConsole console;
    for (auto _ : state) {
        // Fresh each iteration so no result carries over between runs.
        qrx::ChannelRegisterImage image;
        qrx::FilterChain chain;
        qrx::buildFilterProgram(console, set.channels, set.common, 1, 1, 65e6, image, chain);
        // Index 1 here and in the formatting call is the same channel that the resampler was
        // enabled on.
        qrx::computeControlRegisters(set.channels[1], set.common, image);
        std::string text = qrx::formatChannelRegisterFile(image, 1, set.common.targetDevice);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ChannelRegistersInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
