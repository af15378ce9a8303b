// A fresh directory per test, removed afterwards, with small file helpers.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qrx::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qrx-config-XXXXXX").string();
        // mkdtemp replaces the six X's with unique characters in the buffer itself and creates the
        // directory, so the pattern must be a writable string; path_ then holds the created
        // directory's path.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so that only one object ever removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name = "") const {
        return name.empty() ? path_ : path_ + "/" + name;
    }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const { return readFile(path(name)); }

    // A file that cannot be opened yields no characters and reads as an empty string.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string path_;
};

inline std::string dataFile(const std::string& name) {
    return TempDir::readFile(std::string(QRX_TEST_DATA_DIR) + "/config/" + name);
}

}  // namespace qrx::testing
