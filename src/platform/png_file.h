// Writing the back buffer as a PNG picture, atomically (temporary file in
// the same folder, then rename), so a viewer never sees half a picture.
#pragma once

#include <string>

namespace qrx {

class Canvas;

// Empty on success, otherwise the reason.
std::string writeCanvasPng(const Canvas& canvas, const std::string& path);

}  // namespace qrx
