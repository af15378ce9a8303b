// The plot window's back buffer: a 640 x 480 RGB raster that Run and Display
// draws into on the console thread and the window copies to the screen.
// Pixels are row-major 0x00RRGGBB. Drawing follows the pixel rules of the
// picture exactly: a line leaves out its end point, a double rectangle is two
// nested one-pixel frames, fills cover [left, right) x [top, bottom).
// Coordinates outside the raster are clipped silently.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qrx {

constexpr std::uint32_t rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
}

constexpr std::uint32_t kWhite = rgb(255, 255, 255);
constexpr std::uint32_t kBlack = rgb(0, 0, 0);

class CanvasFont;

class Canvas {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    // Cell height of the plot font in pixels.
    static constexpr int kFontHeight = 15;

    // White, like a freshly created back buffer.
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // kWidth * kHeight pixels, row y at pixels() + y * kWidth.
    const std::uint32_t* pixels() const { return pixels_.data(); }
    // Colour at (x, y); kWhite outside the raster.
    std::uint32_t pixel(int x, int y) const;

    void setPixel(int x, int y, std::uint32_t colour);
    void fill(std::uint32_t colour);
    // Pixels with left <= x < right and top <= y < bottom.
    void fillRect(int left, int top, int right, int bottom, std::uint32_t colour);
    // One pixel wide from (x1, y1) up to, but not including, (x2, y2).
    void drawLine(int x1, int y1, int x2, int y2, std::uint32_t colour);
    // Frame two pixels wide: the rectangle's four edges drawn with drawLine,
    // then the same for the rectangle moved in by one pixel on every side.
    // Note the argument order: both x values, then both y values.
    void drawDoubleRect(int left, int right, int top, int bottom, std::uint32_t colour);

    // Text in the plot font ("courier new" through fontconfig, a fixed-pitch
    // face) with its cell's top-left corner at (x, y), on an opaque
    // background. Returns the x just right of the text. Without a usable font
    // the cells are still painted in the background colour.
    int drawText(int x, int y, std::string_view text, std::uint32_t colour,
                 std::uint32_t background);
    // Advance of one character cell in pixels.
    int charWidth() const;
    // Whether a font face was found and loaded (text glyphs are drawn).
    bool hasFont() const;

  private:
    std::vector<std::uint32_t> pixels_;
    std::unique_ptr<CanvasFont> font_;
};

}  // namespace qrx
