// The measurement readout, the peak marker and measurements.txt while Run
// and Display runs the default configuration on the simulated chip.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "measure/plot_palette.h"
#include "measure/run_display.h"
#include "sim_board_fixture.h"
#include "ui/memory_plot_surface.h"
#include "frame_values.h"

namespace qrx {
namespace {

class RunDisplayReadoutTest : public test::SimBoardFixture {
  protected:
    // Runs with one plot-window key per frame (0: none); 9 after the last.
    void run(const std::vector<int>& keys) {
        plot.onRepaint = [&](MemoryPlotSurface& surface) {
            ++frames;
            markerPixels.push_back(countMarkerPixels(surface.backBuffer()));
            if (frames <= static_cast<int>(keys.size())) surface.keySlot = keys[frames - 1];
            if (frames == static_cast<int>(keys.size()) + 1) surface.keySlot = '9';
        };
        RunDisplayConfig config{common, channels, registerImage};
        RunDisplayDevices devices{console, *access, plot, directory};
        runAndDisplay(state, config, devices);
    }
    static int countMarkerPixels(const Canvas& canvas) {
        int count = 0;
        for (int y = 29; y < 284; ++y)
            for (int x = 376; x < 632; ++x) count += canvas.pixel(x, y) == kPlotPeakMarker;
        return count;
    }
    // A table value by its row label and trace column (0 current, 1 peak
    // hold, 2 average); header figures by their label in either half.
    std::string value(const std::string& label, int trace = 0) {
        for (int row = 1; row <= Console::kRows; ++row) {
            if (trimmed(console.text(3, row, 18)) == label)
                return trimmed(console.text(22 + 20 * trace, row, 18));
            if (trimmed(console.text(43, row, 18)) == label)
                return trimmed(console.text(62, row, 18));
        }
        return "<no row " + label + ">";
    }
    // The number a value starts with; NaN for "---" or a missing row.
    static double number(const std::string& text) {
        try {
            return std::stod(text);
        } catch (const std::exception&) {
            return std::nan("");
        }
    }

