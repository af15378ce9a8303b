// The README's examples run as printed. Every line of a `sh` block that runs
// the program (its first word is qrx-eval, or it pipes into qrx-eval) is an
// example; they run one after the other through sh in one fresh folder that
// holds a copy of examples/, with the built program first on the PATH, as a
// reader who follows the README would run them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_mode_run.h"

namespace qrx {
namespace {

const fs::path kRepository = fs::path(QRX_TEST_DATA_DIR) / ".." / "..";

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The line without its shell comment and trailing blanks.
std::string withoutComment(const std::string& line) {
    char quote = 0;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
            end = i;
            break;
        }
    }
    std::string out = line.substr(0, end);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The lines of every fenced block of `language`, in order.
std::vector<std::string> blockLines(const std::string& markdown, const std::string& language) {
    std::vector<std::string> lines;
    std::istringstream in(markdown);
    bool inside = false;
    bool wanted = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            wanted = !inside && line.substr(first + 3) == language;
            inside = !inside;
            continue;
        }
        if (inside && wanted) lines.push_back(line.substr(std::min(first, line.size())));
    }
    return lines;
}

std::vector<std::string> programExamples(const std::string& readme) {
    std::vector<std::string> commands;
    for (const std::string& line : blockLines(readme, "sh")) {
        const std::string command = withoutComment(line);
        if (command.starts_with("qrx-eval ") || command.find("| qrx-eval ") != std::string::npos)
            commands.push_back(command);
    }
    return commands;
}

struct Example {
    const char* command;
    int status;
    std::vector<std::string> writes;  // files the README says it writes
};

// What the README promises for each of its examples, in its order.
const std::vector<Example>& promised() {
    static const std::vector<Example> examples = {
        {"printf '10\\n20\\n' | qrx-eval --board=sim my-set",
         0,
         {"my-set.r0", "my-set.r1", "my-set.r2", "my-set.r3", "my-set.rtp", "my-set.sta"}},
        {"printf '9\\n\\n20\\n' | qrx-eval --board=sim my-set",
         0,
         {"my-set.top", "my-set.0", "my-set.1", "my-set.2", "my-set.3"}},
        {"qrx-eval compute my-set",
         0,
         {"my-set.r0", "my-set.r1", "my-set.r2", "my-set.r3", "my-set.rtp", "my-set.sta"}},
        {"qrx-eval --board=sim program my-set", 0, {}},
        {"qrx-eval batch my-set", 0, {"my-set.bat"}},
        {"printf '12\\n13\\ns\\n9\\n20\\n' | qrx-eval --board=sim my-set",
         0,
         {"output.dat", "spectrum.dat", "measurements.txt"}},
        {"qrx-eval response my-set --channel 3", 0, {"my-set.3.resp.imp", "my-set.3.resp.png"}},
        {"qrx-eval plot examples/lowpass.imp", 0, {"examples/lowpass.imp.png"}},
        {"qrx-eval --board=sim --sim-signal=examples/qrx-sim.ini --sim-dump=chip.txt program "
         "my-set",
         0,
         {"chip.txt"}},
        {"qrx-eval --board=sim capture my-set --groups 1024", 0, {"data.imp"}},
        {"qrx-eval --board=sim sweep my-set --stop 1MHz --step 50k", 0, {"sweep.imp", "sweep.png"}},
        {"qrx-eval --board=sim measure my-set --frames 4 --json", 0, {}},
    };
    return examples;
}

class ReadmeExamples : public EndToEndLineMode {
  protected:
    // `command` through sh in the test's folder; a hang ends after two minutes.
    ProgramRun runShell(const std::string& command) {
        std::ofstream(dir_ / "example.sh") << command << "\n";
        const std::string supp = (kRepository / "tools" / "lsan.supp").string();
        const std::string binDir = fs::path(QRX_BINARY).parent_path().string();
        const std::string line = "cd '" + dir_.string() +
                                 "' && env -u DISPLAY -u WAYLAND_DISPLAY PATH='" + binDir +
                                 "':\"$PATH\" LSAN_OPTIONS=suppressions='" + supp +
                                 "' timeout 120 sh example.sh < /dev/null > out 2> err";
        const int status = std::system(line.c_str());
        return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText("out"),
                          fileText("err")};
    }
};

TEST_F(ReadmeExamples, TheTableHoldsEveryExampleOfTheReadme) {
    std::vector<std::string> listed;
    for (const Example& e : promised()) listed.push_back(e.command);
    EXPECT_EQ(programExamples(readText(kRepository / "README.md")), listed);
}

TEST_F(ReadmeExamples, RunAsPrintedInAFreshFolder) {
    fs::copy(kRepository / "examples", dir_ / "examples");
    for (const Example& e : promised()) {
        SCOPED_TRACE(e.command);
        for (const std::string& name : e.writes) fs::remove(dir_ / name);
        const ProgramRun r = runShell(e.command);
        EXPECT_EQ(r.status, e.status) << r.err;
        for (const std::string& name : e.writes) {
            std::error_code ec;
            EXPECT_GT(fs::file_size(dir_ / name, ec), 0u) << name;
        }
        // A missing file or a signal file the simulator refused would still
        // end with status 0.
        EXPECT_EQ(r.err.find("COULD NOT OPEN"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("COULD NOT OPEN"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("using the default input signals"), std::string::npos) << r.err;
    }
}

// The remote control example runs as printed, on a free port in place of
// 5025 (other test runs may hold that one): the server started in the
// background, examples/remote.py against it, the server stopped.
TEST_F(ReadmeExamples, TheRemoteControlExampleRunsAsPrinted) {
    const std::vector<std::string> lines = blockLines(readText(kRepository / "README.md"), "bash");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("python3 examples/remote.py ")) << lines[1];
    fs::copy(kRepository / "examples", dir_ / "examples");
    // A slow clock keeps the simulated chip's work small (the example
    // measures, and this build may be a sanitizer's).
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    // A set to load, saved by the program.
    ASSERT_EQ(runShell("printf '9\\n\\n20\\n' | qrx-eval --board=sim my-set").status, 0);

    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t size = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    const std::string port = std::to_string(ntohs(a.sin_port));
    ::close(probe);

    // A failing step must not leave the server running.
    std::string script = "set -e\ntrap 'kill $! 2>/dev/null || true' EXIT\n";
    for (std::string line : lines) {
        for (std::size_t at; (at = line.find("5025")) != std::string::npos;)
            line.replace(at, 4, port);
        script += line + "\n";
    }
    // Debian's python3 holds pyvisa, whatever python3 comes first on the PATH.
    const ProgramRun r =
        runShell("PATH=\"$(dirname \"$(command -v qrx-eval)\")\":/usr/bin:$PATH\n" + script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qrx-eval,QRV7431,0,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("peak: "), std::string::npos) << r.out << r.err;
}

// The signal file the README shows is the one shipped in examples/.
TEST_F(ReadmeExamples, TheSignalFileShownIsTheShippedOne) {
    std::string shown;
    for (const std::string& line : blockLines(readText(kRepository / "README.md"), "ini"))
        shown += line + "\n";
    EXPECT_EQ(shown, readText(kRepository / "examples" / "qrx-sim.ini"));
}

}  // namespace
}  // namespace qrx
