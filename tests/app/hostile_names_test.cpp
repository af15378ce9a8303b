// Names a user may well give: spaces, line breaks, bytes that are not UTF-8,
// names longer than the system takes. A set saves, computes and loads back
// under every name the file system accepts, and one it refuses is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/temp_dir.h"
#include "regcalc/compute_command.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void saveSet(Console& console, const std::string& base, double sampleRate, int& failures) {
    ChannelConfig channel;
    for (int n = 0; n < kChannelCount; ++n) {
        setChannelDefaults(channel, n);
        channel.sampleRate = sampleRate;
        failures += saveChannelFile(console, channel, base, n) != 0;
    }
    CommonConfig common;
    setCommonDefaults(common);
    failures += saveCommonFile(console, common, base) != 0;
}

TEST(HostileNames, SetsSaveComputeAndLoadUnderOddNames) {
    const std::string names[] = {
        "set with spaces",     "line\nbreak",         "bytes \xff\xfe\x80 not UTF-8",
        "-starts-with-a-dash", std::string(200, 'n'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string base = dir.path(name);
        MemoryConsole console;
        int failures = 0;
        saveSet(console, base, 12.5e6, failures);
        ASSERT_EQ(failures, 0);
        std::ostringstream messages;
        EXPECT_EQ(runComputeCommand(base, messages), 0) << messages.str();
        for (const char* ext : {".r0", ".r3", ".rtp"})
            EXPECT_TRUE(fs::is_regular_file(base + ext)) << ext;
        ChannelConfig loaded;
        setChannelDefaults(loaded, 2);
        loadChannelFile(console, loaded, base, 2);
        EXPECT_EQ(loaded.sampleRate, 12.5e6);
    }
}

TEST(HostileNames, NamesTheSystemRefusesAreReportedAndCreateNothing) {
    TempDir dir;
    const std::string names[] = {
        dir.path(std::string(300, 'c')),                                 // one component too long
        dir.path(std::string(4096, 'd').substr(dir.path().size() + 1)),  // 4096 in all
        dir.path("no such directory/set"),
    };
    for (const std::string& base : names) {
        SCOPED_TRACE(base.size());
        MemoryConsole console;
        console.addLines({"", "", "", "", "", ""});  // acknowledgements, if asked
        int failures = 0;
        saveSet(console, base, 1e6, failures);
        EXPECT_EQ(failures, kChannelCount + 1);
        std::ostringstream messages;
        EXPECT_EQ(runComputeCommand(base, messages), 1);
        EXPECT_NE(messages.str().find("COULD NOT OPEN FILE"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace qrx
