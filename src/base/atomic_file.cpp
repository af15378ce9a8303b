#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace qrx {

namespace {

namespace fs = std::filesystem;

fs::path resolveSymlink(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;
    if (target.is_relative()) target = path.parent_path() / target;
    return target;
}

// Short and independent of the target's name, so that a target name near
// the file system's length limit still gets a temporary beside it.
fs::path temporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".qrx-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return target.parent_path() / name;
}

}  // namespace

AtomicTextFile::AtomicTextFile(std::filesystem::path target) : target_(resolveSymlink(target)) {}

AtomicTextFile::~AtomicTextFile() {
    abandon();
}

bool AtomicTextFile::open() {
    abandon();
    // A directory in the target's place would make the rename fail only at
    // the end; refuse it up front like an open for writing would.
    std::error_code error;
    if (fs::is_directory(target_, error)) return false;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = temporaryNameFor(target_);
        // 0666 before the umask, as a plain fopen would create it.
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    stream_ = ::fdopen(fd, "w");
    if (stream_ == nullptr) {
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

bool AtomicTextFile::commit() {
    if (stream_ == nullptr) return false;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0;
    ok = (std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (ok) temporary_.clear();
    abandon();
    return ok;
}

void AtomicTextFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool replaceFileAtomically(const std::string& path, std::string_view content) {
    AtomicTextFile file(path);
    if (!file.open()) return false;
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file.stream()) != content.size())
        return false;
    return file.commit();
}

}  // namespace qrx
