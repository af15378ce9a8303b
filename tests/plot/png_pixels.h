// Reading a written PNG back as RGB pixels.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qrx::test {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool empty() const { return rgb.empty(); }
    const std::uint8_t* at(int x, int y) const {
        return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    }
};

inline RgbPicture readRgbPng(const std::string& path) {
    RgbPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(bytes);
    return picture;
}

// A pixel of a curve: coloured, where the axes, text, grid and background
// are all grey.
inline bool isCurvePixel(const std::uint8_t* p) {
    const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    return high - low > 25;
}

// How dark a pixel is in its brightest channel (0 white, 255 black): high
// for black lines, also where they cross a curve; at most 115 for a curve
// of full colour.
inline int greyInk(const std::uint8_t* p) { return 255 - std::max({p[0], p[1], p[2]}); }

// A thin line drawn in black lies on this pixel or shares it with the next
// one above or below (horizontal) or across (vertical): an antialiased line of one
// pixel often covers two halves.
inline bool onHorizontalLine(const RgbPicture& picture, int x, int y) {
    const int above = y > 0 ? greyInk(picture.at(x, y - 1)) : 0;
    const int below = y + 1 < picture.height ? greyInk(picture.at(x, y + 1)) : 0;
    const int ink = greyInk(picture.at(x, y));
    return ink >= 100 && ink + std::max(above, below) >= 180;
}
inline bool onVerticalLine(const RgbPicture& picture, int x, int y) {
    int ink = 0;
    for (int dx = -1; dx <= 2; ++dx)
        if (x + dx >= 0 && x + dx < picture.width) ink += greyInk(picture.at(x + dx, y));
    return ink >= 200;
}

// A rectangle of pixels, edges included.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Rectangles outlined in black or grey whose width lies between the bounds:
// the axes frames (wide) or a legend's box (narrower). Found from pairs of
// horizontal lines of the same extent joined by lines at both ends.
inline std::vector<PixelBox> outlinedBoxes(const RgbPicture& picture, int minWidth, int maxWidth) {
    struct Run {
        int y, x0, x1;
    };
    std::vector<Run> runs;
    for (int y = 0; y < picture.height; ++y) {
        int x = 0;
        while (x < picture.width) {
            if (!onHorizontalLine(picture, x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < picture.width && onHorizontalLine(picture, x, y)) ++x;
            const int width = x - start;
            if (width >= minWidth && width <= maxWidth) runs.push_back({y, start, x - 1});
        }
    }
    auto side = [&](int x, int y0, int y1) {
        for (int y = y0 + 2; y <= y1 - 2; ++y)
            if (!onVerticalLine(picture, x, y)) return false;
        return true;
    };
    std::vector<PixelBox> boxes;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (std::size_t j = i + 1; j < runs.size(); ++j) {
            const Run &a = runs[i], &b = runs[j];
            if (b.y - a.y < 10 || std::abs(a.x0 - b.x0) > 1 || std::abs(a.x1 - b.x1) > 1) continue;
            if (!side(a.x0, a.y, b.y) || !side(a.x1, a.y, b.y)) continue;
            boxes.push_back({a.x0, a.y, a.x1, b.y});
            break;
        }
    }
    // A line over two rows gives the same box twice.
    std::vector<PixelBox> distinct;
    for (const PixelBox& box : boxes) {
        bool seen = false;
        for (const PixelBox& d : distinct)
            seen = seen || (std::abs(d.left - box.left) <= 2 && std::abs(d.top - box.top) <= 2);
        if (!seen) distinct.push_back(box);
    }
    return distinct;
}

// Curve pixels within a box.
inline int curvePixelsIn(const RgbPicture& picture, const PixelBox& box) {
    int count = 0;
    for (int y = std::max(0, box.top); y <= std::min(picture.height - 1, box.bottom); ++y)
        for (int x = std::max(0, box.left); x <= std::min(picture.width - 1, box.right); ++x)
            count += isCurvePixel(picture.at(x, y));
    return count;
}

}  // namespace qrx::test
