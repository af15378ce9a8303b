#include "regcalc/text_file.h"

#include <cstdio>
#include <utility>

#include "base/atomic_file.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

// A missing file reads as empty; any other failure is an error. The files
// appended to are reports of a few kilobytes: the bound keeps a wrong file
// from being read whole into memory.
bool readWholeFile(const std::string& path, std::string& content) {
    constexpr std::size_t kBound = 16u << 20;
    InputFileProblem problem;
    int error;
    auto whole = readInputFile(path, kBound, problem, error);
    if (!whole) return problem == InputFileProblem::Missing;
    content = std::move(*whole);
    return true;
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
LinePieceReader::LinePieceReader(const std::string& path, std::size_t maxBytes)
    : file_(InputFile::open(findFileIgnoringCase(path), maxBytes)) {}

bool LinePieceReader::next(std::string& piece) {
    constexpr std::size_t kPieceLength = 79;
    return readUpTo(piece, kPieceLength);
}

bool LinePieceReader::nextLine(std::string& line) {
    return readUpTo(line, std::string::npos);
}

bool LinePieceReader::readUpTo(std::string& piece, std::size_t length) {
    piece.clear();
    std::FILE* f = file_.stream();
    if (f == nullptr) return false;
    while (piece.size() < length) {
        int c = std::getc(f);
        if (c == EOF) break;
        if (c == '\r') {
            const int after = std::getc(f);
            if (after == '\n')
                c = '\n';
            else if (after != EOF)
                std::ungetc(after, f);
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

}  // namespace qrx
