// The remote control's latency on loopback, the server being the built
// program on the simulated board: the *IDN? round trip, one peak-level
// measurement (a new frame each, with virtual simulator time), and a
// 100-point frequency sweep over SCPI next to the same sweep driven through
// line mode (a whole run: start, Program Eval Board, the sweep, its files).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A folder with a saved, computed default set "s" and a slow board clock
// (the simulator's work stays small), made once. It is this run's own
// (another run of the benchmark at the same time keeps its files), starts
// empty (a set left there would make Save ask before replacing it) and is
// removed at the end.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("qrx-bench-remote-" + std::to_string(::getpid()));
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& benchFolder() {
    static const BenchFolder folder;
    static const fs::path dir = [] {
        const fs::path d = folder.path;
        fs::remove_all(d);
        fs::create_directories(d);
        std::ofstream(d / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
        const std::string cd = "cd '" + d.string() + "' && ";
        const std::string q = std::string("'") + QRX_BINARY + "' --board=sim --sim-time=virtual ";
        if (std::system((cd + "printf '9\\ns\\n20\\n' | " + q + "> /dev/null 2>&1").c_str()) != 0 ||
            std::system((cd + q + "compute s > /dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("cannot make the benchmark's set");
        return d;
    }();
    return dir;
}

class Server {
  public:
    // Every benchmark run starts its own server (Google Benchmark calls a
    // benchmark several times): the log of the one before must be gone,
    // or its port would be read before the new server has written its own.
    Server() {
        const fs::path log = benchFolder() / "server.err";
        fs::remove(log);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(benchFolder().c_str()) != 0) ::_exit(127);
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::execl(QRX_BINARY, QRX_BINARY, "--board=sim", "--sim-time=virtual", "serve",
                    "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (port_ == 0 && std::chrono::steady_clock::now() < deadline &&
               ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            std::ifstream in(log);
            text.assign(std::istreambuf_iterator<char>(in), {});
            std::smatch m;
            if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (port_ == 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot reach the server " QRX_BINARY " in " +
                                     benchFolder().string() + "; its log: " + text);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
    }
    ~Server() {
        ::close(fd_);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // One request line and, for a query, its one response line.
    std::string ask(const std::string& line) {
        const std::string out = line + "\n";
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            throw std::runtime_error("send failed");
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string response = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return response;
            }
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) throw std::runtime_error("the server closed the connection");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int fd_ = -1;
    std::string buffer_;
};

void BM_IdnRoundTrip(benchmark::State& state) {
    Server server;
    for (auto _ : state) benchmark::DoNotOptimize(server.ask("*IDN?"));
}
BENCHMARK(BM_IdnRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeasurePeakLevel(benchmark::State& state) {
    Server server;
    server.ask("CONF:LOAD \"s\";:PROG;*OPC?");
    for (auto _ : state) benchmark::DoNotOptimize(server.ask("MEAS:PEAK:LEV?"));
}
BENCHMARK(BM_MeasurePeakLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sweep100PointsOverScpi(benchmark::State& state) {
    Server server;
    server.ask("CONF:LOAD \"s\";:SWE:STAR 0;STOP 99000;STEP 1000;:*OPC?");
    for (auto _ : state) {
        server.ask("PROG;*OPC?");
        const std::string points = server.ask("SWE:DATA?");
        if (std::count(points.begin(), points.end(), ',') != 199)
            state.SkipWithError("the sweep did not give 100 points");
    }
}
BENCHMARK(BM_Sweep100PointsOverScpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sweep100PointsThroughLineMode(benchmark::State& state) {
    const std::string command = "cd '" + benchFolder().string() +
                                "' && printf '12\\n11\\n3\\n\\n\\n0\\n99000\\n1000\\n\\n\\n0\\n20\\n' | "
                                "env -u DISPLAY '" + QRX_BINARY +
                                "' --board=sim --sim-time=virtual s > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the line-mode run failed");
}
BENCHMARK(BM_Sweep100PointsThroughLineMode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
