// Runs the real program in a terminal (a tmux pane), reads the screen the way
// an operator sees it, ends the program from the menu and checks that the
// terminal was given back in a usable state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/text_lines.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A private tmux server with one 80 x 25 pane running a script.
class TmuxPane {
  public:
    explicit TmuxPane(const fs::path& dir)
        : socket_("qrx-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(nextServer())),
          dir_(dir) {}
    ~TmuxPane() { tmux("kill-server"); }

    std::string tmux(const std::string& args) {
        return run("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    const std::string& socket() const { return socket_; }

  private:
    // A server being killed by the previous test may still answer on its
    // socket; a fresh name per pane keeps a new session off it.
    static int nextServer() {
        static int count = 0;
        return ++count;
    }
    std::string socket_;
    fs::path dir_;
};

// The pane's output stream: reads on until a marker shows up after `from`
// (or the stream ends). Returns the position just past the marker, npos if
// none came.
class OutputStream {
  public:
    explicit OutputStream(int fd) : fd_(fd) {}
    size_t waitFor(const std::vector<std::string>& markers, size_t from) {
        char buf[4096];
        for (;;) {
            for (const auto& m : markers)
                if (size_t at = seen_.find(m, from); at != std::string::npos) return at + m.size();
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return std::string::npos;
            seen_.append(buf, static_cast<size_t>(n));
        }
    }
    const std::string& seen() const { return seen_; }

  private:
    int fd_;
    std::string seen_;
};

// The program in an 80 x 25 tmux pane, started once the test listens to the
// pane's output; the shell around it records the exit status and the
// terminal modes afterwards.
class EndToEndTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/qrx-e2e-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        pane_ = std::make_unique<TmuxPane>(dir_);
        const fs::path fifo = dir_ / "screen.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        beforeStart();
        const std::string tmuxSelf = "tmux -u -L " + pane_->socket() + " -f /dev/null";
        const std::string suppressions =
            fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp";
        {
            std::ofstream script(dir_ / "run.sh");
            // The shell outlives a Ctrl-C meant for the program.
            script << "trap : INT\n"
                   << tmuxSelf << " wait-for go\n"
                   << "cd '" << dir_.string() << "'\n"
                   << "env -u DISPLAY -u WAYLAND_DISPLAY " << locale_
                   << " LSAN_OPTIONS=suppressions='" << suppressions << "' '" << QRX_BINARY << "' "
                   << args_ << "\n"
                   << "status=$?\n"
                   << "echo \"qrx-exit=$status\"\n"
                   << "echo $status > exit\n"
                   << "stty -a > stty\n"
                   << ": > ended\n";
        }
        tmux("new-session -d -x " + std::to_string(paneColumns_) + " -y " +
             std::to_string(paneRows_) + " -s e2e 'sh " + (dir_ / "run.sh").string() + "'");
        tmux("pipe-pane -t e2e -o 'cat >> " + fifo.string() + "'");
        tmux("wait-for -S go");
        fd_ = ::open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
        stream_ = std::make_unique<OutputStream>(fd_);
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        pane_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string tmux(const std::string& args) { return pane_->tmux(args); }
    std::vector<std::string> screen() { return lines(tmux("capture-pane -p -t e2e")); }
    // The pane's text once `shows` holds for it (or as it is after ten
    // seconds): the output stream can run ahead of the pane's picture.
    template <typename Predicate>
    std::string paneWhen(Predicate shows) {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text = tmux("capture-pane -p -t e2e");
            if (shows(text)) break;
            ::usleep(20000);
        }
        return text;
    }
    std::string paneShowing(const std::string& wanted) {
        return paneWhen([&](const std::string& t) { return t.find(wanted) != std::string::npos; });
    }
    // The screen's rows once `shows` holds for them (or as they are after ten
    // seconds).
    template <typename Predicate>
    std::vector<std::string> screenWhen(Predicate shows) {
        return lines(paneWhen([&](const std::string& t) { return shows(lines(t)); }));
    }
    // The screen once the main menu is drawn down to its last row: the pane
    // can show a screen half drawn.
    std::vector<std::string> mainMenuScreen() {
        return screenWhen([](const std::vector<std::string>& rows) {
            return rows.size() >= 25 && rows[3].find("MAIN MENU") != std::string::npos &&
                   rows[24].find("Version") != std::string::npos;
        });
    }
    // Waits for the program to end (at most a minute); its exit status and
    // terminal modes. The shell marks its end with a file: a tmux wait
    // channel can miss the signal of a pane whose server is shutting down.
    void waitForEnd(std::string& status, std::string& modes) {
        stream_->waitFor({"qrx-exit="}, 0);
        for (int i = 0; i < 6000 && !fs::exists(dir_ / "ended"); ++i) ::usleep(10000);
        status = slurp(dir_ / "exit");
        modes = " " + slurp(dir_ / "stty");
    }
    static void expectCookedTerminal(const std::string& modes) {
        // Line editing with echo again: the terminal is usable after the program.
        EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
        EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
        EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    }

    // Files the program finds in its folder at the start.
    virtual void beforeStart() {}
    // Set by a derived fixture's constructor to run the program otherwise.
    std::string args_ = "--board=sim --sim-time=virtual";
    std::string locale_ = "LANG=C.UTF-8";
    int paneColumns_ = 80;
    int paneRows_ = 25;

    fs::path dir_;
    std::unique_ptr<TmuxPane> pane_;
    int fd_ = -1;
    std::unique_ptr<OutputStream> stream_;
};

TEST_F(EndToEndTerminal, MainMenuOnTheTerminalThenExit) {
    size_t at = stream_->waitFor({"SELECTION:", "qrx-exit="}, 0);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();

    std::vector<std::string> rows = mainMenuScreen();
    ASSERT_GE(rows.size(), 25u) << tmux("capture-pane -p -t e2e");
    std::string bar;
    for (int i = 0; i < 78; ++i) bar += "═";
    EXPECT_EQ(rows[0], "╔" + bar + "╗");
    EXPECT_EQ(rows[1].substr(0, 3), "║");
    EXPECT_NE(rows[1].find("                 QRV7431 / QRX74310 CONFIGURATION SOFTWARE"),
              std::string::npos);
    EXPECT_EQ(rows[2], "╚" + bar + "╝");
    EXPECT_EQ(rows[3].substr(35, 9), "MAIN MENU");
    EXPECT_EQ(rows[21].substr(5, 9), "(20) Exit");
    EXPECT_EQ(rows[24].substr(19, 12), "Version 1.21");
    // The terminal's title says which board this is.
    EXPECT_EQ(tmux("display-message -p -t e2e '#{pane_title}'"),
              "QRV7431 Eval Board Console - LPT 1 (0x378) - default (simulated)\n");
    // The screen is painted intense white on blue: the colours are set at
    // the top and never reset on the way down.
    std::string coloured = tmux("capture-pane -p -e -t e2e");
    EXPECT_TRUE(coloured.find("44m") < coloured.find("╔") ||
                coloured.find("48;5;4m") < coloured.find("╔"))
        << coloured;
    for (const char* reset : {"\x1b[0m", "\x1b[m", "\x1b[49m"})
        EXPECT_EQ(coloured.find(reset), std::string::npos) << coloured;

    // Load Configuration File: the chooser opens on default.top over the
    // menu; Esc cancels it and the menu is back as it was.
    tmux("send-keys -t e2e 8 Enter");
    at = stream_->waitFor({"Esc: cancel"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    std::string chooser = tmux("capture-pane -p -t e2e");
    EXPECT_NE(chooser.find(" Open "), std::string::npos) << chooser;
    EXPECT_NE(chooser.find("Files of type: Configuration Files (*.top)"), std::string::npos)
        << chooser;
    EXPECT_NE(chooser.find("default.top"), std::string::npos) << chooser;
    tmux("send-keys -t e2e Escape");
    ASSERT_NE(stream_->waitFor({"SELECTION:"}, at), std::string::npos);
    rows = mainMenuScreen();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[3].substr(35, 9), "MAIN MENU");
    EXPECT_EQ(rows[0], "╔" + bar + "╗");

    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
    expectCookedTerminal(modes);
}

TEST_F(EndToEndTerminal, ExitAfterAnEditAsksToSaveFirst) {
    size_t at = stream_->waitFor({"SELECTION:", "qrx-exit="}, 0);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();
    for (const char* keys : {"3 Enter", "1 Enter", "8 Enter", "1000 Enter", "0 Enter", "0 Enter"}) {
        tmux(std::string("send-keys -t e2e ") + keys);
        at = stream_->waitFor({"SELECTION:", "Value"}, at);
        ASSERT_NE(at, std::string::npos) << stream_->seen();
    }
    ASSERT_NE(mainMenuScreen()[3].find("MAIN MENU"), std::string::npos);

    // Esc stays in the program.
    tmux("send-keys -t e2e 20 Enter");
    at = stream_->waitFor({"Save it before leaving?"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    EXPECT_NE(tmux("capture-pane -p -t e2e").find("Enter = save,  N = leave without saving"),
              std::string::npos);
    tmux("send-keys -t e2e Escape");
    at = stream_->waitFor({"SELECTION:"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    ASSERT_NE(mainMenuScreen()[3].find("MAIN MENU"), std::string::npos);

    // Enter saves through the chooser (default.top offered), then leaves.
    tmux("send-keys -t e2e 20 Enter");
    at = stream_->waitFor({"Save it before leaving?"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e Enter");
    at = stream_->waitFor({"Esc: cancel"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
    EXPECT_NE(slurp(dir_ / "default.0").find("\n 11 1000\n"), std::string::npos);
    expectCookedTerminal(modes);
}

TEST_F(EndToEndTerminal, ExitAfterAnEditLeavesWithoutSavingOnN) {
    size_t at = stream_->waitFor({"SELECTION:", "qrx-exit="}, 0);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();
    // Copy Channel 0 to 1 is an edit too.
    for (const char* keys : {"7 Enter", "0 Enter", "1 Enter"}) {
        tmux(std::string("send-keys -t e2e ") + keys);
        at = stream_->waitFor({"Channel:", "SELECTION:"}, at);
        ASSERT_NE(at, std::string::npos) << stream_->seen();
    }
    tmux("send-keys -t e2e 20 Enter");
    at = stream_->waitFor({"Save it before leaving?"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e n");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
    EXPECT_FALSE(fs::exists(dir_ / "default.top"));
}

TEST_F(EndToEndTerminal, CtrlCGivesTheTerminalBack) {
    ASSERT_NE(stream_->waitFor({"SELECTION:", "qrx-exit="}, 0), std::string::npos);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e C-c");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "130\n");  // ended by SIGINT
    expectCookedTerminal(modes);
}

TEST_F(EndToEndTerminal, FileChooserDownOnTheParentFolderThenEnterOpensIt) {
    size_t at = stream_->waitFor({"SELECTION:", "qrx-exit="}, 0);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e 8 Enter");
    at = stream_->waitFor({"Esc: cancel"}, at);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    ASSERT_NE(paneShowing("default.top").find("default.top"), std::string::npos);

    // ".." is highlighted; the listing stays the start-up folder's.
    tmux("send-keys -t e2e Down");
    std::string pane = paneShowing(dir_.string() + "/..");
    EXPECT_NE(pane.find("File name: " + dir_.string() + "/.."), std::string::npos) << pane;
    EXPECT_NE(pane.find("Folder: " + dir_.string() + " "), std::string::npos) << pane;
    EXPECT_EQ(pane.find(dir_.string() + "../"), std::string::npos) << pane;

    // Enter opens it: the listing is the parent's, with this folder in it.
    tmux("send-keys -t e2e Enter");
    pane = paneShowing("Folder: " + dir_.string() + "/..");
    EXPECT_NE(pane.find("Folder: " + dir_.string() + "/.."), std::string::npos) << pane;
    EXPECT_NE(pane.find(dir_.filename().string() + "/"), std::string::npos) << pane;

    tmux("send-keys -t e2e Escape");
    ASSERT_NE(stream_->waitFor({"SELECTION:"}, at), std::string::npos);
    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
}

// A terminal without UTF-8: boxes in ASCII, not blanks or '?'.
class EndToEndPlainTerminal : public EndToEndTerminal {
  protected:
    EndToEndPlainTerminal() { locale_ = "LANG=C LC_ALL=C"; }
};

TEST_F(EndToEndPlainTerminal, BoxesAreDrawnInAscii) {
    ASSERT_NE(stream_->waitFor({"SELECTION:", "qrx-exit="}, 0), std::string::npos);
    std::vector<std::string> rows = mainMenuScreen();
    ASSERT_GE(rows.size(), 25u) << tmux("capture-pane -p -t e2e");
    EXPECT_EQ(rows[0], "+" + std::string(78, '=') + "+");
    EXPECT_EQ(rows[1].front(), '|');
    EXPECT_EQ(rows[1].back(), '|');
    EXPECT_EQ(rows[2], "+" + std::string(78, '=') + "+");
    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
}

// A terminal smaller than the screen: a note instead of a cut-off menu, and
// the menu once the terminal is made large enough.
class EndToEndSmallTerminal : public EndToEndTerminal {
  protected:
    EndToEndSmallTerminal() {
        paneColumns_ = 60;
        paneRows_ = 20;
    }
};

TEST_F(EndToEndSmallTerminal, SaysSoThenRedrawsOnResize) {
    ASSERT_NE(stream_->waitFor({"needs 80 x 25", "qrx-exit="}, 0), std::string::npos)
        << stream_->seen();
    std::string pane = paneShowing("needs 80 x 25");
    EXPECT_NE(pane.find("The terminal is 60 x 20; qrx-eval needs 80 x 25."), std::string::npos)
        << pane;
    EXPECT_EQ(pane.find("MAIN MENU"), std::string::npos) << pane;

    tmux("resize-window -t e2e -x 80 -y 25");
    std::vector<std::string> rows = mainMenuScreen();
    ASSERT_GE(rows.size(), 25u) << tmux("capture-pane -p -t e2e");
    EXPECT_EQ(rows[3].substr(35, 9), "MAIN MENU");
    EXPECT_EQ(rows[21].substr(5, 9), "(20) Exit");

    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
}

// Problems found while starting are shown over the first screen, not left
// on stderr behind the menus; the picture file of the plot window is not
// named before anything is drawn into it.
class EndToEndStartUpWarnings : public EndToEndTerminal {
  protected:
    EndToEndStartUpWarnings() { args_ = "--board=sim --sim-time=virtual --sim-signal=bad.ini"; }
    void beforeStart() override { std::ofstream(dir_ / "bad.ini") << "not a setting\n"; }
};

TEST_F(EndToEndStartUpWarnings, ShownInABoxThenAMenuWithoutThePicturePath) {
    size_t at = stream_->waitFor({"Press Enter", "qrx-exit="}, 0);
    ASSERT_NE(at, std::string::npos) << stream_->seen();
    // The box wraps its text: the phrases looked for stay within a line.
    std::string pane = paneShowing("[ Press Enter ]");
    EXPECT_NE(pane.find("Start-up"), std::string::npos) << pane;
    EXPECT_NE(pane.find("bad.ini, line 1"), std::string::npos) << pane;
    EXPECT_NE(pane.find("default input signals"), std::string::npos) << pane;

    tmux("send-keys -t e2e Enter");
    std::vector<std::string> rows = screenWhen([&](const std::vector<std::string>& r) {
        return r.size() >= 25 && r[3].find("MAIN MENU") != std::string::npos &&
               r[22].find("ENTER SELECTION") != std::string::npos;
    });
    ASSERT_GE(rows.size(), 25u) << tmux("capture-pane -p -t e2e");
    for (const std::string& row : rows) EXPECT_EQ(row.find("No display"), std::string::npos) << row;

    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
}

// Run and Display's S at random moments of the frame: each press writes
// output.dat, spectrum.dat, measurements.txt and spectrum.csv, all from the
// same block. The NCO moves between presses, so a file from the block before
// or after shows its peak elsewhere.
class EndToEndRunDisplaySaves : public EndToEndTerminal {
  protected:
    void beforeStart() override {
        // A slow clock keeps the simulated chip's work small.
        std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    }
    static std::vector<std::vector<double>> numberRows(const std::string& text, char separator) {
        std::vector<std::vector<double>> rows;
        for (std::string line : lines(text)) {
            std::replace(line.begin(), line.end(), separator, ' ');
            std::istringstream fields(line);
            std::vector<double> row;
            for (std::string field; fields >> field;) {
                try {
                    row.push_back(field == "-inf" ? -HUGE_VAL : std::stod(field));
                } catch (const std::exception&) {
                    row.clear();  // a header line
                    break;
                }
            }
            if (!row.empty()) rows.push_back(row);
        }
        return rows;
    }
    // The picture's spectrum of output.dat's samples: Blackman window of unit
    // sum, 256-point transform, dB with the picture's floor offset.
    static std::vector<double> spectrumOfSamples(const std::vector<std::vector<double>>& samples) {
        constexpr int N = 256;
        std::vector<double> window(N);
        double sum = 0;
        for (int n = 0; n < N; ++n) {
            const double phase = 2 * M_PI * n / (N - 1);
            window[n] = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
            sum += window[n];
        }
        std::vector<double> db(N);
        for (int k = 0; k < N; ++k) {
            std::complex<double> x = 0;
            for (int n = 0; n < N; ++n)
                x += std::complex<double>(samples[n][0], samples[n][1]) * window[n] / sum *
                     std::polar(1.0, -2 * M_PI * k * n / N);
            db[k] = 10 * std::log10(std::norm(x) + 1.995e-13);
        }
        return db;
    }
    static int strongest(const std::vector<double>& values) {
        return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
    }
    // Bins counted from the centre, negative to its left (transform bin 128
    // and up).
    static int signedBin(int k) { return k < 128 ? k : k - 256; }

    // The four files of one press agree: the samples, the picture's levels
    // and the CSV's levels are one spectrum, whose strongest bin the
    // readout's "Peak bin" names.
    void expectOneBlock(int press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const auto samples = numberRows(slurp(dir_ / "output.dat"), ' ');
        const auto dat = numberRows(slurp(dir_ / "spectrum.dat"), ' ');
        const auto csv = numberRows(slurp(dir_ / "spectrum.csv"), ',');
        ASSERT_EQ(samples.size(), 256u);
        ASSERT_EQ(dat.size(), 256u);
        ASSERT_EQ(csv.size(), 256u);
        const std::vector<double> fromSamples = spectrumOfSamples(samples);
        std::vector<double> current(256), csvCurrent(256);
        for (int k = 0; k < 256; ++k) current[k] = dat[k][0];
        // CSV rows run from the lowest frequency (bin 128) up.
        for (int row = 0; row < 256; ++row) csvCurrent[(row + 128) % 256] = csv[row][2];
        const int peak = strongest(current);
        EXPECT_EQ(strongest(fromSamples), peak);
        EXPECT_EQ(strongest(csvCurrent), peak);
        for (int k = 0; k < 256; ++k) {
            if (current[k] < current[peak] - 40) continue;
            EXPECT_NEAR(fromSamples[k], current[k], 0.01) << "bin " << k;
            EXPECT_NEAR(csvCurrent[k], current[k], 1e-5) << "bin " << k;
        }
        const std::string measurements = slurp(dir_ / "measurements.txt");
        std::ostringstream peakBin;
        peakBin << std::showpos << signedBin(peak) << ": " << std::noshowpos << std::fixed
                << std::setprecision(2) << current[peak] << " dB";
        EXPECT_NE(measurements.find(peakBin.str()), std::string::npos)
            << peakBin.str() << "\n" << measurements;
    }
};

TEST_F(EndToEndRunDisplaySaves, EachPressWritesAllFilesFromOneBlock) {
    const std::vector<std::string> files = {"output.dat", "spectrum.dat", "measurements.txt",
                                            "spectrum.csv"};
    stream_->waitFor({"SELECTION:", "qrx-exit="}, 0);
    ASSERT_NE(stream_->seen().find("SELECTION:"), std::string::npos) << stream_->seen();
    tmux("send-keys -t e2e 10 Enter");
    ASSERT_NE(paneShowing("Computed default").find("Computed default"), std::string::npos);
    tmux("send-keys -t e2e 12 Enter");
    ASSERT_NE(paneShowing("Programmed default").find("Programmed default"), std::string::npos);

    // The first press comes with the menu selection, before any frame; the
    // others land anywhere in a frame of about 30 ms (virtual time): one in
    // four fell between the frame's start and its wait for the block.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pause(0, 60000);
    const char* moves[] = {"Right", "Right", "Left", "Left"};
    constexpr int kPresses = 16;
    for (int press = 0; press < kPresses; ++press) {
        for (const auto& f : files) fs::remove(dir_ / f);
        if (press == 0) {
            tmux("send-keys -t e2e 13 Enter s");
        } else {
            tmux(std::string("send-keys -t e2e ") + moves[press % 4]);
            ::usleep(pause(random));
            tmux("send-keys -t e2e s");
        }
        bool all = false;
        for (int i = 0; i < 500 && !all; ++i) {
            all = std::all_of(files.begin(), files.end(),
                              [&](const std::string& f) { return fs::exists(dir_ / f); });
            if (!all) ::usleep(10000);
        }
        // Whatever came is whole: each file is replaced atomically.
        ASSERT_TRUE(all) << "press " << press << ": output.dat "
                         << fs::exists(dir_ / "output.dat") << ", measurements.txt "
                         << fs::exists(dir_ / "measurements.txt");
        expectOneBlock(press);
    }

    // Keys typed in Run and Display are dropped on the way out: 20 waits for
    // the menu.
    tmux("send-keys -t e2e 9");
    ASSERT_NE(mainMenuScreen()[3].find("MAIN MENU"), std::string::npos);
    tmux("send-keys -t e2e 20 Enter");
    std::string status, modes;
    waitForEnd(status, modes);
    EXPECT_EQ(status, "0\n");
}

}  // namespace
}  // namespace qrx
