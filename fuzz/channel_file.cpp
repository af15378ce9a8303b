// libFuzzer target: any bytes as a channel file. The reader must not crash,
// and what it read must write and read back to the same text.
#include "config/channel_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qrx::ChannelConfig first;
    qrx::setChannelDefaults(first, static_cast<int>(size % 4));
    qrx::parseValueFile(std::string_view(reinterpret_cast<const char*>(data), size),
                        qrx::channelFileLines(first));
    const std::string written = qrx::formatValueFile(qrx::channelFileLines(first));
    qrx::ChannelConfig second;
    qrx::setChannelDefaults(second, 0);
    qrx::parseValueFile(written, qrx::channelFileLines(second));
    if (qrx::formatValueFile(qrx::channelFileLines(second)) != written) std::abort();
    return 0;
}
