// The main loop: owns the program state and runs one command at a time
// through the state code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/program_state.h"
#include "base/clock.h"
#include "ui/console.h"

namespace qrx {

class BoardAccess;
class PlotSurface;

// What the commands reach besides the console and the program state.
struct MainLoopDevices {
    Clock& clock;
    BoardAccess* board = nullptr;  // null only where no board command runs (tests)
    PlotSurface* plot = nullptr;   // null when there is no plot window
    bool simulatedBoard = false;   // the titles say so
    // Exit asks before unsaved edits are dropped. Only an operator at a
    // terminal is asked; a script's Exit stays a plain Exit.
    bool confirmUnsavedExit = false;
};

// The start of the main loop: defaults, the set named by `configName` (an
// extension is dropped; empty means none), bounds, "default" as the name
// when none was given. A name none of whose five files exists starts a new
// set with the defaults under that name, without a message box; the status
// row says so. `workingDir` is the start-up directory.
void startMainLoop(ProgramState& state, Console& console, MainLoopDevices& devices,
                   const std::string& configName, const std::string& workingDir);

// One pass: titles, board error latch cleared, the command of stateCode.
void runMainLoopPass(ProgramState& state, Console& console, MainLoopDevices& devices);

// Runs from the start to Exit; clears the screen and returns exit code 0.
// ConsoleInputEnded and ProgramExit pass through to the caller.
// `startUpNote` goes on the first main menu's status row (the next one when
// the new set's note takes the first); a note the plot window gives after a
// command (where its picture goes) on the next free one.
int mainLoop(Console& console, MainLoopDevices& devices, const std::string& configName,
             const std::string& startUpNote = {});

// State codes of the per-channel item menus: 1000 * (channel + 3) + item.
constexpr std::int16_t channelItemCode(int channel, int item) {
    return static_cast<std::int16_t>(1000 * (channel + 3) + item);
}

}  // namespace qrx
