// A stand-in for the kernel's ppdev driver, loaded with LD_PRELOAD into the
// program's own binary: open/ioctl/close of /dev/parportN reach the
// simulated board's parallel-port front instead of a port, with ppdev's
// rules (every request but PPCLAIM needs the port claimed; PPWCONTROL
// drives the four control lines only, the data direction goes through
// PPDATADIR; ioctl answers -1 with errno). The port list the program reads
// under /proc/sys/dev/parport is served from a private directory, and
// ioperm is always refused, as for a process without the privilege: the
// tests never touch real I/O ports.
//
// Environment:
//   QRX_PPDEV_DOUBLE_PORTS  the ports: comma-separated N:BASE, e.g.
//                           "0:0x378,1:0x278" (parport0 at 0x378 ...)
//   QRX_PPDEV_DOUBLE_FAULT  at most one of
//                             enoent  /dev/parportN does not exist
//                             eacces  opening /dev/parportN is not allowed
//                             ebusy   PPCLAIM: another driver holds the port
//   QRX_PPDEV_DOUBLE_TRACE  file that receives one line per open, claim,
//                           release, close and refused ioperm
//   QRX_PPDEV_DOUBLE_SIM_FAULTS, _COLD, _DUMP: see double_board.h; the
//                           dump is written when the process ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "double_board.h"
#include "sim/board/sim_parallel_port.h"

