// Main menu commands Compute Register Value Files and Program Eval Board,
// with the check between them: register value files that no longer match
// the configuration are not programmed without asking.
#pragma once

#include "app/main_loop.h"
#include "app/program_state.h"
#include "ui/console.h"

namespace qrx {

// Computes the current set's register value files (relative coefficient and
// program file names are the start-up directory's) and remembers the
// configuration they were computed from. Sets stateCode to 100.
void computeForCurrentSet(ProgramState& state, Console& console);

// True when the set's register value files exist but were not computed from
// the configuration now set up: computed in this session from another one,
// older than the set's files, or (computed earlier) from a stored set that
// differs from the one in memory.
bool registerFilesStale(const ProgramState& state);

// Program Eval Board. Stale register value files are named and the operator
// chooses: Enter computes them first, N programs them as they are, Esc goes
// back to the main menu. Sets stateCode to 100.
void programEvalBoard(ProgramState& state, Console& console, MainLoopDevices& devices);

}  // namespace qrx
