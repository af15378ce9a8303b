// Default records and small file helpers for the register computation tests.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "config/temp_dir.h"

namespace qrx::testing {

struct ConfigSet {
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;

    ConfigSet() {
        setCommonDefaults(common);
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
    }
};

// A coefficient file: seven header lines, then one line per tap.
inline std::string impFile(const std::vector<std::string>& tapLines) {
    std::string text = "header 1\nheader 2\nheader 3\nheader 4\nheader 5\nheader 6\nheader 7\n";
    for (const std::string& line : tapLines) text += line + "\n";
    return text;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace qrx::testing
