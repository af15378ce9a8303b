// Run and Display as an operator sees it: the real program in a terminal
// (tmux) on the simulated board, its plot window on a virtual X server, the
// picture read back from the server's frame buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/virtual_display.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing_support::findProgram;
using testing_support::VirtualDisplay;

std::string capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Polls a real process's visible state until it holds or the deadline passes.
bool eventually(const std::function<bool()>& condition, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

struct WindowGeometry {
    bool viewable = false;
    int x = 0, y = 0;
};

class RunDisplayOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"tmux", "xwininfo"})
            if (findProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        std::string problem;
        if (!x_.start(problem)) GTEST_SKIP() << problem;
        char pattern[] = "/tmp/qrx-e2e-plot-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        socket_ = "qrx-e2e-plot-" + std::to_string(::getpid());
        const std::string suppressions =
            fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp";
        std::ofstream(dir_ / "run.sh")
            << "cd '" << dir_.string() << "'\n"
            << "env DISPLAY=" << x_.display()
            << " SDL_VIDEODRIVER=x11 LANG=C.UTF-8 LSAN_OPTIONS=suppressions='" << suppressions
            << "' '" << QRX_BINARY << "' --board=sim\n"
            << "echo $? > exit\n"
            << "sleep 60\n";
        tmux("new-session -d -x 80 -y 25 -s e2e 'sh " + (dir_ / "run.sh").string() + "'");
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server");
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string tmux(const std::string& args) {
        return capture("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    void keys(const std::string& k) { tmux("send-keys -t e2e " + k); }
    bool screenShows(const std::string& text) {
        return tmux("capture-pane -p -t e2e").find(text) != std::string::npos;
    }

    WindowGeometry plotWindow() {
        WindowGeometry g;
        std::string info =
            capture("xwininfo -display " + x_.display() + " -name 'QRV7431 Eval Board - LPT 1 " +
                    "(0x378) - default (simulated)' 2>/dev/null");
        g.viewable = info.find("Map State: IsViewable") != std::string::npos;
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);) {
            std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &g.x);
            std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &g.y);
        }
        return g;
    }

    // Column of the highest point of the current (grey) trace in the
    // spectrum area, or -1 when no trace is drawn yet.
    int peakColumn(const WindowGeometry& g) {
        x_.screenshot();
        const std::uint32_t grey = 0x909090;  // current trace
        for (int y = 29; y <= 284; ++y)
            for (int x = 376; x <= 631; ++x)
                if (x_.pixel(g.x + x, g.y + y) == grey) return x;
        return -1;
    }

    VirtualDisplay x_;
    fs::path dir_;
    std::string socket_;
};

TEST_F(RunDisplayOnX, ToneAtItsColumnFollowsTheNcoAndKeyNineReturnsToTheMenu) {
    ASSERT_TRUE(eventually([&] { return screenShows("ENTER SELECTION"); }, 30));
    // Compute the default set, program it, then Run and Display.
    keys("10 Enter");
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "default.rtp"); }, 60));
    // Keys typed while the board is programmed wait for the main menu.
    keys("12 Enter 13 Enter");

    WindowGeometry g;
    ASSERT_TRUE(eventually([&] { return (g = plotWindow()).viewable; }, 120))
        << tmux("capture-pane -p -t e2e");
    // The default tone sits two to three bins right of the centre column 504.
    int column = -1;
    ASSERT_TRUE(eventually(
        [&] {
            column = peakColumn(g);
            return column == 506 || column == 507;
        },
        120))
        << "peak column " << column;

    // Cursor right raises the centre by span / 16: the tone moves 16 columns left.
    keys("Right");
    EXPECT_TRUE(eventually(
        [&] {
            column = peakColumn(g);
            return column == 490 || column == 491;
        },
        120))
        << "peak column " << column;

    keys("9");
    EXPECT_TRUE(eventually([&] { return !plotWindow().viewable && screenShows("MAIN MENU"); }, 60));
    keys("20 Enter");
    EXPECT_TRUE(eventually([&] { return fs::exists(dir_ / "exit"); }, 30));
    std::ifstream status(dir_ / "exit");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace qrx
