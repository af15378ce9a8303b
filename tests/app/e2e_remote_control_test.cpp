// `qrx-eval serve` on the simulated board, reached over TCP as lab software
// reaches it: a whole pyvisa-py session, hostile input, a second client, an
// idle client, and many commands in a row with the server's memory bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/line_mode_run.h"
#include "app/text_lines.h"

namespace qrx {
namespace {

using SteadyClock = std::chrono::steady_clock;

class RemoteControl : public EndToEndLineMode {
  protected:
    void TearDown() override {
        stopServer();
        EndToEndLineMode::TearDown();
    }

    // Starts the server in the test's folder on a free port of 127.0.0.1.
    // `measuresMemory`: AddressSanitizer's quarantine holds freed memory back
    // on purpose (up to 256 MB); a bound on the server's own growth is taken
    // without it.
    void startServer(const std::string& idleSeconds = "60", bool measuresMemory = false) {
        std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            const int err = ::open("server.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int none = ::open("/dev/null", O_RDWR);
            ::dup2(none, 0);
            ::dup2(none, 1);
            ::dup2(err, 2);
            ::unsetenv("DISPLAY");
            if (measuresMemory) {
                const char* asan = std::getenv("ASAN_OPTIONS");
                const std::string options =
                    std::string(asan ? asan : "") + ":quarantine_size_mb=0";
                ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            }
            ::execl(QRX_BINARY, QRX_BINARY, "--board=sim", "--sim-time=virtual", "serve",
                    "--listen", "127.0.0.1:0", "--idle-timeout", idleSeconds.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
        while (SteadyClock::now() < deadline) {
            std::smatch m;
            const std::string log = fileText("server.err");
            if (std::regex_search(log, m, listening)) {
                port_ = std::stoi(m[1]);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the server did not start: " << fileText("server.err");
    }

    void stopServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (SteadyClock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ADD_FAILURE() << "the server did not stop on SIGTERM";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    bool serverRunning() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    int connectClient() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool sendAll(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next `count` lines (bounded wait); fewer when the server closed.
    static std::vector<std::string> readLines(int fd, std::size_t count, int seconds = 30) {
        std::vector<std::string> lines;
        std::string buffer;
        const auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
        while (lines.size() < count && SteadyClock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t nl; lines.size() < count && (nl = buffer.find('\n')) != std::string::npos;) {
                lines.push_back(buffer.substr(0, nl));
                buffer.erase(0, nl + 1);
            }
        }
        return lines;
    }

    std::string ask(int fd, const std::string& query) {
        if (!sendAll(fd, query + "\n")) return "<send failed>";
        const auto lines = readLines(fd, 1);
        return lines.empty() ? "<no answer>" : lines.front();
    }

    // True when the server closes the connection within the time.
    static bool closedByServer(int fd, int seconds) {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
        while (SteadyClock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c[256];
            if (::recv(fd, c, sizeof c, 0) <= 0) return true;
        }
        return false;
    }

    long residentKilobytes() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
        return -1;
    }

    void makeSavedSet(const std::string& name) {
        std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
        ProgramRun r = run("--board=sim --sim-time=virtual", "9\n" + name + "\n20\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(RemoteControl, APyvisaSessionRunsThrough) {
    makeSavedSet("s");
    startServer();
    const std::string script =
        (fs::path(QRX_TEST_DATA_DIR) / ".." / "app" / "pyvisa_session.py").string();
    const std::string command = "timeout 120 /usr/bin/python3 '" + script + "' 127.0.0.1:" +
                                std::to_string(port_) + " > '" + (dir_ / "client.out").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << fileText("client.out") << "\nserver:\n"
        << fileText("server.err");
    EXPECT_TRUE(contains(fileText("client.out"), "session complete"));
    // What it computed is the set's, in the server's folder.
    EXPECT_TRUE(fs::exists(dir_ / "s.r3"));
}

TEST_F(RemoteControl, HostileInputLeavesItServing) {
    makeSavedSet("s");
    startServer();
    struct Case {
        const char* what;
        std::string bytes;
        const char* queued;  // the error the bytes leave, "" for none
        std::size_t emptyAnswers = 0;  // a refused query still gets its (empty) line
    };
    const Case cases[] = {
        {"garbage", "%%%$$$ !!!\n", "-100,"},
        {"binary bytes", std::string("\x00\xff\xfe*IDN?\x01\n", 10), "-101,", 1},
        {"a 10 MB line", std::string(10 * 1024 * 1024, 'A') + "\n", "-363,"},
        {"a 10 MB line of separators", std::string(10 * 1024 * 1024, ';') + "\n", "-363,"},
        {"a huge number", "CHAN0:NCO:FREQ 1" + std::string(400, '0') + "\n", "-104,"},
        {"a string never closed", "CONF:LOAD \"abc\n", "-151,"},
        {"a path outside the folder", "CONF:LOAD \"/etc/passwd\"\n", "-257,"},
        {"a channel that is not there", "CHAN7:NCO:FREQ 1\n", "-114,"},
    };
    const int fd = connectClient();
    ASSERT_GE(fd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sendAll(fd, c.bytes));
        EXPECT_EQ(readLines(fd, c.emptyAnswers, 10), std::vector<std::string>(c.emptyAnswers));
        EXPECT_TRUE(ask(fd, "SYST:ERR?").starts_with(c.queued));
        EXPECT_EQ(ask(fd, "SYST:ERR?"), "0,\"No error\"");
        EXPECT_TRUE(ask(fd, "*IDN?").starts_with("qrx-eval,"));
    }
    ::close(fd);

    // Clients that leave in the middle of their requests, a capture among them.
    for (const char* request : {"CAPT:GRO 20000;CAPT:DATA?\n", "SWE:STAR 0;STOP 100k;STEP 1k;DATA?\n",
                                "*IDN?\n*IDN?\n*IDN?\n", "CHAN0:NCO:FR"}) {
        const int leaving = connectClient();
        ASSERT_GE(leaving, 0);
        sendAll(leaving, request);
        ::close(leaving);
    }
    const int next = connectClient();
    ASSERT_GE(next, 0);
    // The next client may wait while the work of those before is finished.
    EXPECT_TRUE(ask(next, "*IDN?").starts_with("qrx-eval,"));
    // The board works: programmed again (the sweep set every channel up for
    // itself), it captures.
    ASSERT_TRUE(sendAll(next, "CONF:LOAD \"s\";:COMP;:PROG;:FORM ASC;:CAPT:GRO 4\n"));
    const std::string words = ask(next, "CAPT:DATA?");
    EXPECT_EQ(std::count(words.begin(), words.end(), ','), 7) << words;
    EXPECT_EQ(ask(next, "SYST:ERR?"), "0,\"No error\"");
    ::close(next);
    EXPECT_TRUE(serverRunning());
}

// Every query of a chain is answered, also where a command before it fails
// or it is itself refused; a script that waits on *OPC? never hangs.
TEST_F(RemoteControl, EveryQueryOfAChainIsAnswered) {
    makeSavedSet("s");
    startServer();
    struct Case {
        const char* line;
        std::vector<std::string> answers;  // "qrx-eval," for *IDN?'s line
        const char* queued;                // the error the line leaves, "" for none
    };
    const Case cases[] = {
        {"PROG;*OPC?", {"1"}, "-221,"},  // right after start: no set loaded, no files
        {"PROG;*OPC?", {"1"}, "-221,"},
        {"CONF:LOAD \"s\";:PROG;*OPC?", {"1"}, "-221,"},  // no register value files yet
        {"CONF:LOAD \"s\";:SWE:STAR 0;STOP 99000;STEP 1000;:*OPC?", {"1"}, ""},
        {"COMP;PROG;*OPC?", {"1"}, ""},
        {"PROG;*OPC?", {"1"}, ""},
        {"CHAN0:NCO:FREQ 1k;:PROG;*OPC?", {"1"}, "-221,"},  // files now stale
        {"*IDN?;CONF:LOAD \"s", {"qrx-eval,"}, "-151,"},
        {"*IDN?;RESP:DATA? 's;*OPC?", {"qrx-eval,", ""}, "-151,"},
        {"*OPC ?;*OPC?", {"", "1"}, "-104,"},
        {"SYST?:ERR;*OPC?", {"", "1"}, "-100,"},
        {"\x01*IDN?;*OPC?", {"", "1"}, "-101,"},
        {"NO:SUCH?;*OPC?", {"", "1"}, "-113,"},
    };
    const int fd = connectClient();
    ASSERT_GE(fd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(sendAll(fd, std::string(c.line) + "\n"));
        const auto lines = readLines(fd, c.answers.size(), 10);
        ASSERT_EQ(lines.size(), c.answers.size()) << fileText("server.err");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.answers[i] == "qrx-eval,") {
                EXPECT_TRUE(lines[i].starts_with("qrx-eval,")) << lines[i];
            } else {
                EXPECT_EQ(lines[i], c.answers[i]);
            }
        }
        if (*c.queued == 0) {
            EXPECT_EQ(ask(fd, "SYST:ERR?"), "0,\"No error\"");
        } else {
            const std::string queued = ask(fd, "SYST:ERR?");
            EXPECT_TRUE(queued.starts_with(c.queued)) << queued;
            EXPECT_EQ(ask(fd, "SYST:ERR?"), "0,\"No error\"");
        }
    }
    ::close(fd);
}

TEST_F(RemoteControl, OneClientAtATimeAndIdleOnesAreDisconnected) {
    startServer("1");
    const int first = connectClient();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(ask(first, "*IDN?").starts_with("qrx-eval,"));
    const int second = connectClient();
    ASSERT_GE(second, 0);
    const auto refusal = readLines(second, 1, 10);
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_EQ(refusal.front() + "\n", "-200,\"Execution error;another client is in control\"\n");
    EXPECT_TRUE(closedByServer(second, 10));
    ::close(second);
    // The first is left alone, until it stays silent for the idle time.
    EXPECT_TRUE(ask(first, "*OPC?") == "1");
    EXPECT_TRUE(closedByServer(first, 10));
    ::close(first);
    // Then the next one is in control.
    const int third = connectClient();
    ASSERT_GE(third, 0);
    EXPECT_EQ(ask(third, "*OPC?"), "1");
    ::close(third);
}

// Four clients in turn, 10 000 commands each, pipelined: every query is
// answered, and the server's resident memory does not grow with them.
TEST_F(RemoteControl, ManyCommandsKeepMemoryBounded) {
    startServer("60", true);
    const char* kCycle[] = {"*IDN?", "CHAN0:NCO:FREQ 1.5k", "CHAN0:NCO:FREQ?", "NO:SUCH?",
                            "SYST:ERR?"};
    constexpr int kCommands = 10000;
    constexpr int kQueriesPerCycle = 4;
    long before = 0;
    for (int client = 0; client < 4; ++client) {
        const int fd = connectClient();
        ASSERT_GE(fd, 0);
        std::string requests;
        for (int i = 0; i < kCommands; ++i) requests += std::string(kCycle[i % 5]) + "\n";
        std::thread writer([&] { sendAll(fd, requests); });
        const auto lines = readLines(fd, kCommands / 5 * kQueriesPerCycle, 120);
        writer.join();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCommands / 5 * kQueriesPerCycle))
            << (lines.empty() ? "" : lines.back()) << "\n" << fileText("server.err");
        EXPECT_EQ(lines[1], "1500");
        EXPECT_EQ(lines[2], "");
        EXPECT_TRUE(lines[3].starts_with("-113,")) << lines[3];
        ::close(fd);
        if (client == 0) before = residentKilobytes();
    }
    const long after = residentKilobytes();
    std::printf("server resident memory after the first client %ld kB, after the fourth %ld kB\n",
                before, after);
    EXPECT_LT(after - before, 2048);
}

}  // namespace
}  // namespace qrx
