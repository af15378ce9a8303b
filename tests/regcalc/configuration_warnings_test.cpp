/*
 * Checks configurationWarnings, which turns the channel settings into WARNING lines about two
 * things: serial output pins driven by more than one channel, and a minimum AGC gain above the
 * maximum. Also checks writeConfigurationWarnings, which appends that text under a heading to the
 * .sta report and shows it in one message box, but only when there is something to report.
 */
#include "regcalc/configuration_warnings.h"

#include <gtest/gtest.h>

#include <functional>

#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;
using testing::TempDir;

// A pin warning lists every channel driving that pin, joined with commas and "and". Equal minimum
// and maximum AGC gains raise no warning.
TEST(ConfigurationWarnings, SharedPinsAndAgcGainsTheWrongWayRound) {
    struct Case {
        const char* name;
        std::function<void(ConfigSet&)> change;
        std::string warnings;
    };
    const Case cases[] = {
        {"DefaultsEachChannelOnItsOwnPins", [](ConfigSet&) {}, ""},
        {"ChannelZeroCopiedToOne", [](ConfigSet& s) { s.channels[1] = s.channels[0]; },
         "WARNING:  SD1A is driven by channels 0 and 1: their samples interleave\n"
         "WARNING:  SD2A is driven by channels 0 and 1: their samples interleave\n"},
        {"ThreeOnOnePin",
         [](ConfigSet& s) {
             // Channel 3 drives SD1D by default, so these two lines put three channels on that
             // pin.
             s.channels[0].routeOut1[3] = 1;
             s.channels[2].routeOut1[3] = 1;
         },
         "WARNING:  SD1D is driven by channels 0, 2 and 3: their samples interleave\n"},
        {"AgcMinimumAboveMaximum",
         [](ConfigSet& s) {
             s.channels[2].agcMinGain = 60;
             s.channels[2].agcMaxGain = 40.5;
         },
         "WARNING:  Channel 2 minimum AGC gain (60 dB) is above its maximum (40.5 dB)\n"},
        {"AgcMinimumEqualToMaximum",
         [](ConfigSet& s) {
             s.channels[1].agcMinGain = 40;
             s.channels[1].agcMaxGain = 40;
         },
         ""},
    };
    for (const Case& c : cases) {
        ConfigSet set;
        c.change(set);
        EXPECT_EQ(configurationWarnings(set.channels), c.warnings) << c.name;
    }
}

// The report is named without .sta, and the heading and text are appended after what the file
// already holds, as the kept "before" line shows.
TEST(ConfigurationWarnings, GoIntoTheReportAndABox) {
    TempDir dir;
    ConfigSet set;
    set.channels[1] = set.channels[0];
    dir.write("s.sta", "before\n");
    MemoryConsole console;
    EXPECT_EQ(writeConfigurationWarnings(console, set.channels, dir.path("s")), 0);
    EXPECT_EQ(dir.read("s.sta"),
              "before\nConfiguration Warnings\n\n" + configurationWarnings(set.channels) + "\n");
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].text, configurationWarnings(set.channels));

    // Nothing to say: the report stays as it is and no box comes up.
    ConfigSet plain;
    MemoryConsole quiet;
    EXPECT_EQ(writeConfigurationWarnings(quiet, plain.channels, dir.path("t")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("t.sta")));
    EXPECT_TRUE(quiet.messageBoxes().empty());
}

}  // namespace
}  // namespace qrx
