// The response and plot commands run as a user runs them: on a saved set,
// without a board, and on the files they write.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/channel_file.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "plot/plot_figure.h"
#include "ui/memory_console.h"
#include "../plot/png_pixels.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Exit status of one command run, or -1 when the shell did not end by a normal exit, and
// everything the command wrote to stderr.
struct CommandRun {
    int status;
    std::string err;
};

// Each test gets its own fresh directory under /tmp and a default common configuration plus one
// default configuration per channel. A test changes these fields, writes them with saveSet, then
// runs the program there with run and checks the files it left.
class ResponseAndPlot : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/qrx-e2e-response-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        setCommonDefaults(common_);
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels_[n], n);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the common file and one file per channel, all under the base path dir_/name. A
    // nonzero result from any of them fails the test.
    void saveSet(const std::string& name) {
        MemoryConsole console;
        const std::string base = (dir_ / name).string();
        ASSERT_EQ(saveCommonFile(console, common_, base), 0);
        for (int n = 0; n < kChannelCount; ++n)
            ASSERT_EQ(saveChannelFile(console, channels_[n], base, n), 0);
    }

    // Runs the program in the test directory with DISPLAY and WAYLAND_DISPLAY removed, so no
    // window can open. Stdin comes from /dev/null, so a prompt cannot wait, and timeout kills a
    // run after 120 s. Stdout and stderr go to the files out and err. Paths are single-quoted, but
    // args is not, so the shell splits it into words.
    CommandRun run(const std::string& args) {
        std::string supp =
            (fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp").string();
        std::string command = "cd '" + dir_.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions='" +
                              supp + "' timeout 120 '" + QRX_BINARY + "' " + args +
                              " < /dev/null > out 2> err";
        // std::system returns a wait status, so only a normal exit yields the command's own exit
        // code.
        int status = std::system(command.c_str());
        std::ifstream in(dir_ / "err");
        return CommandRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                          std::string((std::istreambuf_iterator<char>(in)), {})};
    }

    fs::path dir_;
    CommonConfig common_;
    std::array<ChannelConfig, kChannelCount> channels_;
};

// Skips the 7 header lines, then reads frequency and level pairs until the first token that is not
// a number or the end of the file.
std::vector<std::pair<double, double>> readLevels(const fs::path& path) {
    std::vector<std::pair<double, double>> out;
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < 7; ++i) std::getline(in, line);
    double f = 0, level = 0;
    while (in >> f >> level) out.emplace_back(f, level);
    return out;
}

