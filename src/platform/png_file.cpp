/*
 * Encodes the canvas as an RGB PNG into a temporary file beside path, then renames it over path.
 * It returns an empty string, or the reason after removing the temporary.
 */
#include "platform/png_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/png_encoder.h"
#include "ui/canvas.h"

namespace qrx {

std::string writeCanvasPng(const Canvas& canvas, const std::string& path) {
    // The process id keeps two processes writing the same path from sharing one temporary.
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return "cannot write " + temporary + ": " + std::strerror(errno);
    // Written every frame: renamed into place without waiting for the disk.
    std::vector<std::uint8_t> row(3 * Canvas::kWidth);
    // Each call overwrites the one row buffer, so the returned pointer holds only the latest row.
    bool ok = encodeRgbPng(file, Canvas::kWidth, Canvas::kHeight, [&](int y) {
        const std::uint32_t* line = canvas.pixels() + static_cast<std::size_t>(y) * Canvas::kWidth;
        for (int x = 0; x < Canvas::kWidth; ++x) {
            // A pixel is read as a 0x..RRGGBB word: 0x00336699 gives the bytes 0x33, 0x66, 0x99.
            row[static_cast<std::size_t>(3 * x)] = static_cast<std::uint8_t>(line[x] >> 16);
            row[static_cast<std::size_t>(3 * x + 1)] = static_cast<std::uint8_t>(line[x] >> 8);
            row[static_cast<std::size_t>(3 * x + 2)] = static_cast<std::uint8_t>(line[x]);
        }
        return row.data();
    });
    // fclose runs even after a failed encode, and its failure counts too, since buffered bytes may
    // only reach the file then.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // errno is quoted only when encoding and closing worked, that is when the rename failed.
        std::string reason =
            "cannot write " + path + (ok ? ": " + std::string(std::strerror(errno)) : "");
        std::remove(temporary.c_str());
        return reason;
    }
    return {};
}

}  // namespace qrx
