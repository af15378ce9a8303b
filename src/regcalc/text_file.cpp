#include "regcalc/text_file.h"

#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

// A missing file reads as empty; any other failure is an error.
bool readWholeFile(const std::string& path, std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errno == ENOENT;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content) {
    return replaceFileAtomically(path, content);
}

bool appendFileAtomically(const std::string& path, std::string_view content) {
    std::string whole;
    if (!readWholeFile(path, whole)) return false;
    whole.append(content);
    return writeFileAtomically(path, whole);
}

// Names stored on the desktop platform may differ from the file in case.
LinePieceReader::LinePieceReader(const std::string& path)
    : file_(std::fopen(findFileIgnoringCase(path).c_str(), "r")) {}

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
