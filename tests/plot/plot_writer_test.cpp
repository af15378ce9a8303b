#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/temp_dir.h"
#include "plot/plot_figure.h"
#include "plot/result_file.h"
#include "plot/rgb_png.h"
#include "png_pixels.h"

namespace qrx {
namespace {

using testing::TempDir;

// How much of a pixel a colour covers when drawn over white, judged by the
// channel in which the colour lies furthest from white.
double coverage(const std::uint8_t* pixel, PlotColour colour) {
    const int channel[3] = {colour.r, colour.g, colour.b};
    const int furthest = static_cast<int>(std::min_element(channel, channel + 3) - channel);
    return (255.0 - pixel[furthest]) / (255.0 - channel[furthest]);
}

// Dashed curves are dashed by the surface, not by PLplot: the dashes must
// show, and must not spill over onto a solid curve drawn after them.
TEST(PlotPicture, OnlyDashedCurvesAreDashed) {
    TempDir dir;
    PlotPanel panel;
    panel.frequencyAxis = true;
    panel.yMin = -40;
    panel.yMax = 10;
    const struct {
        double level;
        bool dashed;
    } curves[] = {{-20, true}, {-30, false}, {-10, true}, {0, false}};
    for (const auto& c : curves)
        panel.curves.push_back({"", {0, 1e6}, {c.level, c.level}, c.dashed, false});
    PlotFigure figure;
    figure.panels.push_back(panel);
    std::string error;
    ASSERT_TRUE(writePlot(figure, dir.path("dashes.png"), error)) << error;
    const auto picture = test::readRgbPng(dir.path("dashes.png"));
    ASSERT_FALSE(picture.empty());

    const int left = static_cast<int>(picture.width * 0.3);
    const int right = static_cast<int>(picture.width * 0.7);
    for (std::size_t i = 0; i < std::size(curves); ++i) {
        const PlotColour colour = curveColour(i);
        const double fromBottom =
            kPanelViewport.bottom +
            (kPanelViewport.top - kPanelViewport.bottom) * (curves[i].level + 40) / 50.0;
        const int y = static_cast<int>(picture.height * (1 - fromBottom));
        int inked = 0;
        for (int x = left; x < right; ++x) {
            // How much of the column's darkest pixel near the row the
            // curve's colour covers, over white.
            double cover = 0;
            for (int dy = -2; dy <= 2; ++dy)
                cover = std::max(cover, coverage(picture.at(x, y + dy), colour));
            inked += cover > 0.5;
        }
        const double share = static_cast<double>(inked) / (right - left);
        if (curves[i].dashed) {
            EXPECT_GT(share, 0.3) << "curve " << i;
            EXPECT_LT(share, 0.9) << "curve " << i;
        } else {
            EXPECT_EQ(inked, right - left) << "curve " << i;
        }
    }
}

// Rows of an odd width (no padding between them), each channel kept.
// Levels far from 1 (a capture's small fractions of full scale, large
// counts) are labelled on the axis itself: nothing may stick out above the
// first panel's title, where PLplot would put its "(x10^n)" note.
TEST(PlotPicture, ScaleOfTinyOrHugeLevelsStaysInThePicture) {
    for (double level : {4e-4, 1.0, 3e7}) {
        SCOPED_TRACE(level);
        TempDir dir;
        PlotPanel panel;
        panel.title = "T";
        for (double sign : {1.0, -1.0})
            panel.curves.push_back({"", {0, 100}, {sign * level, sign * level}, false, false});
        PlotFigure figure;
        figure.panels.push_back(panel);
        std::string error;
        ASSERT_TRUE(writePlot(figure, dir.path("levels.png"), error)) << error;
        const auto picture = test::readRgbPng(dir.path("levels.png"));
        ASSERT_FALSE(picture.empty());
        const int titleTop = static_cast<int>(picture.height * (1 - kPanelViewport.top)) - 30;
        int inked = 0;
        for (int y = 0; y < titleTop; ++y)
            for (int x = 0; x < picture.width / 3; ++x) inked += picture.at(x, y)[0] < 200;
        EXPECT_EQ(inked, 0);
    }
}

// Whatever the scale of the levels, in one panel or in the top one of two,
// nothing is cut off at the picture's edges: a power-of-ten note or a label
// pushed out of the picture would touch them.
TEST(PlotPicture, NothingReachesThePictureEdges) {
    for (int panels : {1, 2}) {
        for (double level : {4e-4, 0.036, 1.0, 3e7}) {
            SCOPED_TRACE(std::to_string(panels) + " panels, level " + std::to_string(level));
            TempDir dir;
            PlotFigure figure;
            for (int p = 0; p < panels; ++p) {
                PlotPanel panel;
                panel.title = "Captured samples";
                panel.yLabel = "Fraction of full scale";
                panel.curves.push_back({"I", {0, 4096}, {level, -level}, false, false});
                figure.panels.push_back(panel);
            }
            std::string error;
            ASSERT_TRUE(writePlot(figure, dir.path("levels.png"), error)) << error;
            const auto picture = test::readRgbPng(dir.path("levels.png"));
            ASSERT_FALSE(picture.empty());
            int inked = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const bool edge = x < 2 || y < 2 || x >= picture.width - 2 ||
                                      y >= picture.height - 2;
                    inked += edge && picture.at(x, y)[0] < 220;
                }
            EXPECT_EQ(inked, 0);
        }
    }
}

// A capture whose I and Q hold still: the level axis leaves room above and
// below, so neither trace runs along the top or bottom of its frame.
TEST(PlotPicture, ConstantCaptureStaysOffTheFrame) {
    TempDir dir;
    std::string capture =
        "% capture mode: channel D, 24 bits per sample\n% set: default\n% date: x\n"
        "% sample rate: D 250000 Hz\n% comment\n% comment\n% comment\n";
    for (int k = 0; k < 512; ++k) capture += "   777586688            0\n";
    dir.write("data.imp", capture);
    std::string error;
    const auto file = readResultFile(dir.path("data.imp"), error);
    ASSERT_TRUE(file) << error;
    const auto figure = figureForFiles({*file}, error);
    ASSERT_TRUE(figure) << error;
    ASSERT_TRUE(writePlot(*figure, dir.path("data.png"), error)) << error;
    const auto picture = test::readRgbPng(dir.path("data.png"));
    ASSERT_FALSE(picture.empty());

    // A trace drawn over a frame's edge breaks its outline: it is not found.
    const auto frames = test::outlinedBoxes(picture, picture.width / 2, picture.width);
    ASSERT_EQ(frames.size(), 2u);
    for (const test::PixelBox& frame : frames) {
        SCOPED_TRACE("frame from row " + std::to_string(frame.top));
        for (int edge : {frame.top, frame.bottom}) {
            const test::PixelBox band{frame.left + 4, edge - 3, frame.right - 4, edge + 3};
            EXPECT_EQ(test::curvePixelsIn(picture, band), 0) << "row " << edge;
        }
        // The traces are drawn: the test looks at a picture that has them.
        EXPECT_GT(test::curvePixelsIn(picture, frame), 500);
    }
}

TEST(RgbPng, PixelsReadBackAsWritten) {
    TempDir dir;
    const int width = 7, height = 3;
    std::vector<std::uint8_t> rgb(3 * width * height);
    for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<std::uint8_t>(k * 11 + 3);
    std::string error;
    ASSERT_TRUE(writeRgbPng(dir.path("p.png"), width, height, rgb.data(), error)) << error;
    const auto picture = test::readRgbPng(dir.path("p.png"));
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.rgb, rgb);
}

TEST(RgbPng, UnwritablePlaceIsNamed) {
    TempDir dir;
    const std::string path = dir.path("missing/p.png");
    const std::uint8_t pixel[3] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(writeRgbPng(path, 1, 1, pixel, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

}  // namespace
}  // namespace qrx
