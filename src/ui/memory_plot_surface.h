// A plot surface for tests: owns its back buffer, records what was asked of
// the window and "paints" at once, so frame hand-over never waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/plot_surface.h"

namespace qrx {

class MemoryPlotSurface : public PlotSurface {
  public:
    Canvas& backBuffer() override { return canvas_; }
    void show() override {
        visible_ = true;
        ++showCount_;
    }
    void hide() override { visible_ = false; }
    void bringToFront() override {}
    // Paints as the window would: takes the frame if one is ready and
    // reports it painted. onRepaint (when set) runs after each repaint, e.g.
    // to press a key in the window between frames.
    void requestRepaint() override {
        ++repaintCount_;
        if (frameReady.isSet()) ++framesPainted_;
        framePainted.set();
        if (onRepaint) onRepaint(*this);
    }
    void setTitle(std::string_view title) override { titles_.emplace_back(title); }

    bool visible() const { return visible_; }
    int showCount() const { return showCount_; }
    int repaintCount() const { return repaintCount_; }
    int framesPainted() const { return framesPainted_; }
    const std::vector<std::string>& titles() const { return titles_; }

    std::function<void(MemoryPlotSurface&)> onRepaint;

  private:
    Canvas canvas_;
    bool visible_ = false;
    int showCount_ = 0;
    int repaintCount_ = 0;
    int framesPainted_ = 0;
    std::vector<std::string> titles_;
};

}  // namespace qrx
