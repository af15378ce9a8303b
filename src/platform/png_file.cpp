#include "platform/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/canvas.h"

namespace qrx {

namespace {

// libpng reports errors by longjmp; keep the C++ objects out of that frame.
bool encode(std::FILE* file, const std::uint32_t* pixels, std::vector<unsigned char>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);  // written every frame: speed over size
    png_set_IHDR(png, info, Canvas::kWidth, Canvas::kHeight, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Canvas::kHeight; ++y) {
        const std::uint32_t* line = pixels + static_cast<size_t>(y) * Canvas::kWidth;
        for (int x = 0; x < Canvas::kWidth; ++x) {
            row[static_cast<size_t>(3 * x)] = static_cast<unsigned char>(line[x] >> 16);
            row[static_cast<size_t>(3 * x + 1)] = static_cast<unsigned char>(line[x] >> 8);
            row[static_cast<size_t>(3 * x + 2)] = static_cast<unsigned char>(line[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string writeCanvasPng(const Canvas& canvas, const std::string& path) {
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return "cannot write " + temporary + ": " + std::strerror(errno);
    std::vector<unsigned char> row(3 * Canvas::kWidth);
    bool ok = encode(file, canvas.pixels(), row);
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason =
            "cannot write " + path + (ok ? ": " + std::string(std::strerror(errno)) : "");
        std::remove(temporary.c_str());
        return reason;
    }
    return {};
}

}  // namespace qrx
