#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qrx {

namespace {

namespace fs = std::filesystem;

// Writing through a symbolic link replaces the file it points to, not the link.
std::string targetOf(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;
    if (target.is_relative()) target = fs::path(path).parent_path() / target;
    return target.string();
}

// Short and independent of the target's name, so that a target name near
// the file system's length limit still gets a temporary beside it.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".qrx-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return (fs::path(path).parent_path() / name).string();
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view content) {
    const std::string target = targetOf(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(target);
        // 0666 before the umask, as a plain fopen would create it.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace qrx
