// Opening the files the program reads. Only regular files are read: a FIFO
// with no writer would hold the open for ever, and a device such as
// /dev/zero never ends. A symbolic link counts as what it points to. Each
// reader names the largest file it takes; a larger one is refused by its
// size before a byte of it is read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace qrx {

// The text formats the program reads (configuration sets, coefficient,
// program and register value files, the simulator's settings) are a few
// kilobytes; a file larger than this is none of them.
constexpr std::size_t kTextInputBound = std::size_t{1} << 20;

enum class InputFileProblem {
    None,
    Missing,     // no such file
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,    // more than the reader's bound
    Unreadable,  // any other failure to open or read
};

// What went wrong, for a message that also names the file:
// "not a regular file", "larger than 1048576 bytes", the system's reason.
std::string describeInputFileProblem(InputFileProblem problem, int error = 0,
                                     std::size_t bound = 0);

struct InputFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class InputFile {
  public:
    // Opens `path` for reading when it is a regular file of at most
    // `maxBytes` bytes. Opening never blocks, whatever the path names.
    static InputFile open(const std::string& path, std::size_t maxBytes);

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* stream() const { return file_.get(); }
    InputFileProblem problem() const { return problem_; }
    // errno of the failure, when it came from the system.
    int error() const { return error_; }
    std::string describeProblem() const {
        return describeInputFileProblem(problem_, error_, maxBytes_);
    }
    void close() { file_.reset(); }

  private:
    std::unique_ptr<std::FILE, InputFileCloser> file_;
    InputFileProblem problem_ = InputFileProblem::None;
    int error_ = 0;
    std::size_t maxBytes_ = 0;
};

// The whole content of a regular file of at most `bound` bytes; otherwise
// nothing, with the reason in problem (and error). A file that grows past
// the bound while it is read is refused as well.
std::optional<std::string> readInputFile(const std::string& path, std::size_t bound,
                                         InputFileProblem& problem, int& error);

}  // namespace qrx
