// One set open in two copies of the program: each copy holds the set's lock
// file while the set is its current one, so that a second copy is told which
// process has it open, and asked before its Save or Compute replaces what
// the other copy wrote. The system releases the lock when a copy ends or
// crashes.
#pragma once

#include <ostream>
#include <string>

#include "app/program_state.h"
#include "ui/console.h"

namespace qrx {

// "SET is open in another copy (process N)" for what
// FileLock::take returned; empty for 0 (nobody else).
std::string setInUseText(const std::string& base, long holder);

// Holds the lock of the current set (giving up the one held before) when
// any of its files exists. Empty when no other copy has it open; otherwise
// the line that says which one does.
std::string holdCurrentSet(ProgramState& state);

// Before Save or Compute (`action`) replaces the files of `base`: true when
// no other copy holds the set (this copy then holds it), or when the
// operator answers y to replacing what that copy may have written.
bool mayReplaceSetFiles(ProgramState& state, Console& console, const std::string& base,
                        const char* action);

// The compute subcommand: refused with status 1 while another copy holds the
// set, unless `force`; holds the set itself while it computes.
int computeUnlessHeld(const std::string& set, bool force, std::ostream& messages);

}  // namespace qrx
