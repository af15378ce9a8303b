// Main menu commands on whole configuration sets: copy a channel, load and
// save the five files of a set.
#pragma once

#include "app/program_state.h"
#include "ui/console.h"

namespace qrx {

// Each sets stateCode to 100. A save that wrote all five files says so on
// the status row.
void copyChannelConfig(ProgramState& state, Console& console);
void loadConfigurationSet(ProgramState& state, Console& console);
void saveConfigurationSet(ProgramState& state, Console& console);

}  // namespace qrx
