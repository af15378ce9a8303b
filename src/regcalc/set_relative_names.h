// Where the files a set names (coefficient files, imported programs) are
// read from: a relative name is looked for beside the set first, since a set
// and its filters are kept in one folder, then as given (the start-up
// folder), where sets of old layouts keep them.
#pragma once

#include <array>
#include <string>

#include "config/channel_config.h"

namespace qrx {

// `name` (with `extension` added when looking, e.g. ".imp") beside the set
// `base` when a file is there, else `name` unchanged.
std::string setRelativeFileName(const std::string& base, const std::string& name,
                                const std::string& extension);

// Every file name of the channels resolved with setRelativeFileName.
void resolveSetRelativeNames(const std::string& base,
                             std::array<ChannelConfig, kChannelCount>& channels);

// Puts the file names of `original` back into `channels` after a computation
// on resolved names has changed other fields of the records.
void restoreFileNames(const std::array<ChannelConfig, kChannelCount>& original,
                      std::array<ChannelConfig, kChannelCount>& channels);

}  // namespace qrx
