#include "app/program_eval_board.h"

#include <filesystem>
#include <system_error>

#include "board/program_board.h"
#include "board/register_files_age.h"
#include "config/config_set.h"
#include "regcalc/register_files.h"

namespace qrx {

namespace {

constexpr std::int16_t kMainMenuCode = 100;

enum class StaleChoice { ComputeFirst, ProgramAsTheyAre, Back };

StaleChoice askAboutStaleFiles(Console& console, const std::string& configName) {
    constexpr int kEnter = 13;
    constexpr int kEscape = 27;
    for (;;) {
        console.clearScreen();
        console.printAt(5, 8, "The register value files of %s", configName.c_str());
        console.printAt(5, 9, "were not computed from the configuration now set up.");
        console.printAt(5, 11, "Compute them before programming the board?");
        console.printAt(5, 13, "Enter = compute first,  N = program them as they are,  Esc = back");
        console.moveCursor(5, 15);
        const int key = console.readKey();
        if (key == kEnter) return StaleChoice::ComputeFirst;
        if (key == 'n' || key == 'N') return StaleChoice::ProgramAsTheyAre;
        if (key == kEscape) return StaleChoice::Back;
        if (key == 0 || key == 224) console.readKey();  // the rest of an extended key
    }
}

}  // namespace

void computeForCurrentSet(ProgramState& state, Console& console) {
    std::error_code ec;
    std::filesystem::current_path(state.workingDir, ec);
    state.stateCode = kMainMenuCode;
    if (computeRegisterFileSet(console, state.configName, state.common, state.channels) == 0)
        state.statusRow = "Computed " + state.configName + ".r0 to .r3, .rtp and .sta";
    state.computedConfiguration = configurationSetText(state.channels, state.common);
    state.computedFor = state.configName;
}

bool registerFilesStale(const ProgramState& state) {
    const std::string& base = state.configName;
    if (!registerFilesExist(base)) return false;
    const std::string now = configurationSetText(state.channels, state.common);
    if (state.computedFor == base) return now != state.computedConfiguration;
    if (registerFilesOlderThanSet(base)) return true;
    // Computed in an earlier session, from the set as then stored at best.
    auto stored = storedConfigurationSetText(base);
    return stored && *stored != now;
}

void programEvalBoard(ProgramState& state, Console& console, MainLoopDevices& devices) {
    state.stateCode = kMainMenuCode;
    state.common.boardSelect = 0;
    if (!devices.board) return;
    if (registerFilesStale(state)) {
        switch (askAboutStaleFiles(console, state.configName)) {
            case StaleChoice::ComputeFirst:
                computeForCurrentSet(state, console);
                break;
            case StaleChoice::ProgramAsTheyAre:
                break;
            case StaleChoice::Back:
                return;
        }
    }
    programBoard(console, *devices.board, state.common.boardPort, state.common.boardSelect,
                 state.configName, state.registerImage, state.common);
    state.stateCode = kMainMenuCode;
}

}  // namespace qrx
