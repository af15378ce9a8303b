// Writing an RGB pixel buffer as a PNG file, replaced whole or not at all.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

// rgb holds height rows of width pixels, three bytes each, top row first.
// False with a reason when the file cannot be written.
bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb,
                 std::string& error);

}  // namespace qrx
