/*
 * Runs the program as a state machine over a 16-bit state code: 100 shows the main menu, 100 plus
 * a selection runs that command, and 1000 * (channel + 3) + item runs one channel's item menu.
 * startMainLoop loads the named set and its limits into ProgramState. mainLoop then calls
 * runMainLoopPass until a confirmed Exit sets exitFlag. Each pass redraws the titles, clears the
 * board error latch and lets dispatch run the command for stateCode; each command sets the next
 * code, mostly back to 100. The status row carries one note to the next main menu, which clears it
 * once drawn.
 */
#include "app/main_loop.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/config_set_commands.h"
#include "app/main_menu.h"
#include "app/program_eval_board.h"
#include "app/set_in_use.h"
#include "board/board_access.h"
#include "board/board_commands.h"
#include "board/program_board.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_set.h"
#include "config/config_set_paths.h"
#include "diag/test_menu.h"
#include "measure/data_capture.h"
#include "measure/run_display.h"
#include "menus/agc_menu.h"
#include "menus/board_menu.h"
#include "menus/channel_menu.h"
#include "menus/data_path_menu.h"
#include "menus/level_detector_menu.h"
#include "menus/output_menu.h"
#include "menus/sync_menu.h"
#include "regcalc/register_files.h"
#include "ui/titles.h"

