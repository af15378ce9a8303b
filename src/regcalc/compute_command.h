// `qrx-eval compute SET`: computes the register value files of a saved
// configuration set without the menus.
#pragma once

#include <ostream>
#include <string>

namespace qrx {

// Loads SET (a path without extension; a trailing ".top" is accepted),
// computes its register value files and report beside it, and returns the
// exit status: 0, or 1 when any file could not be read or written. Messages
// go to `messages` (stderr by default); nothing waits for a key.
int runComputeCommand(const std::string& set, std::ostream& messages);
int runComputeCommand(const std::string& set);

}  // namespace qrx
