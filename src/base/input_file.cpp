/*
 * Opens a file only after checking, once by name and once through the descriptor, that it is a
 * regular file within a size bound, and reads a whole such file into a string. InputFile::open
 * records any problem and errno in the object it returns; readInputFile copies them out to its
 * caller; describeInputFileProblem turns them into message text.
 */
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qrx {

// None gives an empty text. Missing always gives ENOENT's reason, whatever error holds. Unreadable
// falls through to the system's reason, or to a fixed text when error is 0.
std::string describeInputFileProblem(InputFileProblem problem, int error, std::size_t bound) {
    switch (problem) {
        case InputFileProblem::None:
            return "";
        case InputFileProblem::Missing:
            return std::strerror(ENOENT);
        case InputFileProblem::NotRegular:
            return "not a regular file";
        case InputFileProblem::TooLarge:
            return "larger than " + std::to_string(bound) + " bytes";
        case InputFileProblem::Unreadable:
            break;
    }
    return error != 0 ? std::strerror(error) : "cannot be read";
}

InputFile InputFile::open(const std::string& path, std::size_t maxBytes) {
    InputFile result;
    result.maxBytes_ = maxBytes;
    // Every failure returns through this lambda, so the problem, errno and maxBytes_ travel
    // together in an object with no stream.
    const auto fail = [&result](InputFileProblem problem, int error) {
        result.problem_ = problem;
        result.error_ = error;
        return std::move(result);
    };
    // Looked at before opening: opening some devices has effects of its own.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return fail(errno == ENOENT ? InputFileProblem::Missing : InputFileProblem::Unreadable,
                    errno);
    if (!S_ISREG(before.st_mode)) return fail(InputFileProblem::NotRegular, 0);
    // Non-blocking, and looked at again through the descriptor, in case the
    // name was pointed elsewhere in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? InputFileProblem::Missing : InputFileProblem::Unreadable,
                    errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(InputFileProblem::Unreadable, error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return fail(InputFileProblem::NotRegular, 0);
    }
    // st_size comes from the opened descriptor, so the bound applies to the file actually opened:
    // with maxBytes 1048576, a file of 1048577 bytes is refused here.
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes) {
        ::close(fd);
        return fail(InputFileProblem::TooLarge, 0);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking mode was restored just above so that stdio reads behave normally. Once fdopen
    // succeeds, the stream owns fd and closing it closes the descriptor, so only the failure path
    // closes fd itself.
    std::FILE* stream = ::fdopen(fd, "r");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail(InputFileProblem::Unreadable, error);
    }
    result.file_.reset(stream);
    return result;
}

std::optional<std::string> readInputFile(const std::string& path, std::size_t bound,
                                         InputFileProblem& problem, int& error) {
    InputFile file = InputFile::open(path, bound);
    problem = file.problem();
    error = file.error();
    if (!file) return std::nullopt;
    std::string content;
    char buffer[4096];
    // With bound 10, a 10-byte file ends on an empty fread and is returned, while an 11-byte file
    // leaves content at 11 and is refused below. Content can pass the bound by up to one buffer
    // before the loop stops.
    std::size_t n;
    // One byte past the bound tells a file of exactly `bound` bytes from a longer one.
    while (content.size() <= bound && (n = std::fread(buffer, 1, sizeof buffer, file.stream())) > 0)
        content.append(buffer, n);
    if (std::ferror(file.stream())) {
        problem = InputFileProblem::Unreadable;
        error = errno;
        return std::nullopt;
    }
    if (content.size() > bound) {
        problem = InputFileProblem::TooLarge;
        return std::nullopt;
    }
    return content;
}

}  // namespace qrx
