// The plot window on a display, through SDL2. Created hidden; the main
// thread runs its event loop (run) while the console thread calls the
// PlotSurface operations, which are posted to the loop. A paint waits for
// frameReady (200 ms at most), copies the back buffer 1:1 and sets
// framePainted. Closing the window only hides it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/plot_surface.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace qrx {

class SdlPlotWindow : public PlotSurface {
  public:
    // On the main thread. Null with a reason when no window can be made.
    static std::unique_ptr<SdlPlotWindow> create(Canvas& canvas, std::string& error);
    ~SdlPlotWindow() override;

    // The window loop; returns after stop(). Main thread only.
    void run();
    // From any thread: ends run().
    void stop();
    // Top-left corner of the client area on the screen (main thread).
    void clientOrigin(int& x, int& y) const;

    Canvas& backBuffer() override { return canvas_; }
    void show() override;
    void hide() override;
    void bringToFront() override;
    void requestRepaint() override;
    void setTitle(std::string_view title) override;

  private:
    explicit SdlPlotWindow(Canvas& canvas) : canvas_(canvas) {}
    void post(std::function<void()> command);
    void paint();

    Canvas& canvas_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t wakeEvent_ = 0;
    std::mutex mutex_;
    std::vector<std::function<void()>> commands_;
    bool stopping_ = false;
};

}  // namespace qrx