namespace {

using namespace qrx;
using namespace qrx::doubles;

constexpr const char* kWho = "QRX_PPDEV_DOUBLE";
constexpr const char* kProcDir = "/proc/sys/dev/parport";
constexpr const char* kDevicePrefix = "/dev/parport";
constexpr std::uint32_t kStatus = 1;
constexpr std::uint32_t kControl = 2;
constexpr std::uint32_t kEcr = 0x402;
// What PPWCONTROL may change: STROBE, AUTOFD, INIT, SELECT IN.
constexpr std::uint8_t kControlLines = 0x0F;
constexpr std::uint8_t kReverse = 0x20;
constexpr std::uint8_t kEcrByteMode = 0x20;
constexpr std::int64_t kStepLimitMicros = 1000;

enum class Fault { None, NoDevice, NoAccess, Busy };

using FopenFn = std::FILE* (*)(const char*, const char*);

struct OpenPort {
    std::uint32_t base = 0;
    int number = 0;
    bool claimed = false;
};

template <typename F>
F nextFunction(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void trace(const std::string& line) {
    const std::string path = environmentValue("QRX_PPDEV_DOUBLE_TRACE");
    if (path.empty()) return;
    static const auto realFopen = nextFunction<FopenFn>("fopen");
    if (std::FILE* f = realFopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class PpdevDouble {
  public:
    PpdevDouble() {
        std::istringstream in(environmentValue("QRX_PPDEV_DOUBLE_PORTS"));
        for (std::string entry; std::getline(in, entry, ',');) {
            unsigned number = 0, base = 0;
            char end = 0;
            if (std::sscanf(entry.c_str(), "%u:%i%c", &number, &base, &end) != 2 || base == 0 ||
                base > 0xFFFF)
                stopWithMisuse(kWho, "QRX_PPDEV_DOUBLE_PORTS: cannot use \"" + entry + "\"");
            ports_[static_cast<int>(number)] = base;
        }
        const std::string fault = environmentValue("QRX_PPDEV_DOUBLE_FAULT");
        if (fault == "enoent") {
            fault_ = Fault::NoDevice;
        } else if (fault == "eacces") {
            fault_ = Fault::NoAccess;
        } else if (fault == "ebusy") {
            fault_ = Fault::Busy;
        } else if (!fault.empty()) {
            stopWithMisuse(kWho, "QRX_PPDEV_DOUBLE_FAULT: cannot use \"" + fault + "\"");
        }
        makeProcDirectory();
    }

    // At the end of the process; the object itself stays, for closes that
    // come later still.
    void finish() {
        std::lock_guard lock(mutex_);
        if (board_) board_->dump();
        std::error_code ec;
        if (!procRoot_.empty()) std::filesystem::remove_all(procRoot_, ec);
    }

    // The path to open instead of `path`: the private port list for the
    // kernel's one.
    std::string redirect(const char* path) const {
        const std::size_t n = std::strlen(kProcDir);
        if (!path || procRoot_.empty() || std::strncmp(path, kProcDir, n) != 0 ||
            (path[n] != '\0' && path[n] != '/'))
            return {};
        return procRoot_ + (path + n);
    }

    // The port number of a /dev/parportN path; -1 for any other path.
    static int portNumber(const char* path) {
        const std::size_t n = std::strlen(kDevicePrefix);
        if (!path || std::strncmp(path, kDevicePrefix, n) != 0 || path[n] == '\0') return -1;
        int number = 0;
        for (const char* p = path + n; *p; ++p) {
            if (*p < '0' || *p > '9') return -1;
            number = number * 10 + (*p - '0');
        }
        return number;
    }

    // open() of /dev/parportN: a descriptor of /dev/null stands for the
    // device, so that the number is the program's own and close() works.
    int open(int number, int (*realOpen)(const char*, int, ...)) {
        std::lock_guard lock(mutex_);
        trace("open /dev/parport" + std::to_string(number));
        const auto port = ports_.find(number);
        if (port == ports_.end() || fault_ == Fault::NoDevice) {
            errno = ENOENT;
            return -1;
        }
        if (fault_ == Fault::NoAccess) {
            errno = EACCES;
            return -1;
        }
        const int fd = realOpen("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd >= 0) open_[fd] = OpenPort{port->second, number, false};
        return fd;
    }

    bool owns(int fd) {
        std::lock_guard lock(mutex_);
        return open_.count(fd) != 0;
    }

    void close(int fd) {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(fd);
        if (it == open_.end()) return;
        // ppdev releases a port still claimed when its file closes.
        trace(std::string("close /dev/parport") + std::to_string(it->second.number) +
              (it->second.claimed ? " while claimed" : ""));
        open_.erase(it);
    }

    int ioctl(int fd, unsigned long request, void* arg) {
        std::lock_guard lock(mutex_);
        OpenPort& port = open_.at(fd);
        if (request == PPCLAIM) {
            if (port.claimed) return fail(EINVAL);
            if (fault_ == Fault::Busy) return fail(EBUSY);
            port.claimed = true;
            trace("claim /dev/parport" + std::to_string(port.number));
            return 0;
        }
        if (!port.claimed) return fail(EINVAL);  // "claim the port first"
        if (!arg && request != PPRELEASE) return fail(EFAULT);
        sim::SimParallelPort& io = simPort(port.base);
        auto byte = [&] { return static_cast<unsigned char*>(arg); };
        auto number = [&] { return *static_cast<int*>(arg); };
        switch (request) {
            case PPRELEASE:
                port.claimed = false;
                trace("release /dev/parport" + std::to_string(port.number));
                return 0;
            case PPWDATA:
                io.writeByte(port.base, *byte());
                return 0;
            case PPRDATA:
                *byte() = io.readByte(port.base);
                return 0;
            case PPRSTATUS:
                *byte() = io.readByte(port.base + kStatus);
                return 0;
            case PPRCONTROL:
                *byte() = io.readByte(port.base + kControl) & kControlLines;
                return 0;
            case PPWCONTROL: {
                const std::uint8_t now = io.readByte(port.base + kControl);
                io.writeByte(
                    port.base + kControl,
                    static_cast<std::uint8_t>((now & ~kControlLines) | (*byte() & kControlLines)));
                return 0;
            }
            case PPDATADIR: {
                const std::uint8_t now = io.readByte(port.base + kControl);
                io.writeByte(
                    port.base + kControl,
                    static_cast<std::uint8_t>(number() ? now | kReverse : now & ~kReverse));
                return 0;
            }
            case PPSETMODE:
                if (number() == IEEE1284_MODE_BYTE) io.writeByte(port.base + kEcr, kEcrByteMode);
                return 0;
            default:
                return fail(ENOTTY);
        }
    }

  private:
    static int fail(int error) {
        errno = error;
        return -1;
    }

    sim::SimParallelPort& simPort(std::uint32_t base) {
        if (!board_) {
            // A register access takes many port cycles, each a call into
            // here: only time up to a port cycle's worth counts between them.
            board_ = makeDoubleBoard(kWho, kStepLimitMicros);
            provider_ = std::make_unique<sim::SimPortIoProvider>(*board_->board, board_->faults);
        }
        return provider_->port(base);
    }

    void makeProcDirectory() {
        if (ports_.empty()) return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qrx-ppdev-XXXXXX";
        if (!mkdtemp(pattern.data())) stopWithMisuse(kWho, "cannot make a directory");
        procRoot_ = pattern;
        for (const auto& [number, base] : ports_) {
            const auto dir =
                std::filesystem::path(procRoot_) / ("parport" + std::to_string(number));
            std::filesystem::create_directories(dir);
            // As the kernel lists it: the base, then the ECP base (or -1).
            // The real fopen: this runs inside the first interposed call.
            static const auto realFopen = nextFunction<FopenFn>("fopen");
            std::FILE* f = realFopen((dir / "base-addr").c_str(), "w");
            if (!f) stopWithMisuse(kWho, "cannot write " + (dir / "base-addr").string());
            std::fprintf(f, "%u\t%u\n", base, base + 0x400);
            std::fclose(f);
        }
    }

    std::mutex mutex_;
    std::map<int, std::uint32_t> ports_;
    Fault fault_ = Fault::None;
    std::string procRoot_;
    std::map<int, OpenPort> open_;
    std::unique_ptr<DoubleBoard> board_;
    std::unique_ptr<sim::SimPortIoProvider> provider_;
};

PpdevDouble& theDouble() {
    static PpdevDouble* instance = new PpdevDouble;
    return *instance;
}

__attribute__((destructor)) void finishDouble() {
    theDouble().finish();
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);

mode_t modeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int openDevice(const char* name, const char* path, int flags, mode_t mode) {
    static const auto realOpen = nextFunction<OpenFn>("open");
    const auto real = nextFunction<OpenFn>(name);
    const int number = PpdevDouble::portNumber(path);
    if (number >= 0) return theDouble().open(number, realOpen);
    const std::string other = theDouble().redirect(path);
    return real(other.empty() ? path : other.c_str(), flags, mode);
}

int openAtDevice(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    const auto real = nextFunction<OpenatFn>(name);
    if (path && path[0] == '/') {
        static const auto realOpen = nextFunction<OpenFn>("open");
        const int number = PpdevDouble::portNumber(path);
        if (number >= 0) return theDouble().open(number, realOpen);
        const std::string other = theDouble().redirect(path);
        if (!other.empty()) return real(dirfd, other.c_str(), flags, mode);
    }
    return real(dirfd, path, flags, mode);
}

std::FILE* openStream(const char* name, const char* path, const char* mode) {
    const auto real = nextFunction<FopenFn>(name);
    const std::string other = theDouble().redirect(path);
    return real(other.empty() ? path : other.c_str(), mode);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openDevice("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openDevice("open64", path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAtDevice("openat", dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAtDevice("openat64", dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) std::FILE* fopen(const char* path, const char* mode) {
    return openStream("fopen", path, mode);
}

__attribute__((visibility("default"))) std::FILE* fopen64(const char* path, const char* mode) {
    return openStream("fopen64", path, mode);
}

__attribute__((visibility("default"))) int close(int fd) {
    using CloseFn = int (*)(int);
    static const auto realClose = nextFunction<CloseFn>("close");
    if (fd >= 0 && theDouble().owns(fd)) theDouble().close(fd);
    return realClose(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (fd >= 0 && theDouble().owns(fd)) return theDouble().ioctl(fd, request, arg);
    using IoctlFn = int (*)(int, unsigned long, void*);
    static const auto realIoctl = nextFunction<IoctlFn>("ioctl");
    return realIoctl(fd, request, arg);
}

__attribute__((visibility("default"))) int ioperm(unsigned long from, unsigned long num, int) {
    trace("ioperm " + std::to_string(from) + " " + std::to_string(num) + " refused");
    errno = EPERM;
    return -1;
}

}  // extern "C"
