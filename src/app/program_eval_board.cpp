/*
 * Programs the evaluation board from the set's register value files. It first checks whether those
 * files exist and match the current configuration and, if not, asks whether to compute them.
 * computeForCurrentSet also serves the main menu's Compute command and checks mayReplaceSetFiles
 * before writing. Each path works from the start-up folder and ends on the main menu code, with
 * the status row telling what happened.
 */
#include "app/program_eval_board.h"

#include <filesystem>
#include <system_error>

#include "app/set_in_use.h"
#include "board/program_board.h"
#include "regcalc/register_files.h"
#include "ui/titles.h"

namespace qrx {

namespace {

constexpr std::int16_t kMainMenuCode = 100;

enum class FilesChoice { ComputeFirst, ProgramAsTheyAre, Back };

// Register value files that are missing or not from this configuration:
// the operator decides. Missing files cannot be programmed as they are.
FilesChoice askAboutRegisterFiles(Console& console, const std::string& configName,
                                  RegisterFilesState files) {
    constexpr int kEnter = 13;
    constexpr int kEscape = 27;
    const bool missing = files == RegisterFilesState::Missing;
    for (;;) {
        console.clearScreen();
        if (missing) {
            console.printAt(5, 8, "%s has no register value files yet.", configName.c_str());
        } else {
            console.printAt(5, 8, "The register value files of %s", configName.c_str());
            console.printAt(5, 9, "were not computed from the configuration now set up.");
        }
        console.printAt(5, 11, "Compute them before programming the board?");
        console.printAt(5, 13, missing ? "Enter = compute first,  Esc = back"
                                       : "Enter = compute first,  N = program them as they are,  "
                                         "Esc = back");
        console.moveCursor(5, 15);
        const int key = console.readKey();
        if (key == kEnter) return FilesChoice::ComputeFirst;
        // N is accepted only for files that are stale; with none to program, N is ignored like any
        // other key.
        if (!missing && (key == 'n' || key == 'N')) return FilesChoice::ProgramAsTheyAre;
        if (key == kEscape) return FilesChoice::Back;
        // Reading the second code keeps it from being taken as a choice on the next try.
        if (key == 0 || key == 224) console.readKey();  // the rest of an extended key
    }
}

// Relative names (the set, the files it names) are the start-up folder's.
void enterWorkingDir(const ProgramState& state) {
    std::error_code ec;
    // Errors are ignored: when the folder cannot be entered, the current folder stays as it is.
    std::filesystem::current_path(state.workingDir, ec);
}

}  // namespace

bool computeForCurrentSet(ProgramState& state, Console& console) {
    enterWorkingDir(state);
    // Set first, so every return, refused or failed, goes back to the main menu.
    state.stateCode = kMainMenuCode;
    if (!mayReplaceSetFiles(state, console, state.configName, "Compute")) {
        state.statusRow = "Not computed: the files of " + state.configName + " are as they were";
        return false;
    }
    // A nonzero result from computing is reported the same way as a refusal.
    if (computeRegisterFileSet(console, state.configName, state.common, state.channels) != 0) {
        state.statusRow = "Not computed: the files of " + state.configName + " are as they were";
        return false;
    }
    state.statusRow = "Computed " + state.configName + ".r0 to .r3, .rtp and .sta";
    return true;
}

RegisterFilesState currentRegisterFiles(const ProgramState& state) {
    enterWorkingDir(state);
    return registerFilesState(state.configName, state.common, state.channels);
}

void programEvalBoard(ProgramState& state, Console& console, MainLoopDevices& devices) {
    state.stateCode = kMainMenuCode;
    state.common.boardSelect = 0;
    // Without a board nothing is asked or written; the state already points at the main menu.
    if (!devices.board) return;
    if (const RegisterFilesState files = currentRegisterFiles(state);
        files != RegisterFilesState::Current) {
        switch (askAboutRegisterFiles(console, state.configName, files)) {
            case FilesChoice::ComputeFirst:
                // A refused or failed compute stops here, so the board is never programmed from
                // files this command meant to replace.
                if (!computeForCurrentSet(state, console)) return;
                break;
            case FilesChoice::ProgramAsTheyAre:
                break;
            case FilesChoice::Back:
                return;
        }
    }
    // Zero means success, and only then is the status row set; after a failure it keeps what was
    // there, including a message from a compute just done.
    if (programBoardFromFiles(console, *devices.board, state.common.boardPort,
                              state.common.boardSelect, state.configName, state.registerImage,
                              state.common) == 0)
        state.statusRow =
            "Programmed " + state.configName + " over " + portText(state.common.boardPort);
    state.stateCode = kMainMenuCode;
}

}  // namespace qrx
