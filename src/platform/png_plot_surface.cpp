#include "platform/png_plot_surface.h"

#include "platform/png_file.h"

namespace qrx {

void PngPlotSurface::requestRepaint() {
    frameReady.wait(200);
    if (visible_) lastError_ = writeCanvasPng(canvas_, path_);
    framePainted.set();
}

}  // namespace qrx
