/*
 * Writes an RGB picture as a PNG through an AtomicTextFile, either from one packed buffer or from
 * rows supplied one at a time, and turns any failure into a one-line reason naming the path.
 */
#include "plot/rgb_png.h"

#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"
#include "base/png_encoder.h"

namespace qrx {

bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb,
                 std::string& error) {
    // Each pixel takes three bytes, so row y starts 3·width·y bytes in; with width 10, row 2
    // starts at byte 60.
    const std::size_t stride = 3 * static_cast<std::size_t>(width);
    return writeRgbPngRows(
        path, width, height, [&](int y) { return rgb + stride * static_cast<std::size_t>(y); },
        error);
}

bool writeRgbPngRows(const std::string& path, int width, int height,
                     const std::function<const std::uint8_t*(int y)>& rowAt, std::string& error) {
    AtomicTextFile file(path);
    if (!file.open()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encodeRgbPng(file.stream(), width, height, rowAt);
    // An encoding failure skips the commit as well, so a half-encoded picture is never put in
    // place.
    if (!encoded || !file.commit()) {
        error = path + ": the picture could not be written";
        return false;
    }
    return true;
}

}  // namespace qrx
