/*
 * Main menu commands on the configuration set held in ProgramState: copying one channel's settings
 * to another, and loading and saving a set's files through the console's file chooser. Unsaved
 * changes are found by comparing configurationSetText of the current channels and common settings
 * with the text kept in savedConfiguration. Loading and a fully successful save refresh that
 * snapshot through markConfigurationSaved. The exit prompt calls saveConfigurationSet, so leaving
 * with Enter depends on every file being written.
 */
#include "app/config_set_commands.h"

#include <optional>

#include "app/set_in_use.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_set.h"
#include "config/config_set_paths.h"
#include "ui/prompts.h"

namespace qrx {

namespace {

// A channel number 0 to 3 read at (38, row), or nothing.
std::optional<int> readChannelNumber(Console& console, int row) {
    console.moveCursor(38, row);
    auto channel = scanSelection(console.readLine(10));
    // Text that is not a number, or a number outside 0 to kChannelCount-1, gives nothing; typing 4
    // abandons the copy with no channel changed.
    if (!channel || *channel < 0 || *channel >= kChannelCount) return std::nullopt;
    return *channel;
}

}  // namespace

void copyChannelConfig(ProgramState& state, Console& console) {
    state.stateCode = 100;
    console.clearScreen();
    console.printAt(15, 6, "Channel A = 0");
    console.printAt(15, 7, "Channel B = 1");
    console.printAt(15, 8, "Channel C = 2");
    console.printAt(15, 9, "Channel D = 3");
    console.printAt(15, 12, "Copy From Channel:  ");
    auto from = readChannelNumber(console, 12);
    if (!from) return;
    console.printAt(15, 14, "Copy To Channel:  ");
    auto to = readChannelNumber(console, 14);
    if (!to) return;
    // The snapshot is not refreshed, so a copy that changes anything makes hasUnsavedChanges true;
    // copying a channel onto itself changes nothing.
    state.channels[static_cast<std::size_t>(*to)] = state.channels[static_cast<std::size_t>(*from)];
}

void loadConfigurationSet(ProgramState& state, Console& console) {
    state.stateCode = 100;
    std::string start = state.configName;
    // The bare name "default" is placed in the working directory so the chooser opens there:
    // workingDir "/data" becomes "/data/default", offered as "/data/default.top".
    if (start == "default") {
        start = state.workingDir;
        if (start.empty() || start.back() != '/') start += '/';
        start += "default";
    }
    std::string chosen = withExtension(start, ".top");
    if (!console.chooseFile(chosen, FileKind::ConfigurationFiles, false) || chosen.empty()) return;
    const std::string base = withoutExtension(chosen);
    // A file of another kind (a coefficient file, say) names no set; loading
    // it would replace every setting by the defaults.
    if (!anyConfigurationFileExists(base)) {
        console.messageBox("Not a Configuration Set",
                           "None of the files " + base +
                               ".top, .0, .1, .2, .3 exists.\n"
                               "The current configuration is kept.",
                           MessageIcon::Warning);
        return;
    }
    // configName changes only once the check above has passed; a refused file leaves name and
    // settings as they were.
    state.configName = base;
    loadConfigurationFiles(console, state.configName, state.channels, state.common);
    markConfigurationSaved(state);
    state.statusRow = "Loaded " + state.configName + ".top and .0 to .3";
    // Any non-empty text from holdCurrentSet is added to the status row after the load message.
    if (const std::string inUse = holdCurrentSet(state); !inUse.empty())
        state.statusRow += "; " + inUse;
}

bool saveConfigurationSet(ProgramState& state, Console& console) {
    state.stateCode = 100;
    std::string chosen = withExtension(state.configName, ".top");
    if (!console.chooseFile(chosen, FileKind::ConfigurationFiles, true) || chosen.empty())
        return false;
    // On refusal, configName keeps its old value and nothing is written.
    if (!mayReplaceSetFiles(state, console, withoutExtension(chosen), "Save")) {
        state.statusRow = "Not saved: the files of " + withoutExtension(chosen) + " are as they were";
        return false;
    }
    state.configName = withoutExtension(chosen);
    // Each save result is ORed in, so any non-zero result fails the whole save. The status row and
    // snapshot then stay unchanged, while configName already holds the new name.
    int failed = 0;
    for (int channel = 0; channel < kChannelCount; ++channel)
        failed |= saveChannelFile(console, state.channels[static_cast<std::size_t>(channel)],
                                  state.configName, channel);
    // This changes the in-memory common settings too, but the snapshot is taken afterwards, so the
    // reset does not count as an unsaved change.
    state.common.boardSelect = 0;
    failed |= saveCommonFile(console, state.common, state.configName);
    if (failed != 0) return false;
    state.statusRow = "Saved " + state.configName + ".top and .0 to .3";
    markConfigurationSaved(state);
    return true;
}

bool hasUnsavedChanges(const ProgramState& state) {
    return configurationSetText(state.channels, state.common) != state.savedConfiguration;
}

void markConfigurationSaved(ProgramState& state) {
    state.savedConfiguration = configurationSetText(state.channels, state.common);
}

bool confirmExitWithUnsavedChanges(ProgramState& state, Console& console) {
    constexpr int kEnter = 13;
    constexpr int kEscape = 27;
    for (;;) {
        console.clearScreen();
        console.printAt(10, 10, "The configuration has changed since it was last loaded or saved.");
        console.printAt(10, 12, "Save it before leaving?");
        console.printAt(10, 14, "Enter = save,  N = leave without saving,  Esc = stay");
        console.moveCursor(10, 16);
        const int key = console.readKey();
        if (key == 'n' || key == 'N') return true;
        if (key == kEscape) return false;
        if (key == kEnter) return saveConfigurationSet(state, console);
        // Extended keys arrive as 0 or 224 followed by a second code; reading that code here stops
        // it from being taken as N, Enter or Esc. Any other key redraws the prompt.
        if (key == 0 || key == 224) console.readKey();  // the rest of an extended key
    }
}

}  // namespace qrx
