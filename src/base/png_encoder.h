// PNG encoding of RGB pictures. Pictures of results and of the screen are
// mostly flat background with thin lines: the fastest deflate without row
// filters costs little size there (unfiltered rows even deflate smaller than
// rows of differences) and far less time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace qrx {

// Writes a width x height picture to `file`; rowAt(y) gives row y, top row
// first, three bytes per pixel. False when libpng or the stream failed.
bool encodeRgbPng(std::FILE* file, int width, int height,
                  const std::function<const std::uint8_t*(int y)>& rowAt);

}  // namespace qrx
