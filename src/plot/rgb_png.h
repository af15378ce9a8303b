// Writing an RGB pixel buffer as a PNG file, replaced whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qrx {

// rgb holds height rows of width pixels, three bytes each, top row first.
// False with a reason when the file cannot be written.
bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb,
                 std::string& error);

// The same with the rows given one at a time: rowAt(y) gives row y, top row
// first, valid until the next call (a picture converted row by row needs no
// second copy of itself).
bool writeRgbPngRows(const std::string& path, int width, int height,
                     const std::function<const std::uint8_t*(int y)>& rowAt, std::string& error);

}  // namespace qrx
