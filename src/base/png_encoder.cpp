#include "base/png_encoder.h"

#include <png.h>

namespace qrx {

namespace {

// libpng reports errors by longjmp: no C++ object with a destructor lives in
// this frame, and the rows come from the caller's frame.
bool encode(std::FILE* file, int width, int height,
            const std::function<const std::uint8_t*(int)>* rowAt) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>((*rowAt)(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodeRgbPng(std::FILE* file, int width, int height,
                  const std::function<const std::uint8_t*(int y)>& rowAt) {
    return encode(file, width, height, &rowAt) && std::fflush(file) == 0;
}

}  // namespace qrx