    MemoryPlotSurface plot;
    RunDisplayState state;
    int frames = 0;
    std::vector<int> markerPixels;
};

TEST_F(RunDisplayReadoutTest, DefaultToneAsTheDatasheetPredicts) {
    programDefaults(1, 888);
    run({0, '2', 0, 0});
    SCOPED_TRACE(console.dump());
    EXPECT_TRUE(console.messageBoxes().empty());
    EXPECT_EQ(value("Output"), "Output D");
    EXPECT_EQ(value("Centre frequency"), "-9999.997 Hz");
    EXPECT_EQ(value("Span"), "1083333.3 Hz");
    EXPECT_EQ(value("AGC gain"), "0.00 dB");
    // The uP input word is DC: 10 kHz above the centre, at 0 Hz.
    EXPECT_NEAR(number(value("Peak offset")), 10000.0, 40.0);
    EXPECT_NEAR(number(value("Peak frequency")), 0.0, 40.0);
    EXPECT_EQ(value("Peak bin"), "+2: -9.40 dB");
    // -6.02 dB for the word, -2.80 dB through the CIC.
    EXPECT_NEAR(number(value("Peak level")), -8.82, 0.05);
    EXPECT_NEAR(number(value("Total power")), -8.82, 0.05);
    EXPECT_GT(number(value("SNR")), 90.0);
    EXPECT_GT(number(value("SFDR")), 90.0);
    // The average is on from the second frame; the peak hold stays off.
    EXPECT_NEAR(number(value("Peak level", 2)), -8.82, 0.05);
    EXPECT_EQ(value("Peak level", 1), "");
    EXPECT_NE(value("Frame rate"), "---");
}

// A real input tone: half its power at +f, half at -f, so a full-scale one
// peaks 6.02 dB under the complex tone's level, and R draws that level.
TEST_F(RunDisplayReadoutTest, RealInputToneSitsOnTheResponseOverlay) {
    sim::SignalComponent tone;
    tone.kind = sim::SignalComponent::Kind::Tone;
    tone.frequency = 100e3;  // 110 kHz above the centre, bin 26
    tone.level = -1.0;
    signal.ports[3].components = {tone};
    programDefaults(1, 888, [](CommonConfig&, auto& ch) { ch[3].inputSource = 3; });  // DIN
    run({'R', 0, 0});
    SCOPED_TRACE(console.dump());
    ASSERT_TRUE(state.spectrum.showResponse);
    const int bin = std::stoi(value("Peak bin"));
    const double level = number(value("Peak level"));
    // The chain passes about -3 dB there: the tone reads near -10 dBFS.
    EXPECT_NEAR(level, -1.0 - 6.02 - 3.0, 0.5);
    EXPECT_NEAR(level, state.spectrum.responseDb[bin & 255] + tone.level, 0.05);
}

TEST_F(RunDisplayReadoutTest, MarkerKeyDrawsTheMarkerFromTheNextFrame) {
    programDefaults(1, 888);
    run({0, 'M', 0, 'm', 0});
    // Frames 1 and 2 without, 3 and 4 with, 5 without again.
    ASSERT_EQ(markerPixels.size(), 6u);
    EXPECT_EQ(markerPixels[0], 0);
    EXPECT_EQ(markerPixels[1], 0);
    EXPECT_GT(markerPixels[2], 20);
    EXPECT_GT(markerPixels[3], 20);
    EXPECT_EQ(markerPixels[4], 0);
    EXPECT_NE(console.dump().find("(M) Marker at the peak: OFF"), std::string::npos);
    EXPECT_FALSE(state.showMarker);
}

TEST_F(RunDisplayReadoutTest, MarkerSitsAboveThePeakColumn) {
    programDefaults(1, 888);
    state.showMarker = true;
    run({0, 0});  // the first block still holds the chain's settling
    const Canvas& canvas = plot.backBuffer();
    // The tone is on bin 2, column 506, at -9.4 dB: row 286 - 241 = 45.
    EXPECT_EQ(canvas.pixel(506, 43), kPlotPeakMarker);
    EXPECT_NE(canvas.pixel(506, 47), kPlotPeakMarker);
    EXPECT_EQ(canvas.pixel(501, 38), kPlotPeakMarker);
    EXPECT_NE(canvas.pixel(499, 38), kPlotPeakMarker);
    // The figures in the left half, the tone being right of the centre.
    int figurePixels = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 376; x < 504; ++x) figurePixels += canvas.pixel(x, y) == kPlotPeakMarker;
    if (canvas.hasFont()) {
        EXPECT_GT(figurePixels, 50);
    }
}

TEST_F(RunDisplayReadoutTest, SaveKeyAlsoWritesMeasurementsWithDefinitions) {
    programDefaults(1, 888);
    run({'S', 0});
    ASSERT_TRUE(std::filesystem::exists(directory / "measurements.txt"));
    EXPECT_TRUE(std::filesystem::exists(directory / "spectrum.dat"));
    std::ifstream in(directory / "measurements.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    for (const char* expected :
         {"Output             Output D", "Centre frequency   -9999.997 Hz", "Peak bin",
          "+2: -9.40 dB", "Noise floor", "dBFS/bin", "Definitions", "SFDR: peak level over",
          "Noise density: the noise floor over the bin noise bandwidth."})
        EXPECT_NE(file.find(expected), std::string::npos) << expected << "\n" << file;
    EXPECT_FALSE(state.saveRequest);
}

TEST_F(RunDisplayReadoutTest, UnwritableMeasurementsFileAsksAgainFromTheNextBlock) {
    programDefaults(1, 888);
    std::filesystem::create_directories(directory / "measurements.txt" / "in-the-way");
    // S for the first frame, a key for the message, 9 for the next frame.
    console.addKey('S');
    console.addKey(' ');
    console.addKey('9');
    run({});
    // The message took the second key: the third ended the run after one frame.
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_TRUE(state.saveRequest);
    EXPECT_TRUE(std::filesystem::exists(directory / "spectrum.dat"));
}

TEST_F(RunDisplayReadoutTest, ReadoutDrawnWholeAfterTheOutputDatMessage) {
    programDefaults(1, 888);
    // output.dat cannot be replaced while a directory is in its place.
    std::filesystem::create_directories(directory / "output.dat" / "in-the-way");
    // S after the first frame, whose readout is drawn; while the message
    // printed over it waits, the way is cleared; a key, and the next block
    // saves.
    console.addAction([&] { std::filesystem::remove_all(directory / "output.dat"); });
    console.addKey(' ');
    run({'S', 0, 0});
    SCOPED_TRACE(console.dump());
    EXPECT_TRUE(console.scriptEmpty());
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "output.dat"));
    EXPECT_TRUE(std::filesystem::exists(directory / "measurements.txt"));
    // The readout is whole again, the message's text gone from it.
    EXPECT_EQ(console.dump().find("Could not open file."), std::string::npos);
    EXPECT_EQ(value("Output"), "Output D");
    EXPECT_EQ(value("Span"), "1083333.3 Hz");
    EXPECT_NEAR(number(value("Peak level")), -8.82, 0.05);
}

}  // namespace
}  // namespace qrx
