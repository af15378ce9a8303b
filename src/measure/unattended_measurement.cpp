#include "measure/unattended_measurement.h"

#include <algorithm>

#include "ui/canvas.h"

namespace qrx {

namespace {

// Frames are drawn into a canvas nobody looks at; each counts as painted
// at once, so the run never waits for a window.
class NoWindow : public PlotSurface {
  public:
    Canvas& backBuffer() override { return canvas_; }
    void show() override {}
    void hide() override {}
    void bringToFront() override {}
    void requestRepaint() override { framePainted.set(); }
    void setTitle(std::string_view) override {}

  private:
    Canvas canvas_;
};

}  // namespace

UnattendedMeasurer::UnattendedMeasurer() : window_(std::make_unique<NoWindow>()) {}
UnattendedMeasurer::~UnattendedMeasurer() = default;

bool UnattendedMeasurer::measure(RunDisplayState& state, const RunDisplayConfig& config,
                                 SubcommandConsole& console, BoardAccess& board,
                                 const UnattendedMeasurement& request, ReadoutFigures& figures) {
    PlotSurface& window = *window_;
    const int failuresBefore = console.failures();
    const int frames = std::max(request.frames, 1);
    int measured = 0;
    RunDisplayDevices devices{console, board, window, request.directory};
    devices.beforeFrame = [&](RunDisplayState& s) {
        s.requestedOutput = request.output & 3;
        if (measured >= frames || console.failures() != failuresBefore) {
            s.exitRequest = true;
            return;
        }
        // A save applies to the block of the frame it is asked before.
        if (request.save && measured == frames - 1) s.saveRequest = true;
    };
    devices.frameMeasured = [&](const ReadoutFigures& f) {
        figures = f;
        ++measured;
    };
    runAndDisplay(state, config, devices);
    return measured == frames && console.failures() == failuresBefore &&
           !board.boardErrorLatch();
}

}  // namespace qrx
