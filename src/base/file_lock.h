// An advisory lock on a file, held by one process at a time and released by
// the system when that process ends, however it ends. The holder writes its
// process id into the file, so that another process can say who holds it.
#pragma once

#include <string>

namespace qrx {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Takes the lock on `path` (the file is made when missing) in place of
    // the one held before. 0 when this process now holds it. When another
    // process holds it: that process's id (-1 when its id cannot be read),
    // and the lock held before is kept. A file that cannot be made or locked
    // (a read-only folder) gives 0 and nothing held: there is nobody to tell.
    long take(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace qrx
