// Settings that compute without an error but do not do what they seem to:
// two channels driving one serial output pin (their samples interleave on
// it) and an AGC whose minimum gain is above its maximum.
#pragma once

#include <array>
#include <string>

#include "config/channel_config.h"
#include "ui/console.h"

namespace qrx {

// "WARNING:" lines, one per finding; empty when there is nothing to say.
std::string configurationWarnings(const std::array<ChannelConfig, kChannelCount>& channels);

// The report's section of the warnings; empty when there are none.
std::string configurationWarningsSection(const std::string& warnings);

// Appends the warnings to "<baseName>.sta" under their own heading and shows
// them in a box. Returns 0 (also when there are none), or 1 when the report
// could not be written (reported on the console).
int writeConfigurationWarnings(Console& console,
                               const std::array<ChannelConfig, kChannelCount>& channels,
                               const std::string& baseName);

}  // namespace qrx
