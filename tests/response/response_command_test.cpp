// The response command over a whole set, whose channels are drawn side by
// side: each channel's files must be those it gets when drawn alone, and the
// messages come in channel order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/temp_dir.h"
#include "response/response_command.h"
#include "response/response_report.h"
#include "response_support.h"

namespace qrx {
namespace {

TEST(ResponseCommand, WholeSetWritesWhatEachChannelWritesAlone) {
    testing::TempDir dir;
    test::DefaultSet set;
    // Channel 1 with every kind of stage, so the pictures differ in shape.
    set.channels[1].resamplerEnable = 1;
    set.channels[1].resamplerRate = 300000;
    set.channels[1].interpHalfbands = 2;
    const std::string base = dir.path("set");
    MemoryConsole console;
    ASSERT_EQ(saveCommonFile(console, set.common, base), 0);
    for (int n = 0; n < kChannelCount; ++n)
        ASSERT_EQ(saveChannelFile(console, set.channels[n], base, n), 0);

    std::ostringstream messages;
    ASSERT_EQ(runResponseCommand({base, -1, 0.0, 2e6, 50e3}, messages), 0) << messages.str();
    std::string expected;
    std::string whole[kChannelCount][2];
    for (int n = 0; n < kChannelCount; ++n) {
        const std::string table = responseFileName(base, n, ".imp");
        const std::string picture = responseFileName(base, n, ".png");
        expected += "Response of channel " + std::to_string(n) + " written to " + table + " and " +
                    picture + "\n";
        whole[n][0] = testing::TempDir::readFile(table);
        whole[n][1] = testing::TempDir::readFile(picture);
    }
    EXPECT_EQ(messages.str(), expected);

    for (int n = 0; n < kChannelCount; ++n) {
        SCOPED_TRACE("channel " + std::to_string(n));
        std::ostringstream alone;
        ASSERT_EQ(runResponseCommand({base, n, 0.0, 2e6, 50e3}, alone), 0) << alone.str();
        ASSERT_FALSE(whole[n][1].empty());
        EXPECT_EQ(testing::TempDir::readFile(responseFileName(base, n, ".imp")), whole[n][0]);
        EXPECT_TRUE(testing::TempDir::readFile(responseFileName(base, n, ".png")) == whole[n][1]);
    }
}

}  // namespace
}  // namespace qrx
