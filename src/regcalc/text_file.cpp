#include "regcalc/text_file.h"

#include <cerrno>
#include <cstdio>

namespace qrx {

namespace {

// Opens a fresh temporary file in the directory of path; the exclusive mode
// keeps two writers (or a stale leftover) from sharing one.
std::FILE* openTemporary(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
        std::FILE* file = std::fopen(tempPath.c_str(), "wbx");
        if (file != nullptr) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool readWholeFile(const std::string& path, std::string& content, bool& exists) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        exists = errno != ENOENT;
        return !exists;
    }
    exists = true;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content) {
    std::string tempPath;
    std::FILE* file = openTemporary(path, tempPath);
    if (file == nullptr) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(tempPath.c_str(), path.c_str()) == 0) return true;
    std::remove(tempPath.c_str());
    return false;
}

bool appendFileAtomically(const std::string& path, std::string_view content) {
    std::string whole;
    bool exists = false;
    if (!readWholeFile(path, whole, exists)) return false;
    whole.append(content);
    return writeFileAtomically(path, whole);
}

LinePieceReader::LinePieceReader(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {}

LinePieceReader::~LinePieceReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool LinePieceReader::next(std::string& piece) {
    if (file_ == nullptr) return false;
    char buffer[80];
    if (std::fgets(buffer, sizeof buffer, file_) == nullptr) return false;
    piece.assign(buffer);
    return true;
}

}  // namespace qrx
