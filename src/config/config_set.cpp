#include "config/config_set.h"

#include "config/channel_file.h"
#include "config/common_file.h"

namespace qrx {

void loadConfigurationFiles(Console& console, const std::string& base,
                            std::array<ChannelConfig, kChannelCount>& channels,
                            CommonConfig& common) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        ChannelConfig scratch;
        loadChannelFile(console, scratch, base, channel);
        channels[static_cast<std::size_t>(channel)] = scratch;
    }
    CommonConfig scratch;
    loadCommonFile(console, scratch, base);
    common = scratch;
}

}  // namespace qrx
