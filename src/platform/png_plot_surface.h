// The plot window when there is no display: every repaint writes the back
// buffer to a PNG file, which any picture viewer can keep open. Where the
// file is gets told when a command first draws into it, not before: most
// sessions draw no plot at all.
#pragma once

#include <string>

#include "ui/plot_surface.h"

namespace qrx {

class PngPlotSurface : public PlotSurface {
  public:
    PngPlotSurface(Canvas& canvas, std::string path) : canvas_(canvas), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // The reason the last write failed, empty when it worked.
    const std::string& lastError() const { return lastError_; }

    Canvas& backBuffer() override { return canvas_; }
    void show() override;
    void hide() override { visible_ = false; }
    void bringToFront() override {}
    // Paints on the calling thread: takes the finished frame (waiting for it
    // 200 ms at most, as the window does), writes it while the window is
    // shown, then reports the frame painted.
    void requestRepaint() override;
    void setTitle(std::string_view) override {}
    // "No display: the plot window is drawn into PATH" after the first show.
    std::string takeShownNote() override;

  private:
    Canvas& canvas_;
    std::string path_;
    std::string lastError_;
    bool visible_ = false;
    bool everShown_ = false;
    bool notePending_ = false;
};

}  // namespace qrx