// The default set's channel 3 over the sweep's default grid: the picture's
// cascade runs through the -2.8 dB passband where the axes put it.
TEST_F(ResponseAndPlot, ResponseFilesAndThePassbandInThePicture) {
    saveSet("rx");
    CommandRun r = run("response rx");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int n = 0; n < kChannelCount; ++n) {
        EXPECT_TRUE(fs::exists(dir_ / ("rx." + std::to_string(n) + ".resp.imp"))) << n;
        EXPECT_TRUE(fs::exists(dir_ / ("rx." + std::to_string(n) + ".resp.png"))) << n;
    }
    const auto levels = readLevels(dir_ / "rx.3.resp.imp");
    ASSERT_EQ(levels.size(), 1626u);  // 0 to 16.25 MHz in steps of 10 kHz
    // The first point is 0 Hz.
    EXPECT_NEAR(levels[0].second, -2.80, 0.01);

    const test::RgbPicture picture = test::readRgbPng((dir_ / "rx.3.resp.png").string());
    ASSERT_FALSE(picture.empty());
    // The axes as drawn: narrower than the picture's share when the legend
    // stands beside them.
    const auto frames = test::outlinedBoxes(picture, picture.width / 2, picture.width);
    // Exactly one framed box must be found, and its edges serve as the plot's axes.
    ASSERT_EQ(frames.size(), 1u);
    const test::PixelBox& box = frames[0];

    // lowest starts at 0, so yMin is at most -5 and at least -160. For example, a lowest level of
    // -90 dB gives yMin = -95 and yMax = 10.
    double lowest = 0;
    for (const auto& [f, level] : levels) lowest = std::min(lowest, level);
    const double yMin = std::max(-160.0, lowest - 5), yMax = 10;
    // The x axis is taken to run from 0 to the last frequency, 16.25 MHz.
    const double fMax = levels.back().first;
    const PlotColour cascade = curveColour(0);
    // A pixel counts as the cascade curve when each of its channels is within 49 of curve colour
    // 0.
    auto isCascade = [&](int x, int y) {
        const std::uint8_t* p = picture.at(x, y);
        return std::abs(p[0] - cascade.r) < 50 && std::abs(p[1] - cascade.g) < 50 &&
               std::abs(p[2] - cascade.b) < 50;
    };
    for (const int index : {20, 40}) {  // 200 and 400 kHz
        const auto [f, level] = levels[index];
        // Maps the frequency linearly from box.left to box.right, and +0.5 rounds. For example,
        // 200 kHz on an 800-pixel-wide box gives 800 × 200e3 / 16.25e6 ≈ 9.8, so the point lands
        // at left + 10.
        const int x = static_cast<int>(box.left + (box.right - box.left) * f / fMax + 0.5);
        // Maps yMax to box.top and yMin to box.bottom. For example, with yMin = -95, a level of
        // -2.8 dB sits 92.2 / 105 ≈ 88% of the way up.
        const int y = static_cast<int>(
            box.bottom - (box.bottom - box.top) * (level - yMin) / (yMax - yMin) + 0.5);
        bool found = false;
        // A 7-pixel vertical window allows for line width and rounding.
        for (int dy = -3; dy <= 3; ++dy) found = found || isCascade(x, y + dy);
        EXPECT_TRUE(found) << f << " Hz at " << x << "," << y;
        // Forty pixels above the expected point must not be the curve colour, so a curve drawn too
        // high fails.
        EXPECT_FALSE(isCascade(x, y - 40)) << f;
    }
}

TEST_F(ResponseAndPlot, ErrorsNameTheProblem) {
    // With both output routes cleared, channel 2 counts as not enabled.
    channels_[2].routeOut1 = {};
    channels_[2].routeOut2 = {};
    saveSet("rx");
    // Each case gives the arguments, the expected exit status, and text that stderr must contain.
    // Usage errors exit 2, and problems with the data exit 1.
    const struct {
        std::string args;
        int status;
        std::string mentions;
    } cases[] = {
        {"response nosuchset", 1, "nosuchset could not be read"},
        {"response rx --channel 2", 1, "channel 2 is not enabled"},
        {"response rx --channel 5", 2, "--channel takes 0, 1, 2 or 3"},
        {"response rx --step 0", 2, "--step must be above 0 Hz"},
        {"response rx --start 2e6 --stop 1e6", 1, "no frequencies"},
        {"plot missing.imp", 1, "missing.imp: cannot be read"},
        {"plot rx.top", 1, "rx.top"},
        {"plot", 2, "plot takes at least one FILE"},
    };
    for (const auto& c : cases) {
        CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << "\n" << r.err;
    }
    // The enabled channels still get their files; the disabled one none.
    CommandRun all = run("response rx --start 0 --stop 1e6 --step 1e5");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(fs::exists(dir_ / "rx.3.resp.imp"));
    EXPECT_FALSE(fs::exists(dir_ / "rx.2.resp.imp"));

    // plot accepts several files and writes a single picture, named by -o.
    CommandRun picture = run("plot rx.3.resp.imp rx.1.resp.imp -o both.svg");
    EXPECT_EQ(picture.status, 0) << picture.err;
    EXPECT_TRUE(fs::exists(dir_ / "both.svg"));
    // The -o name's extension selects the format, and an unknown one fails with status 1.
    CommandRun wrong = run("plot rx.3.resp.imp -o both.bmp");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("both.bmp: unknown picture format"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace qrx
