// Main menu commands Compute Register Value Files and Program Eval Board,
// with the check between them: register value files that no longer match
// the configuration are not programmed without asking.
#pragma once

#include "app/main_loop.h"
#include "app/program_state.h"
#include "board/register_files_check.h"
#include "ui/console.h"

namespace qrx {

// Computes the current set's register value files (relative coefficient and
// program file names beside the set first, then in the start-up directory).
// False when nothing was written. Sets stateCode to 100.
bool computeForCurrentSet(ProgramState& state, Console& console);

// The current set's register value files against the configuration set up
// in the menus, by content.
RegisterFilesState currentRegisterFiles(const ProgramState& state);

// Program Eval Board. Register value files that are missing or were not
// computed from the configuration now set up are named and the operator
// chooses: Enter computes them first, N programs stale ones as they are, Esc
// goes back to the main menu. Sets stateCode to 100.
void programEvalBoard(ProgramState& state, Console& console, MainLoopDevices& devices);

}  // namespace qrx
