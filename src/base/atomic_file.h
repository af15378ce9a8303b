// Replacing a file so that it is never seen half-written: the text goes to a
// new file in the same directory, which is then renamed over the old one.
#pragma once

#include <string>
#include <string_view>

namespace qrx {

// True when `path` now holds exactly `content`. On false the old file, if
// any, is as it was and no temporary file is left behind.
bool replaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace qrx
