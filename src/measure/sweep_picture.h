// sweep.png: the measured levels of a frequency sweep with the predicted
// response of channel 3 (the channel the sweep measures) overlaid.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "config/sweep_settings.h"

namespace qrx {

// Reads the sweep file and draws the picture. Without the channel records
// only the measurement is drawn; the names they hold are looked for beside
// the set `setBase` first (empty: the start-up folder only). A sweep stopped before its stop frequency
// says so in the title, with the last frequency it measured. False with a
// reason when the picture could not be made.
bool writeSweepPicture(const std::filesystem::path& sweepFile, const std::filesystem::path& picture,
                       const CommonConfig& common, const std::string& setBase,
                       const std::array<ChannelConfig, kChannelCount>* channels,
                       const SweepSettings& settings, std::optional<double> stoppedAfter,
                       std::string& error);

// The level a sweep with these settings reads at its frequency f for a
// channel whose chain reads `reading` (dB for a full-scale input): the input
// word's level added.
double sweepLevelOfWord(double reading, std::uint16_t upInputWord);

}  // namespace qrx
