#include "app/config_set_commands.h"

#include <optional>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_set.h"
#include "config/config_set_paths.h"
#include "config/text_fields.h"

namespace qrx {

namespace {

// A channel number 0 to 3 read at (38, row), or nothing.
std::optional<int> readChannelNumber(Console& console, int row) {
    console.moveCursor(38, row);
    auto n = textfield::Scanner(console.readLine(10)).integer();
    if (!n) return std::nullopt;
    std::int16_t channel = textfield::toI16(*n);
    if (channel < 0 || channel >= kChannelCount) return std::nullopt;
    return channel;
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
    state.channels[static_cast<std::size_t>(*to)] = state.channels[static_cast<std::size_t>(*from)];
}

void loadConfigurationSet(ProgramState& state, Console& console) {
    state.stateCode = 100;
    std::string start = state.configName;
    if (start == "default") {
        start = state.workingDir;
        if (start.empty() || start.back() != '/') start += '/';
        start += "default";
    }
    std::string chosen = withExtension(start, ".top");
    if (!console.chooseFile(chosen, FileKind::ConfigurationFiles, false) || chosen.empty()) return;
    state.configName = withoutExtension(chosen);
    loadConfigurationFiles(console, state.configName, state.channels, state.common);
}

void saveConfigurationSet(ProgramState& state, Console& console) {
    state.stateCode = 100;
    std::string chosen = withExtension(state.configName, ".top");
    if (!console.chooseFile(chosen, FileKind::ConfigurationFiles, true) || chosen.empty()) return;
    state.configName = withoutExtension(chosen);
    int failed = 0;
    for (int channel = 0; channel < kChannelCount; ++channel)
        failed += saveChannelFile(console, state.channels[static_cast<std::size_t>(channel)],
                                  state.configName, channel);
    state.common.boardSelect = 0;
    failed += saveCommonFile(console, state.common, state.configName);
    if (failed == 0) state.statusRow = "Saved " + state.configName + ".top and .0 to .3";
}

}  // namespace qrx
