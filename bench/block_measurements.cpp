// Cost of the live measurements: the figures of one block on each trace the
// readout shows (the block's transforms: BM_SpectrumBlock in power_display).
#include "measure/block_measurements.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "measure/measurement_readout.h"
#include "measure/power_transform.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

// A tone between bins in white noise, as the chip's output often looks.
std::array<double, kSpectrumLength> tonePlusNoise() {
    std::array<std::complex<double>, kSpectrumLength> block;
    std::mt19937_64 random(1);
    std::normal_distribution<double> normal(0.0, 1e-3);
    for (int n = 0; n < kSpectrumLength; ++n)
        block[n] = std::polar(0.36, 2 * std::numbers::pi * 2.36 * n / kSpectrumLength) +
                   std::complex<double>(normal(random), normal(random));
    SpectrumTransform transform;
    std::array<double, kSpectrumLength> power;
    transform.measuredPowerSpectrum(block, power);
    return power;
}

void BM_MeasureSpectrumBlock(benchmark::State& bench) {
    const auto power = tonePlusNoise();
    const SpectrumScale scale{1083333.3, -9999.997, windowNoiseBandwidthBins()};
    for (auto _ : bench) {
        SpectrumMeasurements m = measureSpectrum(power, scale);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MeasureSpectrumBlock);


// The peak-hold trace's held powers, whose noise is quoted as it is.
void BM_MeasurePeakHoldTrace(benchmark::State& bench) {
    const auto power = tonePlusNoise();
    const SpectrumScale scale{1083333.3, -9999.997, windowNoiseBandwidthBins(), 1.0};
    for (auto _ : bench) {
        SpectrumMeasurements m = measureSpectrum(power, scale);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MeasurePeakHoldTrace);

// What the readout adds to a frame: all three traces measured and the
// changed cells written to a console.
void BM_ReadoutFrame(benchmark::State& bench) {
    SpectrumState spectrum;
    spectrum.measuredPower = tonePlusNoise();
    spectrum.measuredAveragePower = spectrum.measuredPower;
    spectrum.measuredPeakPower = spectrum.measuredPower;
    for (int k = 0; k < kSpectrumLength; ++k)
        spectrum.currentDb[k] = spectrum.peakDb[k] = spectrum.averageDb[k] =
            powerDb(spectrum.measuredPower[k]);
    spectrum.showPeak = spectrum.showAverage = true;
    spectrum.averagedBlocks = 40;
    MemoryConsole console;
    MeasurementReadout readout;
    ReadoutFigures figures;
    figures.outputLabel = "Output D";
    figures.span = 1083333.3;
    double frameRate = 30.0;
    for (auto _ : bench) {
        figures.centreFrequency = -9999.997;
        figures.framesPerSecond = frameRate += 0.1;  // one cell changes at least
        measureTraces(spectrum, figures);
        readout.show(console, figures);
    }
}
BENCHMARK(BM_ReadoutFrame);

}  // namespace
}  // namespace qrx
