/*
 * Stands in for the plot window by writing each repainted frame to a PNG, and gives the file's
 * location once, after the first show.
 */
#include "platform/png_plot_surface.h"

#include "platform/png_file.h"

namespace qrx {

void PngPlotSurface::show() {
    visible_ = true;
    if (!everShown_) notePending_ = true;
    everShown_ = true;
}

std::string PngPlotSurface::takeShownNote() {
    if (!notePending_) return {};
    notePending_ = false;
    return "No display: the plot window is drawn into " + path_;
}

void PngPlotSurface::requestRepaint() {
    frameReady.wait(200);
    if (visible_) lastError_ = writeCanvasPng(canvas_, path_);
    framePainted.set();
}

}  // namespace qrx
