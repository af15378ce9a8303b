/*
 * Tests the surface that draws the plot window into a PNG file when there is no display. readPng
 * decodes the file back into pixels so they can be compared with the canvas. Frames follow a
 * hand-over in which framePainted is reset, frameReady is set and requestRepaint is called, after
 * which framePainted must be set.
 */
#include "platform/png_plot_surface.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "ui/canvas.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Pixels of a PNG file as 0x00RRGGBB, empty when it cannot be read.
std::vector<std::uint32_t> readPng(const fs::path& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reading the header fills in the width and height; the format is then forced to 8-bit RGB, so
    // each pixel is three bytes, as the loop below expects.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    // Pixels are row-major, so (x, y) is at y * width + x; for example, (3, 2) in a 640-wide
    // picture is at 1283.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return pixels;
}

class PngPlotSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory is named by process id, so test processes running at the same time do not
        // share it.
        dir_ = fs::temp_directory_path() / ("qrx-png-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    Canvas canvas_;
};

// Where the picture goes is told once, after the window is first shown:
// nothing before (most sessions draw no plot), nothing again later.
TEST_F(PngPlotSurfaceTest, NoteOnceAfterTheFirstShow) {
    const std::string path = (dir_ / "plot.png").string();
    PngPlotSurface surface(canvas_, path);
    EXPECT_EQ(surface.takeShownNote(), "");
    surface.show();
    EXPECT_EQ(surface.takeShownNote(), "No display: the plot window is drawn into " + path);
    EXPECT_EQ(surface.takeShownNote(), "");
    surface.hide();
    surface.show();
    EXPECT_EQ(surface.takeShownNote(), "");
}

TEST_F(PngPlotSurfaceTest, EachRepaintWhileShownWritesTheBackBuffer) {
    PngPlotSurface surface(canvas_, (dir_ / "plot.png").string());
    canvas_.setPixel(3, 2, rgb(1, 2, 3));
    surface.requestRepaint();  // hidden: nothing written, but the frame is taken
    EXPECT_FALSE(fs::exists(dir_ / "plot.png"));
    EXPECT_TRUE(surface.framePainted.isSet());

    surface.show();
    // This is the hand-over a console thread performs; without frameReady set, the repaint below
    // would have no frame to write.
    surface.framePainted.reset();
    surface.frameReady.set();
    surface.requestRepaint();
    EXPECT_TRUE(surface.framePainted.isSet());
    EXPECT_EQ(surface.lastError(), "");
    int width = 0, height = 0;
    auto pixels = readPng(dir_ / "plot.png", width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    EXPECT_EQ(pixels[2 * 640 + 3], rgb(1, 2, 3));
    EXPECT_EQ(pixels[2 * 640 + 4], kWhite);

    // The next frame replaces the picture; no temporary file is left behind.
    canvas_.setPixel(639, 479, rgb(200, 100, 50));
    surface.requestRepaint();
    pixels = readPng(dir_ / "plot.png", width, height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[479 * 640 + 639], rgb(200, 100, 50));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PngPlotSurfaceTest, AnUnwritablePathIsReportedAndTheFrameStillCompletes) {
    // The parent directory "missing" does not exist, so the write fails; the error names the path,
    // and the frame is still marked painted so that whoever waits for it is not left waiting.
    PngPlotSurface surface(canvas_, (dir_ / "missing" / "plot.png").string());
    surface.show();
    surface.requestRepaint();
    EXPECT_NE(surface.lastError().find("missing/plot.png"), std::string::npos);
    EXPECT_TRUE(surface.framePainted.isSet());
}

}  // namespace
}  // namespace qrx
