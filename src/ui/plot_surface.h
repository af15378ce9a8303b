// The plot window as the console thread sees it: a 640 x 480 back buffer it
// draws into, window operations, the key slot the window fills, and the two
// frame hand-over events. Implementations: an SDL2 window (platform/), a
// PNG file when there is no display (platform/), and MemoryPlotSurface for
// tests (ui/memory_plot_surface.h).
//
// Frame hand-over: the console thread waits for framePainted (2000 ms at
// most), resets frameReady, draws, sets frameReady, resets framePainted and
// calls requestRepaint. The painter waits for frameReady (200 ms at most),
// copies the back buffer and sets framePainted.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/manual_reset_event.h"

namespace qrx {

class Canvas;

// keySlot codes for keys pressed in the plot window.
inline constexpr std::int32_t kPlotKeyRight = 28;
inline constexpr std::int32_t kPlotKeyLeft = 29;
inline constexpr std::int32_t kPlotKeyUp = 30;
inline constexpr std::int32_t kPlotKeyDown = 31;
inline constexpr std::int32_t kPlotKeyPageUp = 14;
inline constexpr std::int32_t kPlotKeyPageDown = 15;

class PlotSurface {
  public:
    virtual ~PlotSurface() = default;

    virtual Canvas& backBuffer() = 0;
    // Shows the window normally and brings it to the front.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void bringToFront() = 0;
    // Repaints the whole window from the back buffer (no erase first).
    virtual void requestRepaint() = 0;
    virtual void setTitle(std::string_view title) = 0;
    // What the operator must be told about where the window is drawn, once,
    // after it was first shown (a file in place of a window); empty when
    // there is nothing to tell.
    virtual std::string takeShownNote() { return {}; }

    // Last key pressed in the window (0 = none). The window overwrites it on
    // every key; the console thread sets it back to 0 after reading it.
    std::atomic<std::int32_t> keySlot{0};
    ManualResetEvent frameReady;
    ManualResetEvent framePainted;
};

}  // namespace qrx
