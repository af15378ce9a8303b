// Runs the real program with its input from a pipe, as a script would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qrx {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

class EndToEndLineMode : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qrx-e2e-line-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `input` goes to stdin through a file, so the program sees no terminal.
    ProgramRun run(const std::string& args, const std::string& input, const std::string& env = "") {
        std::ofstream(dir_ / "input") << input;
        std::string supp =
            (fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp").string();
        std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              env + " LSAN_OPTIONS=suppressions='" + supp + "' '" + QRX_BINARY +
                              "' " + args + " < input > out 2> err";
        int status = std::system(command.c_str());
        auto slurp = [&](const char* name) {
            std::ifstream in(dir_ / name);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        };
        return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp("out"), slurp("err")};
    }

    fs::path dir_;
};

TEST_F(EndToEndLineMode, ScriptedSessionsAndTheirExitStatus) {
    struct Case {
        std::string args, input;
        int status;
        std::string inOut, inErr;
        std::string env = "";
    };
    const Case cases[] = {
        // Exit from the main menu.
        {"--board=sim", "20\n", 0, "                                   MAIN MENU\n", ""},
        // An invalid selection redraws the menu; then the script ends.
        {"--board=sim", "18\n", 2, "ENTER SELECTION:   18\n",
         "qrx-eval: input ended before Exit\n"},
        {"--board=sim", "", 2, "MAIN MENU", "qrx-eval: input ended before Exit\n"},
        {"--bogus", "", 2, "", "qrx-eval: unknown option --bogus (see qrx-eval --help)\n"},
        {"--help", "", 0, "Usage: qrx-eval [--board=hw|sim]", ""},
        {"--version", "", 0, "qrx-eval 1.21\n", ""},
        // A display that cannot be reached: no window, no program.
        {"--board=sim", "20\n", 1, "", "qrx-eval: cannot open the plot window:", "DISPLAY=:4097"},
        // Without a display the plot goes to a picture file instead.
        {"--board=sim", "20\n", 0, "", "the plot window is drawn into /"},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args, c.input, c.env);
        EXPECT_EQ(r.status, c.status) << c.args << " / " << c.input << "\n" << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace qrx
