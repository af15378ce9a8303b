#include "base/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace qrx {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryPrefix = ".qrx-save-";

// A link to a file in its own directory is followed; a link that leads out
// of it is replaced by the new file, so a save never writes somewhere the
// operator did not look.
fs::path resolveSymlink(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;
    if (target.is_relative()) target = path.parent_path() / target;
    const fs::path home = fs::weakly_canonical(fs::absolute(path.parent_path(), ec), ec);
    const fs::path there = fs::weakly_canonical(fs::absolute(target, ec).parent_path(), ec);
    if (ec || home != there) return path;
    return target;
}

// Short and independent of the target's name, so that a target name near
// the file system's length limit still gets a temporary beside it.
fs::path temporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++);
    return target.parent_path() / name;
}

// A process killed while saving leaves its temporary behind; the next save
// in that directory removes the temporaries of processes that are gone.
void removeAbandonedTemporaries(const fs::path& directory) {
    std::error_code ec;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, ec);
    if (ec) return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kTemporaryPrefix)) continue;
        const std::string rest = name.substr(kTemporaryPrefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (end != rest.c_str() + dash || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        fs::remove(entry.path(), ec);
    }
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
    removeAbandonedTemporaries(target_.parent_path());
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
    if (!content.empty() &&
        std::fwrite(content.data(), 1, content.size(), file.stream()) != content.size())
        return false;
    return file.commit();
}

}  // namespace qrx
