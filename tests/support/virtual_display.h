// An Xvfb server for tests that look at what the program shows on screen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qrx::testing_support {

namespace fs = std::filesystem;

// Tries each colon-separated PATH entry in order and returns the first executable named `name`, or
// an empty string if none is found. With PATH unset it searches /usr/bin and /bin. For "/a:/b" it
// checks /a/name and then /b/name. An empty entry, such as one left by a trailing colon, is tried
// relative to the working directory.
inline std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// An Xvfb server that keeps its screen in a file (XWD format).
class VirtualDisplay {
  public:
    // Forks Xvfb with a 24-bit 800x600 screen kept in a new temporary directory, then blocks until
    // Xvfb reports its display number through a pipe. Only the missing-program and no-number cases
    // fill `problem`. A failed mkdtemp or pipe returns false and leaves `problem` as it was.
    bool start(std::string& problem) {
        std::string xvfb = findProgram("Xvfb");
        if (xvfb.empty()) {
            problem = "Xvfb is not installed";
            return false;
        }
        char pattern[] = "/tmp/qrx-xvfb-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so `pattern` then names the directory it created.
        if (!::mkdtemp(pattern)) return false;
        dir_ = pattern;
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        // Child branch: it drops the read end and sends output to /dev/null. _exit(127) runs only
        // if exec fails, and it skips the parent's destructors that the child inherited.
        if (pid_ == 0) {
            ::close(fds[0]);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // The write end has no close-on-exec flag here, so Xvfb inherits it and can write to
            // the descriptor number passed after -displayfd.
            std::string fd = std::to_string(fds[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                    "-fbdir", dir_.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        // Because the parent has closed its write end, read returns end-of-file if Xvfb exits
        // without writing, and the loop ends instead of hanging.
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        // An empty number also covers a failed fork, since the pipe then has no writer left. If
        // Xvfb writes "99\n", display_ becomes ":99".
        if (number.empty()) {
            problem = "Xvfb did not start";
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    // Terminates and reaps the server, then deletes its frame-buffer directory. Each step is
    // skipped if start never got that far.
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    const std::string& display() const { return display_; }

    // Takes a copy of the server's frame buffer.
    void screenshot() {
        // Opening at the end (ios::ate) makes tellg return the file size, so data_ is sized for
        // the whole XWD file before it rewinds and reads.
        std::ifstream in(fs::path(dir_) / "Xvfb_screen0", std::ios::binary | std::ios::ate);
        data_.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
    }
    // Colour 0x00RRGGBB of a pixel of the screenshot.
    std::uint32_t pixel(int x, int y) const {
        // XWD header fields are 32-bit big-endian words, and field(i) reads word i. The pixel data
        // follows the header and 12 bytes per colour-map entry. 0xFFFFFFFF is returned for a short
        // file, a depth other than 32 bits or a point past the end.
        const std::vector<unsigned char>& data = data_;
        auto field = [&](int i) {
            size_t o = static_cast<size_t>(4 * i);
            return (std::uint32_t{data[o]} << 24) | (std::uint32_t{data[o + 1]} << 16) |
                   (std::uint32_t{data[o + 2]} << 8) | data[o + 3];
        };
        // 100 bytes hold the 25 header words that are read below.
        if (data.size() < 100) return 0xFFFFFFFF;
        std::uint32_t headerSize = field(0), byteOrder = field(7), bitsPerPixel = field(11),
                      bytesPerLine = field(12), colours = field(19);
        size_t offset = headerSize + 12 * colours + static_cast<size_t>(y) * bytesPerLine +
                        static_cast<size_t>(x) * (bitsPerPixel / 8);
        if (bitsPerPixel != 32 || offset + 4 > data.size()) return 0xFFFFFFFF;
        // Byte order 0 stores the low byte first: bytes 56 34 12 00 give 0x00123456.
        std::uint32_t v = byteOrder == 0
                              ? (std::uint32_t{data[offset + 3]} << 24) |
                                    (std::uint32_t{data[offset + 2]} << 16) |
                                    (std::uint32_t{data[offset + 1]} << 8) | data[offset]
                              : (std::uint32_t{data[offset]} << 24) |
                                    (std::uint32_t{data[offset + 1]} << 16) |
                                    (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
        // Clearing the top byte keeps real colours apart from the 0xFFFFFFFF failure value.
        return v & 0x00FFFFFF;
    }

  private:
    // Stays -1 until fork succeeds, so the destructor only signals a started child.
    pid_t pid_ = -1;
    // Empty until mkdtemp succeeds. It holds the Xvfb_screen0 file that screenshot reads.
    std::string dir_;
    std::string display_;
    // Raw bytes of the last screenshot, which pixel parses on each call.
    std::vector<unsigned char> data_;
};

}  // namespace qrx::testing_support
