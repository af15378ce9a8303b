// What the legend of a response picture calls each stage, and where the
// legend goes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/temp_dir.h"
#include "plot/plot_figure.h"
#include "regcalc/filter_stage.h"
#include "response/response_report.h"
#include "response/response_support.h"
#include "../plot/png_pixels.h"

namespace qrx {
namespace {

using test::DefaultSet;
using test::modelOf;
using testing::TempDir;

std::vector<std::string> filterNames(const ChannelModel& model) {
    std::vector<std::string> names;
    for (const auto& st : model.stages)
        if (st.kind != ResponseStageKind::Gain) names.push_back(st.name);
    return names;
}

// Each stage by its place in the chain and its filter, so two stages of the
// same filter read apart.
TEST(StageNames, PlaceInTheChainAndFilter) {
    const std::string lowpass = std::string(QRX_TEST_DATA_DIR) + "/regcalc/lowpass15";
    const struct {
        const char* name;
        void (*change)(DefaultSet&, const std::string&);
        std::vector<std::string> stages;
    } cases[] = {
        {"defaults", [](DefaultSet&, const std::string&) {},
         {"CIC (order 5, /30)", "FIR1 HB5 (23 taps, /2)"}},
        {"two HB5",
         [](DefaultSet& s, const std::string&) { s.channels[3].fir2Source = 5; },
         {"CIC (order 5, /30)", "FIR1 HB5 (23 taps, /2)", "FIR2 HB5 (23 taps, /2)"}},
        {"imported FIR2",
         [](DefaultSet& s, const std::string& file) {
             s.channels[3].fir2Source = kSourceImported;
             s.channels[3].fir2CoefFile = file;
         },
         {"CIC (order 5, /30)", "FIR1 HB5 (23 taps, /2)", "FIR2 lowpass15 (15 taps, /2)"}},
        {"cascaded from engine 2",
         [](DefaultSet& s, const std::string&) {
             s.common.fir3Input = 1;
             s.common.cascadeCSource = 1;
         },
         {"CIC (order 5, /30)", "FIR1 HB5 (23 taps, /2, engine 2)", "FIR1 HB5 (23 taps, /2)"}},
        {"all bypassed",
         [](DefaultSet& s, const std::string&) { s.channels[3].fir1Source = kSourceBypass; },
         {"CIC (order 5, /30)", "FIR1 bypass (2 taps)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultSet set;
        c.change(set, lowpass);
        const ChannelModel model = modelOf(set, 3);
        ASSERT_TRUE(model.complete);
        EXPECT_EQ(filterNames(model), c.stages);
    }
}

// The default set's response: the legend hides fewer curve pixels than it
// did in the upper right corner of the axes, where the CIC and halfband
// curves run.
TEST(ResponsePicture, LegendHidesFewerCurvePixelsThanInTheUpperRightCorner) {
    TempDir dir;
    const ChannelModel model = modelOf(DefaultSet{}, 3);
    std::vector<double> grid;
    for (double f = 0; f <= 16.25e6; f += 10e3) grid.push_back(f);
    const ResponseCurves curves = evaluateResponse(model, grid);
    PlotFigure figure = responseFigure("default", model, curves);
    // The same curves without a legend show what one would hide.
    PlotFigure bare = figure;
    for (auto& curve : bare.panels[0].curves) curve.label.clear();
    std::string error;
    ASSERT_TRUE(writePlot(figure, dir.path("legend.png"), error)) << error;
    ASSERT_TRUE(writePlot(bare, dir.path("bare.png"), error)) << error;
    const auto withLegend = test::readRgbPng(dir.path("legend.png"));
    const auto without = test::readRgbPng(dir.path("bare.png"));
    ASSERT_FALSE(withLegend.empty() || without.empty());

    const int width = withLegend.width;
    const auto bareFrames = test::outlinedBoxes(without, width / 2, width);
    ASSERT_EQ(bareFrames.size(), 1u);
    const test::PixelBox axes = bareFrames[0];
    const auto legendFrames = test::outlinedBoxes(withLegend, 100, width / 2 - 1);
    ASSERT_EQ(legendFrames.size(), 1u);
    const test::PixelBox legend = legendFrames[0];
    const auto frames = test::outlinedBoxes(withLegend, width / 2, width);
    ASSERT_EQ(frames.size(), 1u);

    // Where the legend sat: its size, in the upper right corner of the axes.
    const int insetX = (axes.right - axes.left) / 100, insetY = (axes.bottom - axes.top) / 100;
    const test::PixelBox corner{axes.right - insetX - (legend.right - legend.left),
                                axes.top + insetY, axes.right - insetX,
                                axes.top + insetY + (legend.bottom - legend.top)};
    const int hiddenBefore = test::curvePixelsIn(without, corner);
    // A legend inside the axes leaves them as they are; one outside hides
    // nothing, as nothing is drawn beside the axes.
    const bool inside = frames[0].right == axes.right && legend.left < axes.right;
    const int hiddenNow = inside ? test::curvePixelsIn(without, legend) : 0;
    EXPECT_GT(hiddenBefore, 200);
    EXPECT_LT(hiddenNow, hiddenBefore / 10);
    // Every stage apart in the legend.
    std::set<std::string> labels;
    for (const auto& curve : figure.panels[0].curves) labels.insert(curve.label);
    EXPECT_EQ(labels.size(), figure.panels[0].curves.size());
}

}  // namespace
}  // namespace qrx
