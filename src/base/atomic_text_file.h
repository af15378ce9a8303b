// A text file that replaces its target only when complete: written to a
// temporary file beside the target and renamed over it on commit, so a
// failure half way never leaves a truncated file.
#pragma once

#include <cstdio>
#include <filesystem>

namespace qrx {

class AtomicTextFile {
  public:
    explicit AtomicTextFile(std::filesystem::path target);
    ~AtomicTextFile();
    AtomicTextFile(const AtomicTextFile&) = delete;
    AtomicTextFile& operator=(const AtomicTextFile&) = delete;

    // Creates the temporary file; false when the directory refuses it.
    bool open();
    // Valid between a successful open and commit.
    std::FILE* stream() { return stream_; }
    // Flushes, closes and renames over the target. False (and the target
    // untouched) when any write or the rename failed.
    bool commit();

  private:
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

}  // namespace qrx
