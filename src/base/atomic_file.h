// Replacing a file so that it is never seen half-written: the text goes to a
// new file in the same directory, which is then renamed over the old one.
// Every save of the program goes through here.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace qrx {

// A file written as a stream that replaces its target only when complete.
// Writing through a symbolic link replaces the file it points to when that
// lies in the link's own directory; a link that leads elsewhere is replaced
// itself. The new file keeps the old one's permissions. A temporary left by
// a killed process is removed by the next save in its directory.
class AtomicTextFile {
  public:
    explicit AtomicTextFile(std::filesystem::path target);
    ~AtomicTextFile();
    AtomicTextFile(const AtomicTextFile&) = delete;
    AtomicTextFile& operator=(const AtomicTextFile&) = delete;

    // Creates the temporary file; false when the directory refuses it or a
    // directory stands in the target's place.
    bool open();
    // Valid between a successful open and commit.
    std::FILE* stream() { return stream_; }
    // Flushes to the disk, closes and renames over the target. False (and
    // the target untouched, no temporary left) when any write or the rename
    // failed.
    bool commit();

  private:
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

// True when `path` now holds exactly `content`. On false the old file, if
// any, is as it was and no temporary file is left behind.
bool replaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace qrx
