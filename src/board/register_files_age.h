// Whether a set's register value files (<base>.r0 to .r3, <base>.rtp) were
// written after the set's own files: files older than the set were computed
// from an earlier configuration, and programming them gives the board
// something else than the set says.
#pragma once

#include <string>

namespace qrx {

// True when all five register value files exist and one of the set's files
// (<base>.top, <base>.0 to .3, any letter case) was written after the oldest
// of them. Missing files are not "older": programming reports them itself.
bool registerFilesOlderThanSet(const std::string& base);

// True when all five register value files exist.
bool registerFilesExist(const std::string& base);

}  // namespace qrx
