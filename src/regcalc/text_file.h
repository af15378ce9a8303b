// Whole-file writes that never leave a half-written file behind, and the
// line reader the system's text formats are parsed with.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/input_file.h"

namespace qrx {

// Writes content to a temporary file beside path, then renames it over path.
// False when the file could not be written; path is then untouched.
bool writeFileAtomically(const std::string& path, std::string_view content);

// Appends content to path (created when missing) the same way.
bool appendFileAtomically(const std::string& path, std::string_view content);

// Reads a text file in pieces of at most 79 characters: a longer line comes
// as several pieces, each of which counts as a line. CR LF ends a line like
// LF (files written on the desktop platform), so the CR takes no room in a
// piece. A name that does not exist as given is looked up without regard to
// case. Only a regular file of at most maxBytes bytes is opened
// (base/input_file.h).
class LinePieceReader {
  public:
    LinePieceReader(const std::string& path, std::size_t maxBytes);

    bool isOpen() const { return static_cast<bool>(file_); }
    // Why a file that is there did not open ("not a regular file", "larger
    // than N bytes", ...); empty when there is no such file.
    std::string openProblem() const {
        return file_.problem() == InputFileProblem::Missing ? std::string()
                                                            : file_.describeProblem();
    }
    // Next piece, line end included when it fits; false at end of file.
    bool next(std::string& piece);
    // Next whole line however long (the file's bound limits it), line end
    // included; false at end of file. For formats whose lines are lines
    // whatever their length.
    bool nextLine(std::string& line);

  private:
    bool readUpTo(std::string& piece, std::size_t length);

    InputFile file_;
};

}  // namespace qrx
