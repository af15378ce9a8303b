// Shared set-up of the menu screen tests: records at their defaults, their
// bounds, and a scripted in-memory console. A menu runs until the script is
// used up; the screen then shows what the menu was waiting on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "ui/memory_console.h"

namespace qrx::testing {

class MenuTest : public ::testing::Test {
  protected:
    MenuTest() {
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
        fillChannelLowerLimits(channelLower);
        fillChannelUpperLimits(channelUpper);
        setCommonDefaults(common);
        fillCommonLowerLimits(commonLower);
        fillCommonUpperLimits(commonUpper);
    }

    // Scripts the lines, runs the menu until it asks for more input than the
    // script holds, and checks that it did stop there (not return early).
    void runScript(const std::vector<std::string>& lines, const std::function<void()>& menu) {
        for (const std::string& line : lines) console.addLine(line);
        EXPECT_THROW(menu(), ConsoleInputEnded) << console.dump();
    }

    std::string cell(int column, int row, int length) const {
        return console.text(column, row, length);
    }
    // The text from (column, row) up to `length` cells or the end of the
    // row, trailing blanks cut.
    std::string rest(int column, int row, int length = 80) const {
        std::string s = console.text(column, row, std::min(length, 81 - column));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    MemoryConsole console;
    ChannelConfig channels[kChannelCount];
    ChannelLimits channelLower{}, channelUpper{};
    CommonConfig common{};
    CommonLimits commonLower{}, commonUpper{};
};

}  // namespace qrx::testing
