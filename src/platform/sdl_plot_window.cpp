#include "platform/sdl_plot_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/plot_keys.h"
#include "ui/canvas.h"

namespace qrx {

std::unique_ptr<SdlPlotWindow> SdlPlotWindow::create(Canvas& canvas, std::string& error) {
    // The program restores the terminal on Ctrl-C itself; SDL must not turn
    // the signal into a quit event instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only the window systems the display variables name: a console or
    // frame-buffer driver would "succeed" without any window to show.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::string drivers;
    if (wayland && *wayland) drivers = "wayland";
    if (x11 && *x11) drivers += drivers.empty() ? "x11" : ",x11";
    if (!std::getenv("SDL_VIDEODRIVER") && !drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlPlotWindow> window(new SdlPlotWindow(canvas));
    window->window_ =
        SDL_CreateWindow("QRX74310 Eval Board", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         Canvas::kWidth, Canvas::kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window->window_)
        window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    if (window->renderer_)
        window->texture_ =
            SDL_CreateTexture(window->renderer_, SDL_PIXELFORMAT_RGB888,
                              SDL_TEXTUREACCESS_STREAMING, Canvas::kWidth, Canvas::kHeight);
    window->wakeEvent_ = SDL_RegisterEvents(1);
    if (!window->texture_ || window->wakeEvent_ == static_cast<std::uint32_t>(-1)) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_StopTextInput();
    return window;
}

SdlPlotWindow::~SdlPlotWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // No SDL_Quit: the window lives until the process ends, and unloading
    // the video libraries then only loses track of what they still hold.
}

void SdlPlotWindow::post(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
}

void SdlPlotWindow::show() {
    post([this] {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    });
}

void SdlPlotWindow::hide() {
    post([this] { SDL_HideWindow(window_); });
}

void SdlPlotWindow::bringToFront() {
    post([this] { SDL_RaiseWindow(window_); });
}

void SdlPlotWindow::requestRepaint() {
    post([this] { paint(); });
}

void SdlPlotWindow::setTitle(std::string_view title) {
    post([this, text = std::string(title)] { SDL_SetWindowTitle(window_, text.c_str()); });
}

void SdlPlotWindow::stop() {
    post([this] { stopping_ = true; });
}

void SdlPlotWindow::clientOrigin(int& x, int& y) const {
    SDL_GetWindowPosition(window_, &x, &y);
}

void SdlPlotWindow::paint() {
    // After the time-out the copy happens anyway: the back buffer as it is.
    frameReady.wait(200);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Rect area{0, 0, std::min(width, Canvas::kWidth), std::min(height, Canvas::kHeight)};
    SDL_UpdateTexture(texture_, nullptr, canvas_.pixels(), Canvas::kWidth * 4);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, &area, &area);
    SDL_RenderPresent(renderer_);
    framePainted.set();
}

void SdlPlotWindow::run() {
    while (!stopping_) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) continue;
        if (event.type == wakeEvent_) {
            std::vector<std::function<void()>> commands;
            {
                std::lock_guard lock(mutex_);
                commands.swap(commands_);
            }
            for (auto& command : commands) command();
        } else if (event.type == SDL_KEYDOWN) {
            keySlot = plotKeyCodeForSdlKey(event.key.keysym.sym);
        } else if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) SDL_HideWindow(window_);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) paint();
        }
        // SDL_QUIT (last window closed) is ignored: only Exit ends the program.
    }
}

}  // namespace qrx
