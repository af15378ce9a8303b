// One channel's signal path on one screen: input, carrier NCO and CIC on the
// left (items 1 to 12), the filtering on the right (items 13 to 28).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "ui/console.h"

namespace qrx {

// startupDir is the directory the program started in (absolute); chosen
// coefficient and filter program paths under it are stored relative to it.
void dataPathMenu(Console& console, ChannelConfig& channel, const ChannelLimits& lower,
                  const ChannelLimits& upper, int channelNumber, const CommonConfig& common,
                  const std::string& startupDir);

namespace datapath {

// Largest exponent range code the input number format allows on the model.
int maxExponentRange(int floatFormat, bool qrv7431);

// Item screens; the cursor is at (5, 5) on a cleared screen (27 excepted).
void runInputItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                  const ChannelLimits& hi, bool qrv7431, int item);
void runFilteringItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                      const ChannelLimits& hi, const std::string& startupDir, int item);
// The offset frequency input width screen, shared by the carrier NCO and
// the resampler's timing NCO.
void runOffsetInputItem(Console& console, std::int16_t& field, std::int16_t lo, std::int16_t hi);

// A chosen path as it is stored: made absolute against startupDir, put in
// normal form, and made relative to startupDir when it lies under it.
std::string storedPath(std::string_view chosen, const std::string& startupDir);
// The file-name part of a stored path (no directory), either separator.
std::string_view fileNamePart(std::string_view path);

}  // namespace datapath

}  // namespace qrx