namespace qrx {

namespace {

// State code of the main menu; a selection n from it becomes 100 + n, so Exit (20) becomes 120.
constexpr std::int16_t kMainMenuCode = 100;
constexpr std::int16_t kExitSelection = 20;

// Channel (0 to 3) and item (1 to 4) of a channel item code, or -1.
int itemChannel(std::int16_t code) {
    // For code 4003, 4003 / 1000 - 3 gives channel 1 and 4003 % 1000 gives item 3; a code under
    // 3000 such as 101 gives a negative channel and falls through to the switch.
    int channel = code / 1000 - 3;
    int item = code % 1000;
    return channel >= 0 && channel < kChannelCount && item >= 1 && item <= 4 ? channel : -1;
}

void runChannelItem(ProgramState& state, Console& console, int channel, int item) {
    // The item menus edit this channel's record in place, given the limits that all channels
    // share.
    ChannelConfig& record = state.channels[static_cast<std::size_t>(channel)];
    switch (item) {
        case 1:
            dataPathMenu(console, record, state.channelLower, state.channelUpper, channel,
                         state.common, state.workingDir);
            break;
        case 2:
            agcMenu(console, record, state.channelLower, state.channelUpper, channel);
            break;
        case 3:
            outputMenu(console, record, state.channelLower, state.channelUpper, channel);
            break;
        case 4:
            syncMenu(console, record, state.channelLower, state.channelUpper, channel);
            break;
    }
    // Goes back to that channel's menu code (103 to 106 for channels 0 to 3), so the channel menu
    // shows again rather than the main menu.
    state.stateCode = static_cast<std::int16_t>(kMainMenuCode + channel + 3);
}

void showMenu(ProgramState& state, Console& console, const MainLoopDevices& devices) {
    // The status row is drawn on this showing only and cleared right after, so one note appears on
    // one main menu.
    std::int16_t selection = showMainMenu(console, state.stateCode, state.statusRow);
    state.statusRow.clear();
    state.stateCode = static_cast<std::int16_t>(kMainMenuCode + selection);
    // Only Exit needs more than the new code; every other selection is dispatched on the next
    // pass.
    if (selection != kExitSelection) return;
    // When confirmation is on and edits are unsaved, a refused confirmation drops back to the main
    // menu code and leaves exitFlag false, so the loop goes on.
    if (devices.confirmUnsavedExit && hasUnsavedChanges(state) &&
        !confirmExitWithUnsavedChanges(state, console)) {
        state.stateCode = kMainMenuCode;
        return;
    }
    state.exitFlag = true;
}

void dispatch(ProgramState& state, Console& console, MainLoopDevices& devices) {
    const std::int16_t code = state.stateCode;
    const std::string baseName = baseNameOf(state.configName);

    // Channel item codes are checked before the switch because they lie outside its cases; an item
    // outside 1 to 4, such as 3005, falls to the default and shows the main menu.
    if (int channel = itemChannel(code); channel >= 0) {
        runChannelItem(state, console, channel, code % 1000);
        return;
    }
    switch (code) {
        case 101: {
            BoardMenuHooks hooks;
            // Changes of port, device or name in the board menu redraw the titles at once, and its
            // USB reset clears the board's USB state when a board is present.
            hooks.updateTitles = [&](std::int16_t port, std::int16_t device,
                                     const std::string& name) {
                updateTitles(console, devices.plot, port, device, name, devices.simulatedBoard);
            };
            hooks.markUsbNotOpen = [&] {
                if (devices.board) devices.board->clearUsbState();
            };
            boardMenu(console, state.common, state.commonLower, state.commonUpper, baseName, hooks);
            state.stateCode = kMainMenuCode;
            return;
        }
        case 102:
            levelDetectorMenu(console, state.common, state.commonLower, state.commonUpper,
                              baseName);
            state.stateCode = kMainMenuCode;
            return;
        case 103:
        case 104:
        case 105:
        case 106: {
            const int channel = code - 103;
            const std::int16_t s = channelMenu(console, channel);
            // The channel menu returns 0 to go back; any other choice becomes that channel's item
            // code, e.g. channel 2 with choice 3 gives 5003.
            state.stateCode = s == 0 ? kMainMenuCode : channelItemCode(channel, s);
            return;
        }
        case 107:
            copyChannelConfig(state, console);
            return;
        case 108:
            loadConfigurationSet(state, console);
            return;
        case 109:
            saveConfigurationSet(state, console);
            return;
        case 110:
            computeForCurrentSet(state, console);
            return;
        case 111:
            state.common.boardSelect = 0;
            if (devices.board) {
                // The context binds the console, the board, an output-rate callback that reads the
                // current common and channel settings, the set name and the channel records; its
                // lastResult becomes the status row.
                CaptureContext context{console,
                                       *devices.board,
                                       {},
                                       [&state, &console] {
                                           return channelOutputRate(console, 3, state.common,
                                                                    state.channels);
                                       },
                                       state.configName,
                                       &state.channels};
                dataCaptureMenu(context, state.common.boardPort, 0, state.common, state.commonLower,
                                state.commonUpper, state.sweepSettings);
                state.statusRow = context.lastResult;
            }
            state.stateCode = kMainMenuCode;
            return;
        case 112:
            programEvalBoard(state, console, devices);
            return;
        case 114:
            state.common.boardSelect = 0;
            // A zero return means success; only then does the status row name the batch file,
            // built from the extensionless set name.
            if (writeBatchFileFromFiles(console, devices.clock, state.common.boardPort,
                                        state.common.boardSelect, state.configName,
                                        state.registerImage) == 0)
                state.statusRow = "Wrote " + state.configName + ".bat";
            state.stateCode = kMainMenuCode;
            return;
        case 116:
            if (devices.board)
                selectDaSource(console, *devices.board, state.common.boardPort,
                               state.common.boardSelect);
            state.stateCode = kMainMenuCode;
            return;
        case 117:
            if (devices.board)
                initializeBoard(*devices.board, state.common.boardPort, state.workingDir,
                                state.common.inputClockSource);
            state.stateCode = kMainMenuCode;
            return;
        case 113:
            state.stateCode = kMainMenuCode;
            // The main menu code is set first, so a missing board or plot window returns there;
            // otherwise runAndDisplay chooses the next state code.
            if (devices.board && devices.plot) {
                RunDisplayConfig config{state.common, state.channels, state.registerImage,
                                        state.configName};
                RunDisplayDevices run{console, *devices.board, *devices.plot, {}};
                state.stateCode =
                    static_cast<std::int16_t>(runAndDisplay(state.runDisplay, config, run));
            }
            return;
        case 115:
            state.common.boardSelect = 0;
            if (devices.board)
                runTestMenu(console, *devices.board, state.common.boardPort,
                            state.common.boardSelect, state.common);
            state.stateCode = kMainMenuCode;
            return;
        // Commands 110 to 117 (registers, board, measurement, test menu) add
        // their case here; a code without one shows the main menu.
        default:
            // Every code without a case, 100 included, draws the main menu.
            showMenu(state, console, devices);
            return;
    }
}

}  // namespace

void startMainLoop(ProgramState& state, Console& console, MainLoopDevices& devices,
                   const std::string& configName, const std::string& workingDir) {
    state.runDisplay = RunDisplayState{};
    state.workingDir = workingDir;
    if (devices.board) devices.board->clearUsbState();
    console.setTextAttribute(0x1F);
    console.clearScreen();
    state.common.boardSelect = 0;

    // The extension is dropped once, so loading, the existence test and configName all use the
    // same base path.
    const std::string path = withoutExtension(configName);
    // A name none of whose files exists starts a new set: five "could not
    // open" waits would tell nothing more and would eat a script's lines.
    // A set with only some files missing still says which.
    const bool newSet = !path.empty() && !anyConfigurationFileExists(path);
    // For a new set the loaders get an empty name instead of the path, so none of its missing
    // files is opened.
    const std::string loadFrom = newSet ? std::string() : path;
    for (int channel = 0; channel < kChannelCount; ++channel)
        loadChannelFile(console, state.channels[static_cast<std::size_t>(channel)], loadFrom,
                        channel);
    loadCommonFile(console, state.common, loadFrom);

    fillChannelLowerLimits(state.channelLower);
    fillChannelUpperLimits(state.channelUpper);
    // Zeroed again because loadCommonFile has just filled state.common, overwriting the earlier
    // reset.
    state.common.boardSelect = 0;
    fillCommonLowerLimits(state.commonLower);
    fillCommonUpperLimits(state.commonUpper);

    // Kept without extension, so every use names the set's files alike.
    state.configName = path.empty() ? "default" : path;
    // Records the freshly loaded set as saved before any command runs.
    markConfigurationSaved(state);
    state.statusRow.clear();
    if (newSet)
        state.statusRow =
            "New set with the defaults (none of its files exists): " + baseNameOf(path);
    // A non-empty answer replaces the new-set note with a warning that Save and Compute will ask
    // first.
    if (const std::string inUse = holdCurrentSet(state); !inUse.empty())
        state.statusRow = inUse + ": Save and Compute ask first";
    state.exitFlag = false;
    // The first pass starts at the main menu with exitFlag cleared, also when the state is reused.
    state.stateCode = kMainMenuCode;
}

void runMainLoopPass(ProgramState& state, Console& console, MainLoopDevices& devices) {
    updateTitles(console, devices.plot, state.common.boardPort, state.common.targetDevice,
                 baseNameOf(state.configName), devices.simulatedBoard);
    // Cleared before each command, so every command starts with the latch clear.
    if (devices.board) devices.board->clearBoardErrorLatch();
    dispatch(state, console, devices);
}

int mainLoop(Console& console, MainLoopDevices& devices, const std::string& configName,
             const std::string& startUpNote) {
    std::error_code ec;
    // The error-code overload returns an empty path instead of throwing, so workingDir is empty
    // when the lookup fails.
    const std::string workingDir = std::filesystem::current_path(ec).string();
    auto state = std::make_unique<ProgramState>();
    startMainLoop(*state, console, devices, configName, workingDir);
    // One note per showing of the status row: the start-up note waits for
    // the next main menu when the set's own note comes first.
    std::string laterNote = startUpNote;
    // The start-up note takes the first menu only when startMainLoop left the status row empty;
    // otherwise it waits in laterNote.
    if (state->statusRow.empty()) state->statusRow = std::exchange(laterNote, {});
    while (!state->exitFlag) {
        runMainLoopPass(*state, console, devices);
        // A plot note after a command replaces any note still waiting, the start-up note included.
        if (devices.plot)
            if (std::string note = devices.plot->takeShownNote(); !note.empty())
                laterNote = std::move(note);
        // A waiting note goes up only when the next pass shows the main menu and no command wrote
        // the status row; e.g. after Program Eval Board succeeds, its own message shows first and
        // the note waits for a later menu.
        if (!laterNote.empty() && state->statusRow.empty() && state->stateCode == kMainMenuCode)
            state->statusRow = std::exchange(laterNote, {});
    }
    // The screen is cleared only on a normal Exit; an exception leaving the loop skips this.
    console.clearScreen();
    return 0;
}

}  // namespace qrx
