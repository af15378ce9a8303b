// Names of the files of a configuration set, and the lookup that lets sets
// written on the desktop platform (backslashes, upper-cased names) load here.
#pragma once

#include <string>
#include <string_view>

namespace qrx {

// The path without the extension of its last component ("a/rx1.top" ->
// "a/rx1"); a dot in a directory name is not an extension.
std::string withoutExtension(std::string_view path);
// The extension replaced (or added): ("a/rx1", ".top") -> "a/rx1.top".
std::string withExtension(std::string_view path, std::string_view extension);
// The file-name part without directory and extension ("a/rx1.top" -> "rx1").
std::string baseNameOf(std::string_view path);

// "<base>.<channel>" and "<base>.top".
std::string channelFileName(std::string_view base, int channel);
std::string commonFileName(std::string_view base);
// The lock file a copy of the program holds while the set is open in it:
// ".<name>.lock" beside the set's files ("a/rx1" -> "a/.rx1.lock").
std::string setLockFileName(std::string_view base);

// Backslash separators of the desktop platform become '/'.
std::string withSlashes(std::string_view path);

// The path of an existing file for a stored name: the name itself when it
// exists, else the first entry found by comparing each component without
// regard to ASCII case; the name unchanged when nothing matches.
std::string findFileIgnoringCase(std::string_view path);

}  // namespace qrx
