// Everything the main loop owns for the life of the process.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/file_lock.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "measure/run_display_state.h"
#include "config/sweep_settings.h"

namespace qrx {

inline constexpr int kRegisterImageSize = 170;

// Index of channel n's register k, and of chip-wide register i, in registerImage.
constexpr int channelRegisterIndex(int channel, int reg) {
    return 32 * channel + reg;
}
constexpr int commonRegisterIndex(int reg) {
    return 128 + reg;
}

struct ProgramState {
    std::int16_t stateCode = 100;
    bool exitFlag = false;
    // Current set: a path without extension naming its five files.
    std::string configName = "default";
    // Start-up directory, as it is; never changed afterwards.
    std::string workingDir;

    // The configuration's text (configurationSetText) when it was last
    // loaded or saved, to tell unsaved edits.
    std::string savedConfiguration;

    CommonConfig common;
    CommonLimits commonLower;
    CommonLimits commonUpper;
    std::array<ChannelConfig, kChannelCount> channels;
    ChannelLimits channelLower;
    ChannelLimits channelUpper;

    // Register values last read back by programming or batch generation.
    // Zero until then, so Run and Display never writes undefined words.
    std::array<std::uint32_t, kRegisterImageSize> registerImage{};

    // Shown once on the main menu's status row, then cleared: what the last
    // command wrote, or a note from the start.
    std::string statusRow;

    // The lock of the current set while this copy holds it (set_in_use.h).
    FileLock setLock;

    RunDisplayState runDisplay;
    // Given start values when the data capture menu first opens.
    std::optional<SweepSettings> sweepSettings;
};

}  // namespace qrx
