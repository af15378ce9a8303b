// Main menu commands on whole configuration sets: copy a channel, load and
// save the five files of a set.
#pragma once

#include "app/program_state.h"
#include "ui/console.h"

namespace qrx {

// Each sets stateCode to 100. Loading and saving remember the configuration
// as it then is (state.savedConfiguration); saving returns true when all
// five files were written, and then says so on the status row.
void copyChannelConfig(ProgramState& state, Console& console);
void loadConfigurationSet(ProgramState& state, Console& console);
bool saveConfigurationSet(ProgramState& state, Console& console);

// The configuration differs from the one last loaded or saved.
bool hasUnsavedChanges(const ProgramState& state);
// Remembers the configuration as the one last loaded or saved.
void markConfigurationSaved(ProgramState& state);

// Asked at Exit when there are unsaved changes: Enter saves (through the
// file chooser) and leaves, N leaves without saving, Esc stays. True when
// the program is to end.
bool confirmExitWithUnsavedChanges(ProgramState& state, Console& console);

}  // namespace qrx
