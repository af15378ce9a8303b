/*
 * Tests Canvas drawing on a fresh canvas per case, mostly by collecting every pixel painted in
 * kInk and comparing the set. Lines colour their start point but not their end point and are
 * clipped to the raster. Double frames and filled rectangles follow the same end-exclusive rule.
 * The buffer is row-major RGB that starts white, and text cells are painted opaque.
 */
#include "ui/canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace qrx {
namespace {

// An odd colour, so any pixel equal to it was drawn by the test and was not left over from the
// white start or from fill.
constexpr std::uint32_t kInk = rgb(1, 2, 3);

// Scans the whole raster row by row and returns the coordinates painted exactly kInk.
std::set<std::pair<int, int>> inkedPixels(const Canvas& canvas) {
    std::set<std::pair<int, int>> inked;
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x)
            if (canvas.pixel(x, y) == kInk) inked.insert({x, y});
    return inked;
}

struct LineCase {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> expected;
};

// The cases cover vertical, leftward and both diagonal directions, and a zero-length line that
// paints nothing. The steep line (dx 1, dy 4) steps in y and moves x by one halfway: (20,10)
// (20,11) (21,12) (21,13).
TEST(CanvasLine, ColoursFromStartUpToButNotIncludingTheEnd) {
    const std::vector<LineCase> cases = {
        {10, 5, 10, 8, {{10, 5}, {10, 6}, {10, 7}}},
        {8, 5, 3, 5, {{8, 5}, {7, 5}, {6, 5}, {5, 5}, {4, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 9, 8, 6, {{5, 9}, {6, 8}, {7, 7}}},
        {4, 4, 4, 4, {}},
        {20, 10, 21, 14, {{20, 10}, {20, 11}, {21, 12}, {21, 13}}},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.drawLine(c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_EQ(inkedPixels(canvas), c.expected)
            << "(" << c.x1 << "," << c.y1 << ")->(" << c.x2 << "," << c.y2 << ")";
    }
}

// There is one end in each quadrant, two shallow and two steep. Because the start is drawn and the
// end is not, the pixel count equals the longer axis length: (37,11) gives 37 pixels.
TEST(CanvasLine, SteepAndShallowLinesStepOnePixelAlongTheMajorAxis) {
    const std::vector<std::pair<int, int>> ends = {{37, 11}, {-23, 9}, {7, -40}, {-3, -31}};
    for (auto [dx, dy] : ends) {
        Canvas canvas;
        const int x1 = 300, y1 = 200;
        canvas.drawLine(x1, y1, x1 + dx, y1 + dy, kInk);
        auto inked = inkedPixels(canvas);
        int major = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(static_cast<int>(inked.size()), major);
        EXPECT_TRUE(inked.count({x1, y1}));
        EXPECT_FALSE(inked.count({x1 + dx, y1 + dy}));
        // Every pixel stays within half a pixel of the ideal line.
        for (auto [x, y] : inked) {
            // t is the fraction of the way along the major axis. ideal is where the true line
            // crosses the minor axis at that point.
            double t = std::abs(dx) >= std::abs(dy) ? double(x - x1) / dx : double(y - y1) / dy;
            double ideal = std::abs(dx) >= std::abs(dy) ? y1 + t * dy : x1 + t * dx;
            double actual = std::abs(dx) >= std::abs(dy) ? y : x;
            EXPECT_LE(std::abs(actual - ideal), 0.5 + 1e-9) << dx << "," << dy;
        }
    }
}

// The raster runs 0..639 by 0..479. The line from x -5 to 3 keeps x 0..2, and the line from 638 to
// 700 keeps only 638 and 639.
TEST(CanvasLine, OffRasterPartsAreClipped) {
    Canvas canvas;
    canvas.drawLine(-5, 2, 3, 2, kInk);
    canvas.drawLine(638, 479, 700, 479, kInk);
    EXPECT_EQ(inkedPixels(canvas),
              (std::set<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {638, 479}, {639, 479}}));
}

// The probes put the outer frame at x 5 and 265, y 27 and 287, and the inner frame one pixel
// inside it. Each side stops before its far end, so (265,287) and (264,286) stay blank, and the
// interior (7,29) stays blank too.
TEST(CanvasDoubleRect, TwoNestedFramesWithTheLineEndRule) {
    Canvas canvas;
    canvas.drawDoubleRect(5, 265, 27, 287, kInk);
    struct Probe {
        int x, y;
        bool inked;
    };
    const std::vector<Probe> probes = {
        {5, 27, true},    {6, 28, true},     {7, 29, false},    {264, 27, true}, {265, 27, true},
        {265, 286, true}, {265, 287, false}, {264, 286, false}, {5, 287, true},  {6, 286, true},
        {135, 287, true}, {135, 286, true},  {135, 285, false}, {4, 27, false},  {266, 100, false},
    };
    for (const auto& p : probes)
        EXPECT_EQ(canvas.pixel(p.x, p.y) == kInk, p.inked) << p.x << "," << p.y;
}

// The right and bottom edges are exclusive: (10,20)-(13,22) covers 3×2 = 6 pixels. Rectangles that
// hang off the raster are clipped and still paint the corners they overlap.
TEST(CanvasFill, CoversLeftTopUpToRightBottomExclusive) {
    Canvas canvas;
    canvas.fillRect(10, 20, 13, 22, kInk);
    std::set<std::pair<int, int>> expected = {{10, 20}, {11, 20}, {12, 20},
                                              {10, 21}, {11, 21}, {12, 21}};
    EXPECT_EQ(inkedPixels(canvas), expected);
    canvas.fillRect(-10, -10, 1, 1, kInk);
    canvas.fillRect(639, 479, 1000, 1000, kInk);
    EXPECT_EQ(canvas.pixel(0, 0), kInk);
    EXPECT_EQ(canvas.pixel(639, 479), kInk);
}

// Pixel (x,y) sits at index y*kWidth+x. The off-raster write at (640,0) would land at index kWidth
// if it wrapped, so the check that row 1 column 0 is still white proves it was dropped.
TEST(CanvasBuffer, StartsWhiteAndStoresRowMajorRgb) {
    Canvas canvas;
    EXPECT_EQ(canvas.pixels()[0], 0x00FFFFFFu);
    EXPECT_EQ(canvas.pixels()[Canvas::kWidth * Canvas::kHeight - 1], 0x00FFFFFFu);
    canvas.setPixel(3, 2, rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(canvas.pixels()[2 * Canvas::kWidth + 3], 0x00123456u);
    canvas.setPixel(640, 0, kInk);
    canvas.setPixel(0, -1, kInk);
    EXPECT_EQ(canvas.pixels()[1 * Canvas::kWidth + 0], 0x00FFFFFFu);
}

// drawText returns the x just past its last cell, here 4 cells. Every pixel in those cells is
// either the text colour or the background colour, with no blending. The space cell is all
// background, and the pixels bordering the text keep the black from fill.
TEST(CanvasText, PaintsOpaqueCellsWithOnlyTextAndBackgroundColours) {
    Canvas canvas;
    canvas.fill(kBlack);
    const std::uint32_t blue = rgb(0, 0, 255);
    int right = canvas.drawText(100, 50, "A1 x", blue, kWhite);
    int width = canvas.charWidth();
    EXPECT_EQ(right, 100 + 4 * width);
    int inkInFirstCell = 0;
    for (int y = 50; y < 50 + Canvas::kFontHeight; ++y)
        for (int x = 100; x < right; ++x) {
            std::uint32_t p = canvas.pixel(x, y);
            ASSERT_TRUE(p == blue || p == kWhite) << x << "," << y;
            if (p == blue && x < 100 + width) ++inkInFirstCell;
            // The blank cell is background only.
            if (x >= 100 + 2 * width && x < 100 + 3 * width) {
                EXPECT_EQ(p, kWhite);
            }
        }
    EXPECT_EQ(canvas.pixel(99, 50), kBlack);
    EXPECT_EQ(canvas.pixel(right, 50), kBlack);
    EXPECT_EQ(canvas.pixel(100, 49), kBlack);
    EXPECT_EQ(canvas.pixel(100, 50 + Canvas::kFontHeight), kBlack);
    if (canvas.hasFont()) {
        // Liberation Mono in a 15-pixel cell has Courier New's 8-pixel advance.
        EXPECT_EQ(width, 8);
        EXPECT_GT(inkInFirstCell, 10);
    }
}

}  // namespace
}  // namespace qrx
