// The real program run with its input from a file, as a script would run
// it, in a directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qrx {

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
    // A run that hangs is ended after a minute (status 124), or after
    // `seconds` for runs that have more to do on a loaded machine.
    ProgramRun run(const std::string& args, const std::string& input, const std::string& env = "",
                   int seconds = 60) {
        std::ofstream(dir_ / "input") << input;
        std::string supp =
            (fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp").string();
        std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              env + " LSAN_OPTIONS=suppressions='" + supp + "' timeout " +
                              std::to_string(seconds) + " '" +
                              QRX_BINARY + "' " + args + " < input > out 2> err";
        int status = std::system(command.c_str());
        return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText("out"),
                          fileText("err")};
    }

    // A file the program wrote in its directory ("" when there is none).
    std::string fileText(const std::string& name) const {
        std::ifstream in(dir_ / name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    fs::path dir_;
};

}  // namespace qrx
