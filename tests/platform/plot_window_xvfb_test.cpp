// Shows the real plot window on a virtual X server and reads the picture
// back from the server's frame buffer, the way an operator would see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl_plot_window.h"
#include "support/virtual_display.h"
#include "ui/canvas.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

using testing_support::VirtualDisplay;

TEST(PlotWindowOnX, ShowsTheBackBufferPixelForPixel) {
    VirtualDisplay x;
    std::string problem;
    if (!x.start(problem)) GTEST_SKIP() << problem;
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);

    Canvas canvas;
    const std::uint32_t red = rgb(200, 10, 30), blue = rgb(0, 0, 255);
    canvas.fillRect(100, 50, 140, 90, red);
    canvas.drawLine(10, 5, 10, 8, blue);

    std::string error;
    auto window = SdlPlotWindow::create(canvas, error);
    ASSERT_TRUE(window) << error;
    bool painted = false;
    // The console thread's side of a frame hand-over.
    std::thread console([&] {
        window->show();
        window->framePainted.reset();
        window->frameReady.set();
        window->requestRepaint();
        painted = window->framePainted.wait(10000);
        window->stop();
    });
    window->run();
    console.join();
    ASSERT_TRUE(painted);

    int left = 0, top = 0;
    window->clientOrigin(left, top);
    x.screenshot();
    EXPECT_EQ(x.pixel(left + 120, top + 70), red);
    EXPECT_EQ(x.pixel(left + 10, top + 7), blue);
    EXPECT_EQ(x.pixel(left + 10, top + 8), kWhite);  // a line leaves out its end point
    EXPECT_EQ(x.pixel(left + 639, top + 479), kWhite);
}

}  // namespace
}  // namespace qrx
