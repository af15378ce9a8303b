// The fuzz input as a file on disk, for readers that take a path. The file
// lives in the process's own directory under /dev/shm (or the temporary
// directory), so two fuzzers never share it. It is created once per name and
// kept open: each input only rewrites its contents, so the run pays for the
// reader's own open and reads, not for creating and removing a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace qrx::fuzz {

// Removed at exit. The path is never destroyed: a static object would be
// destroyed before the exit handler registered while constructing it runs.
inline const std::filesystem::path& inputDirectory() {
    static const std::filesystem::path* const dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto* d = new std::filesystem::path(base / ("qrx-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] { std::filesystem::remove_all(inputDirectory()); });
        return d;
    }();
    return *dir;
}

// Makes `name` in the input directory hold exactly the bytes; returns its path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
    struct Input {
        int fd;
        std::string path;
    };
    static std::map<std::string, Input> inputs;
    auto it = inputs.find(name);
    if (it == inputs.end()) {
        const std::string path = (inputDirectory() / name).string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
        it = inputs.emplace(name, Input{fd, path}).first;
    }
    const int fd = it->second.fd;
    if (::ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return it->second.path;
}

}  // namespace qrx::fuzz
