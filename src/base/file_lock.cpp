#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace qrx {

namespace {

// The id the holder wrote; -1 when there is none yet.
long writtenHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : -1;
}

bool writeHolder(int fd) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
    other.path_.clear();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

long FileLock::take(const std::string& path) {
    if (held() && path == path_) return 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        release();
        return 0;
    }
    // flock, not fcntl: a lock of the open file, which no other open or
    // close of the same file in this process gives up.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const long holder = errno == EWOULDBLOCK ? writtenHolder(fd) : 0;
        ::close(fd);
        // The lock held here, reached by another name of the same file.
        if (holder == static_cast<long>(::getpid())) return 0;
        if (holder == 0) release();
        return holder;
    }
    // Held all the same when the id cannot be written: another process is
    // then told of a holder without its id.
    [[maybe_unused]] const bool idWritten = writeHolder(fd);
    release();
    fd_ = fd;
    path_ = path;
    return 0;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // The file stays: removing it could let two processes lock two
    // different files of the same name.
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace qrx
