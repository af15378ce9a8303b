// Key V on the simulated board at the defaults: the plot window changes
// between the classic picture and the analyser view frame by frame, every
// other key keeps its meaning, and the delta marker is set from the
// measured peak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/analyser_axes.h"
#include "measure/analyser_colours.h"
#include "measure/plot_palette.h"
#include "measure/run_display.h"
#include "sim_board_fixture.h"
#include "ui/memory_plot_surface.h"

namespace qrx {
namespace {

using namespace analyser;

enum class Seen { Classic, Analyser, Other };

// Which picture a frame is, by pixels only one of them has: the classic
// spectrum frame's blue and white inside, the analyser's black panel and
// grey frame.
Seen viewOf(const Canvas& canvas) {
    if (canvas.pixel(374, 100) == kPlotBlue && canvas.pixel(450, 200) != kBackground)
        return Seen::Classic;
    if (canvas.pixel(kPanelLeft, 100) == kFrame && canvas.pixel(300, 2) == kBackground)
        return Seen::Analyser;
    return Seen::Other;
}

class AnalyserRunTest : public test::SimBoardFixture {
  protected:
    // One plot-window key per frame (0: none), 9 after the last.
    void run(const std::vector<int>& keys) {
        plot.onRepaint = [&](MemoryPlotSurface& surface) {
            ++frames;
            views.push_back(viewOf(surface.backBuffer()));
            if (frames <= static_cast<int>(keys.size())) surface.keySlot = keys[frames - 1];
            if (frames == static_cast<int>(keys.size()) + 1) surface.keySlot = '9';
        };
        RunDisplayConfig config{common, channels, registerImage};
        RunDisplayDevices devices{console, *access, plot, directory};
        runAndDisplay(state, config, devices);
    }

    MemoryPlotSurface plot;
    RunDisplayState state;
    int frames = 0;
    std::vector<Seen> views;
};

TEST_F(AnalyserRunTest, KeyVSwitchesTheViewFromTheNextFrameAndBack) {
    programDefaults(1, 888);
    run({0, 'V', 0, 'v', 0});
    EXPECT_EQ(views, (std::vector<Seen>{Seen::Classic, Seen::Classic, Seen::Analyser,
                                        Seen::Analyser, Seen::Classic, Seen::Classic}));
    EXPECT_TRUE(console.messageBoxes().empty()) << console.dump();
    // The classic picture came back whole: nothing of the analyser's black
    // is left over on it (the classic picture's own black is in its
    // waterfall and colour bar only).
    const Canvas& canvas = plot.backBuffer();
    int black = 0;
    for (int y = 0; y < 290; ++y)
        for (int x = 0; x < 635; ++x) black += canvas.pixel(x, y) == kBackground;
    EXPECT_EQ(black, 0);
}

TEST_F(AnalyserRunTest, ScaleFitsTheFirstFrameThenFollowsTheKeys) {
    programDefaults(1, 888);
    // The default tone is at -8.8 dBFS with no noise: 0 dBFS at the top,
    // 20 dB per division; then PgDn twice and + (already the widest), -.
    run({'V', 0, kPlotKeyPageDown, kPlotKeyPageDown, '+', '-'});
    EXPECT_TRUE(state.analyser.scaleSet);
    EXPECT_EQ(state.analyser.referenceDb, -20);
    EXPECT_EQ(state.analyser.dbPerDivision(), 10);
    // The view stays for the next run, with its scale.
    frames = 0;
    views.clear();
    run({0});
    EXPECT_EQ(views.front(), Seen::Analyser);
    EXPECT_EQ(state.analyser.referenceDb, -20);
}

TEST_F(AnalyserRunTest, KeyNSetsTheDeltaMarkerAtTheMeasuredPeak) {
    programDefaults(1, 888);
    run({'V', 0, 'N', 0, 0});
    ASSERT_TRUE(state.analyser.delta.has_value());
    EXPECT_TRUE(state.showMarker);
    // The default tone: 0 Hz absolute, -8.82 dBFS.
    EXPECT_NEAR(state.analyser.delta->frequency, 0.0, 40.0);
    EXPECT_NEAR(state.analyser.delta->levelDbfs, -8.82, 0.05);
    // A steady tone: the marker has not moved from the reference.
    const Canvas& canvas = plot.backBuffer();
    const std::string zero = "+0.00 dB";
    Canvas expected;
    bool shown = false;
    for (int y = kSideTop; y < kKeyHelpRow && !shown; ++y) {
        expected.fill(kBackground);
        const int left = kSideRight - canvas.charWidth() * static_cast<int>(zero.size());
        const int right = expected.drawText(left, y, zero, kMarker, kBackground);
        bool same = true;
        for (int py = y; py < y + Canvas::kFontHeight && same; ++py)
            for (int px = left; px < right && same; ++px)
                same = canvas.pixel(px, py) == expected.pixel(px, py);
        shown = same;
    }
    if (canvas.hasFont()) {
        EXPECT_TRUE(shown);
    }
    // N again clears it.
    frames = 0;
    run({'n', 0});
    EXPECT_FALSE(state.analyser.delta.has_value());
}

}  // namespace
}  // namespace qrx
