/*
 * Checks the spectrum pipeline: the windowed transform into dB traces, peak hold and averaging,
 * the measurements taken from powers, the plot's row and colour scales, the waterfall, the scatter
 * and time-trace pixels, and saving a block to output.dat and spectrum.dat. Test tones are built
 * as full-scale-relative 32-bit complex words. They are either scaled by 2^-31 straight into
 * state.buffer for computeSpectrum, or fed one sample at a time through plotSample, which draws
 * each sample and, with the whole block, computes the spectrum and acts on a pending save. The
 * fixture gives each test its own temporary directory for saved files.
 */
#include "measure/power_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "fake_console.h"
#include "measure/measurement_readout.h"
#include "measure/plot_palette.h"
#include "measure/power_plot.h"

namespace qrx {
namespace {

// Largest int32; a tone of amplitude 1 peaks at this word.
constexpr double kFullScale = 2147483647.0;

// Left-justified words of a complex tone of `cycles` per block.
std::vector<std::pair<std::int32_t, std::int32_t>> toneBlock(double cycles, double amplitude) {
    std::vector<std::pair<std::int32_t, std::int32_t>> words;
    for (int n = 0; n < kSpectrumLength; ++n) {
        // The phase advances by cycles / kSpectrumLength turns per sample; negative cycles give a
        // tone below the centre, for example -56 for bin 200.
        double phase = 2.0 * std::numbers::pi * cycles * n / kSpectrumLength;
        words.push_back(
            {static_cast<std::int32_t>(std::lround(amplitude * kFullScale * std::cos(phase))),
             static_cast<std::int32_t>(std::lround(amplitude * kFullScale * std::sin(phase)))});
    }
    return words;
}

void loadBlock(SpectrumState& state,
               const std::vector<std::pair<std::int32_t, std::int32_t>>& words) {
    // ldexp by -31 divides by 2^31, so words map into [-1, 1): 2147483647 gives just under 1 and
    // -2^31 gives exactly -1.
    for (int n = 0; n < kSpectrumLength; ++n)
        state.buffer[n] = {std::ldexp(double(words[n].first), -31),
                           std::ldexp(double(words[n].second), -31)};
}

class SpectrumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name in the path keep separate processes and tests from
        // sharing files, and any leftover directory is removed first.
        directory = std::filesystem::temp_directory_path() /
                    ("qrx_spectrum_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Feeds a block through plotSample as Run and Display does.
    void feed(const std::vector<std::pair<std::int32_t, std::int32_t>>& words) {
        PlotContext context{canvas, console, directory};
        for (int n = 0; n < kSpectrumLength; ++n)
            plotSample(state, context, n + 1, words[n].first, words[n].second, saveRequest);
    }

    SpectrumState state;
    Canvas canvas;
    test::FakeConsole console;
    bool saveRequest = false;
    std::filesystem::path directory;
};

TEST(SpectrumWindow, BlackmanScaledToUnitSum) {
    SpectrumTransform transform;
    const auto& w = transform.window();
    double sum = 0;
    for (double c : w) sum += c;
    // The coefficients sum to 1, so a tone of amplitude 1 centred on a bin reads 0 dB, as the next
    // test expects.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(w[0], 0.0, 1e-15);
    // Both ends are zero and the window is symmetric, w[k] == w[255 - k]: 40 pairs with 215, and
    // the centre pair 127 and 128 are equal.
    EXPECT_NEAR(w[255], 0.0, 1e-15);
    EXPECT_NEAR(w[127], 0.00933649, 5e-9);
    EXPECT_DOUBLE_EQ(w[127], w[128]);
    EXPECT_NEAR(w[40], w[215], 1e-15);
}

TEST_F(SpectrumTest, FullScaleToneOnABinShowsZeroDbThere) {
    // Bins 129..255 stand for negative offsets, shown left of the centre.
    for (int bin : {0, 1, 2, 63, 126, 127, 128, 129, 200, 255}) {
        // Bins 128 to 255 take negative cycles: 200 becomes -56 and 128 becomes -128.
        double cycles = bin < 128 ? bin : bin - 256;
        loadBlock(state, toneBlock(cycles, 1.0));
        computeSpectrum(state);
        EXPECT_NEAR(state.currentDb[bin], 0.0, 0.1) << "bin " << bin;
        for (int k = 0; k < kSpectrumLength; ++k) {
            // Distance is circular, so bins 255 and 0 are one apart; only bins more than 3 away
            // must be below -80 dB, leaving room for the main lobe.
            int distance = std::min((k - bin + 256) % 256, (bin - k + 256) % 256);
            if (distance > 3) {
                EXPECT_LT(state.currentDb[k], -80.0) << "bin " << bin << " k " << k;
            }
        }
    }
}

TEST_F(SpectrumTest, ToneBetweenBinsLeaksOnlyThroughTheWindowSidelobes) {
    // Without the window a half-bin tone leaks about -21 dB four bins away.
    loadBlock(state, toneBlock(20.5, 1.0));
    computeSpectrum(state);
    // Bin 20 lies half a bin from the 20.5-cycle tone and must lose less than 2 dB; bins 16 and
    // 25, four and a half bins away, must be under -55 dB.
    EXPECT_GT(state.currentDb[20], -2.0);
    EXPECT_LT(state.currentDb[25], -55.0);
    EXPECT_LT(state.currentDb[16], -55.0);
}

TEST_F(SpectrumTest, SilenceShowsTheFloor) {
    loadBlock(state, toneBlock(0, 0.0));
    computeSpectrum(state);
    // An all-zero block must read the floor of -127 dB in every bin.
    for (double db : state.currentDb) EXPECT_NEAR(db, -127.0, 0.01);
}

TEST_F(SpectrumTest, AverageRestartsOnResetThenMovesOneThirtySecondPerBlock) {
    loadBlock(state, toneBlock(10, 1.0));
    computeSpectrum(state);
    // Right after a reset, the first block copies the current trace into the average, and
    // resetAverage comes back cleared.
    for (int k = 0; k < kSpectrumLength; ++k)
        EXPECT_DOUBLE_EQ(state.averageDb[k], state.currentDb[k]);
    EXPECT_FALSE(state.resetAverage);
    double before = state.averagePower[10];

    loadBlock(state, toneBlock(10, 0.5));
    computeSpectrum(state);
    // Half the amplitude is a quarter of the power, and one block moves the averaged power 1/32 of
    // the way there: P + (P/4 - P)/32 = 0.9765625 P.
    double stepTarget = before / 4;
    EXPECT_NEAR(state.averagePower[10], before + (stepTarget - before) / 32, 1e-9);

    state.resetAverage = true;
    // With resetAverage set, the same half-amplitude buffer replaces the average outright.
    computeSpectrum(state);
    EXPECT_NEAR(state.averagePower[10], stepTarget, 1e-9);
}

TEST_F(SpectrumTest, PeaksOnlyRise) {
    resetSpectrum(state);
    // resetSpectrum starts the peak trace at -127.5, below the -127 floor, so the first block
    // raises every bin.
    for (double db : state.peakDb) EXPECT_EQ(db, -127.5);
    loadBlock(state, toneBlock(10, 1.0));
    computeSpectrum(state);
    double peak = state.peakDb[10];
    EXPECT_NEAR(peak, 0.0, 0.1);
    // Bin 100 holds only the floor, which is above -127.5, so its peak is exactly the current
    // value.
    EXPECT_EQ(state.peakDb[100], state.currentDb[100]);  // the floor is above -127.5

    loadBlock(state, toneBlock(10, 0.01));
    computeSpectrum(state);
    // A tone 40 dB lower (amplitude 0.01) leaves the held peak untouched while the current trace
    // drops.
    EXPECT_EQ(state.peakDb[10], peak);
    EXPECT_LT(state.currentDb[10], -39.0);
}

// The readout measures the held and averaged powers, not the dB traces that
// stop at the picture's floor 127 dB down: under a full-scale tone the
// noise floor of every column reads the chip's, not the picture's.
TEST_F(SpectrumTest, PeakHoldAndAverageMeasuredFromTheirPowers) {
    const double noiseDbfs = -140.0;  // per sample
    const int blocks = 8;
    std::mt19937_64 random(8);
    // The real and imaginary parts each carry half of the -140 dBFS per-sample power, so each has
    // variance 10^-14 / 2.
    std::normal_distribution<double> normal(0.0, std::sqrt(std::pow(10.0, noiseDbfs / 10.0) / 2));
    state.showPeak = state.showAverage = true;
    ReadoutFigures figures;
    figures.span = 1e6;
    for (int b = 0; b < blocks; ++b) {
        // Each block is a full-scale tone at 10.37 cycles, off the bin centre, plus fresh noise,
        // so bin 10 is the peak in all three traces.
        for (int n = 0; n < kSpectrumLength; ++n)
            state.buffer[n] = std::polar(1.0, 2.0 * std::numbers::pi * 10.37 * n / kSpectrumLength) +
                              std::complex<double>(normal(random), normal(random));
        computeSpectrum(state);
    }
    measureTraces(state, figures);
    // The expected per-bin floor is the per-sample noise scaled by the window's noise bandwidth in
    // bins over the block length.
    const double perBin = noiseDbfs + 10.0 * std::log10(windowNoiseBandwidthBins() / kSpectrumLength);
    EXPECT_NEAR(figures.current.noiseDbfsPerBin, perBin, 1.5);
    EXPECT_NEAR(figures.average.noiseDbfsPerBin, perBin, 1.0);
    // The median of the maxima of n exponential powers of mean m is
    // m * -ln(1 - 2^(-1/n)); the held maxima are quoted as they are.
    const double heldMedian = -std::log(1.0 - std::pow(0.5, 1.0 / blocks));
    EXPECT_NEAR(figures.peak.noiseDbfsPerBin, perBin + 10.0 * std::log10(heldMedian), 1.0);
    for (const SpectrumMeasurements* m : {&figures.current, &figures.peak, &figures.average})
        EXPECT_NEAR(m->peakDbfs, 0.0, 0.05);
    // The peak bin is quoted as the trace shows it.
    EXPECT_EQ(figures.current.peakBin, 10);
    // peakBinDb must equal the trace value exactly, not a figure worked out again from power.
    EXPECT_EQ(figures.current.peakBinDb, state.currentDb[10]);
    EXPECT_EQ(figures.peak.peakBinDb, state.peakDb[10]);

    // Key 4: the held powers start again with the picture's peak trace.
    resetPeakHold(state);
    for (int n = 0; n < kSpectrumLength; ++n)
        state.buffer[n] = std::complex<double>(normal(random), normal(random));
    computeSpectrum(state);
    EXPECT_EQ(state.measuredPeakPower, state.measuredPower);
    EXPECT_EQ(state.peakDb, state.currentDb);
}

TEST_F(SpectrumTest, BinLandsAtItsColumn) {
    drawPlotFrame(canvas);
    for (int bin : {1, 10, 126, 129, 200, 255}) {
        double cycles = bin < 128 ? bin : bin - 256;
        canvas.fill(kWhite);
        feed(toneBlock(cycles, 1.0));
        int topColumn = -1, topRow = 1000;
        // Finds the highest grey pixel across the plot columns; for a lone full-scale tone that
        // pixel is the tone's bin.
        for (int x = 376; x <= 632; ++x)
            for (int y = 0; y < 290; ++y)
                if (canvas.pixel(x, y) == kPlotGrey && y < topRow) {
                    topRow = y;
                    topColumn = x;
                }
        // Bins below 128 sit right of the centre column 504 (bin 10 at 514); higher bins fall to
        // the left: 200 at 448 and 129 at 377.
        int expected = bin < 128 ? 504 + bin : bin + 248;
        EXPECT_EQ(topColumn, expected) << "bin " << bin;
        // The last bin's own end point is never drawn: no segment leaves it.
        EXPECT_EQ(topRow, spectrumRow(state.currentDb[bin]) + (bin == 126 ? 1 : 0));
    }
}

TEST(SpectrumScale, RowsAndLevelColours) {
    // Two rows per dB below row 26: -127.5 dB lands on 26 + 255 = 281 and -130 dB on 286, while
    // -0.2 dB already moves to row 27.
    EXPECT_EQ(spectrumRow(-130.0), 286);
    EXPECT_EQ(spectrumRow(0.0), 26);
    EXPECT_EQ(spectrumRow(-0.2), 27);
    EXPECT_EQ(spectrumRow(-127.5), 281);
    struct Case {
        double db;
        int index;
    };
    // The cases fit 10 dB bands with index 14 + floor(dB / 10), clamped to 1..14: -70 gives 7,
    // -120 gives 2, -120.01 gives 1, and 50 gives 14.
    for (auto c : std::vector<Case>{{-127.0, 1},
                                    {-120.0, 2},
                                    {-120.01, 1},
                                    {-70.0, 7},
                                    {-0.5, 13},
                                    {0.0, 14},
                                    {3.0, 14},
                                    {-200.0, 1},
                                    {50.0, 14}})
        EXPECT_EQ(levelColourIndex(c.db), c.index) << c.db;
}

TEST_F(SpectrumTest, ColourBarRunsFromTopColourToBlack) {
    drawPlotFrame(canvas);
    struct Case {
        int y;
        int index;
    };
    // Each colour band is 20 rows, 10 dB at two rows per dB: index 13 spans rows 28 to 47, and
    // index 1 runs from 268 down to row 286.
    for (auto c :
         std::vector<Case>{{27, 14}, {28, 13}, {47, 13}, {48, 12}, {267, 2}, {268, 1}, {286, 1}})
        for (int x = 635; x <= 638; ++x)
            EXPECT_EQ(canvas.pixel(x, c.y), kPlotPalette[c.index]) << x << "," << c.y;
    // Column 639, just past the bar's columns 635 to 638, must not take the bar's colour.
    EXPECT_NE(canvas.pixel(639, 100), kPlotPalette[8]);
}

TEST_F(SpectrumTest, WaterfallStartsAtTopAndWrapsAfter146Lines) {
    state.currentDb.fill(-65.0);  // palette 7
    drawWaterfallLine(state, canvas);
    EXPECT_EQ(state.waterfallRow, 0);
    // The first line goes to row 302 across columns 376 to 631, with marker rows 303 and 304
    // beneath it and nothing past column 631.
    EXPECT_EQ(canvas.pixel(376, 302), kPlotPalette[7]);
    EXPECT_EQ(canvas.pixel(631, 302), kPlotPalette[7]);
    EXPECT_EQ(canvas.pixel(376, 303), kPlotMarker);
    EXPECT_EQ(canvas.pixel(631, 304), kPlotMarker);
    EXPECT_NE(canvas.pixel(632, 303), kPlotMarker);

    // After 146 lines the newest sits at row 302 + 145 = 447, and the marker has wrapped back to
    // row 302.
    for (int line = 2; line <= 146; ++line) drawWaterfallLine(state, canvas);
    EXPECT_EQ(state.waterfallRow, 145);
    EXPECT_EQ(canvas.pixel(400, 447), kPlotPalette[7]);
    EXPECT_EQ(canvas.pixel(400, 302), kPlotMarker);  // both markers wrap to the top

    state.currentDb.fill(-25.0);  // palette 11
    // The 147th line wraps to waterfallRow 0 and overwrites row 302 in the new colour.
    drawWaterfallLine(state, canvas);
    EXPECT_EQ(state.waterfallRow, 0);
    EXPECT_EQ(canvas.pixel(400, 302), kPlotPalette[11]);
}

TEST_F(SpectrumTest, WaterfallColumnsPutNegativeOffsetsLeft) {
    state.currentDb.fill(-125.0);
    state.currentDb[128] = -65.0;
    state.currentDb[0] = -25.0;
    state.currentDb[127] = -5.0;
    drawWaterfallLine(state, canvas);
    // Bin 128, the most negative offset, goes to the left edge 376, bin 0 to the centre 504, and
    // bin 127 to the right edge 631.
    EXPECT_EQ(canvas.pixel(376, 302), kPlotPalette[7]);
    EXPECT_EQ(canvas.pixel(504, 302), kPlotPalette[11]);
    EXPECT_EQ(canvas.pixel(631, 302), kPlotPalette[13]);
}

TEST_F(SpectrumTest, ScatterAndTimeTracePixels) {
    struct Case {
        std::int32_t word;
        int i8;
    };
    // The cases fit i8 = floor(word / 2^24 + 0.5): 2^23 gives 1, 2^23 - 1 gives 0, -2^23 gives 0,
    // -3 * 2^23 gives -1, and full scale gives 128.
    const std::vector<Case> cases = {{0, 0},          {2147483647, 128},  {-2147483647 - 1, -128},
                                     {1 << 23, 1},    {(1 << 23) - 1, 0}, {-(1 << 23), 0},
                                     {-(3 << 23), -1}};
    for (const auto& c : cases) {
        Canvas fresh;
        PlotContext context{fresh, console, directory};
        SpectrumState s;
        plotSample(s, context, 100, c.word, 0, saveRequest);
        // The scatter point sits at x = 135 + i8 on row 157, the second word being 0.
        EXPECT_EQ(fresh.pixel(135 + c.i8, 157), kPlotGrey) << c.word;
        // The time-trace column for sample 100 is floor(35600 / 256) + 7 = 139 + 7 = 146; its row
        // is 334 - i8/4 rounded, so 302 for i8 = 128.
        int x = static_cast<int>(std::floor(100 * 356.0 / 256.0)) + 7;
        EXPECT_EQ(fresh.pixel(x, static_cast<int>(std::floor(334 - c.i8 / 4.0 + 0.5))),
                  kPlotDarkBlue)
            << c.word;
        // The second word is always 0, so row 414 of that column is expected dark blue in every
        // case.
        EXPECT_EQ(fresh.pixel(x, 414), kPlotDarkBlue);
        // One plotted sample leaves fillIndex at 1.
        EXPECT_EQ(s.fillIndex, 1);
    }
}

TEST_F(SpectrumTest, SaveRequestWritesBothFilesFromOneBlockOnce) {
    saveRequest = true;
    auto first = toneBlock(3, 0.5);
    feed(first);
    // A completed block with a save pending clears the request.
    EXPECT_FALSE(saveRequest);

    std::ifstream output(directory / "output.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 256u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%lg %lg", std::ldexp(double(first[5].first), -31),
                  std::ldexp(double(first[5].second), -31));
    EXPECT_EQ(lines[5], expected);

    std::ifstream spectrum(directory / "spectrum.dat");
    lines.clear();
    for (std::string line; std::getline(spectrum, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "Current     Peak         Average");
    std::snprintf(expected, sizeof expected, "%+-10.8lg   %+-10.8lg   %+-10.8lg",
                  state.currentDb[3], state.peakDb[3], state.averageDb[3]);
    EXPECT_EQ(lines[4], expected);

    std::filesystem::remove(directory / "output.dat");
    std::filesystem::remove(directory / "spectrum.dat");
    // With the request cleared, the next block writes no file and prints nothing.
    feed(toneBlock(7, 0.5));
    EXPECT_FALSE(std::filesystem::exists(directory / "output.dat"));
    EXPECT_FALSE(std::filesystem::exists(directory / "spectrum.dat"));
    EXPECT_TRUE(console.output.empty());
}

TEST_F(SpectrumTest, UnwritableSaveDropsTheBlockAndKeepsTheRequest) {
    // A directory named output.dat cannot be opened as a file, so the save fails.
    std::filesystem::create_directories(directory / "output.dat");  // cannot be replaced
    saveRequest = true;
    state.waterfallRow = 4;
    feed(toneBlock(3, 0.5));
    // On failure the message waits for one key, the request is kept, and the block is dropped:
    // fillIndex is back to 0 and the waterfall row is unchanged.
    EXPECT_TRUE(saveRequest);
    EXPECT_EQ(console.output, "\n\nCould not open file.  Press a key.");
    EXPECT_EQ(console.keysRead, 1);
    EXPECT_EQ(state.fillIndex, 0);
    EXPECT_EQ(state.waterfallRow, 4);  // no spectrum was drawn
    EXPECT_FALSE(std::filesystem::exists(directory / "spectrum.dat"));

    std::filesystem::remove(directory / "output.dat");
    // Once the directory is gone, the kept request saves the next block.
    feed(toneBlock(3, 0.5));
    EXPECT_FALSE(saveRequest);
    EXPECT_TRUE(std::filesystem::exists(directory / "output.dat"));
    EXPECT_TRUE(std::filesystem::exists(directory / "spectrum.dat"));
}

TEST_F(SpectrumTest, UnwritableSpectrumFileStillDrawsAndRetries) {
    std::filesystem::create_directories(directory / "spectrum.dat");
    saveRequest = true;
    feed(toneBlock(3, 0.5));
    // A spectrum.dat that cannot be written still lets the block draw (waterfall row 0, with a
    // half-amplitude tone at about -6.02 dB) but keeps the request for a retry.
    EXPECT_TRUE(saveRequest);
    EXPECT_EQ(console.keysRead, 1);
    EXPECT_EQ(state.waterfallRow, 0);
    EXPECT_NEAR(state.currentDb[3], -6.02, 0.1);
}

TEST(PlotHeader, TextsAndPlaces) {
    PlotHeaderFigures figures;
    figures.agcGainDb = 0;
    figures.outputLabel = "Output D";
    figures.ncoFrequency = 9999.997;
    figures.span = 1083333.3333;
    figures.binNbw = 1083333.3333 * 0.006640625;
    figures.showPeak = true;
    figures.agcFlag = true;
    auto texts = plotHeaderTexts(figures);
    auto find = [&](int x, int y) -> std::string {
        for (const auto& t : texts)
            if (t.x == x && t.y == y) return t.text;
        return "<none>";
    };
    // The NCO frequency of 9999.997 is shown negated as the centre.
    EXPECT_EQ(find(5, 0), "Center Freq =-9999.997 ");
    EXPECT_EQ(find(197, 1), "Span = 1083333.3");
    // 1083333.3333 * 0.006640625 is about 7194 Hz, and 10 * log10(7194) is about 38.57 dB.
    EXPECT_EQ(find(5, 14), "Bin NBW = 7194 (38.57 dB)");
    EXPECT_EQ(find(374, 14), "AGC Gain =     0");
    EXPECT_EQ(find(524, 14), "Output D");
    // The flag texts sit at x = 270, 30 pixels apart from y = 37.
    EXPECT_EQ(find(270, 37), "ON");
    EXPECT_EQ(find(270, 67), "OFF");
    EXPECT_EQ(find(270, 97), "ON");
    EXPECT_EQ(find(270, 127), " 1");
}

}  // namespace
}  // namespace qrx
