#include "base/atomic_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace qrx {

AtomicTextFile::AtomicTextFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicTextFile::~AtomicTextFile() {
    abandon();
}

bool AtomicTextFile::open() {
    abandon();
    // A directory in the target's place would make the rename fail only at
    // the end; refuse it up front like an open for writing would.
    std::error_code error;
    if (std::filesystem::is_directory(target_, error)) return false;
    std::string pattern = target_.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    stream_ = ::fdopen(fd, "w");
    if (stream_ == nullptr) {
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    temporary_ = name.data();
    // mkstemp makes the file private; a data file is as readable as any other.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return true;
}

bool AtomicTextFile::commit() {
    if (stream_ == nullptr) return false;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    ok = (std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    if (ok) {
        std::error_code error;
        std::filesystem::rename(temporary_, target_, error);
        ok = !error;
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
    temporary_.clear();
    return ok;
}

void AtomicTextFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

}  // namespace qrx
