#include "plot/rgb_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qrx {

namespace {

// libpng reports errors by longjmp; no C++ object lives in this frame.
bool encode(std::FILE* file, int width, int height, const std::uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // Choosing a filter per row and deflating hard cost far more time than
    // they save on a white picture with thin lines; unfiltered rows even
    // deflate smaller here than rows of differences.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = 3 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + stride * static_cast<std::size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb,
                 std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encode(file, width, height, rgb);
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        error = path + ": the picture could not be written";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace qrx
