/*
 * Checks how a channel's signal is traced back through the engine input selectors and cascade
 * buses A, B and C to the front end that feeds it. The trace records which of the four engines lie
 * on the path. Tests then check compositeDecimation, which multiplies the rate factors of every
 * stage on that path. They also check outputCascaded, which tells whether a channel's engine
 * output feeds a cascade bus. Each test builds its own default ConfigSet and a MemoryConsole for
 * any prompts.
 */
#include "regcalc/signal_path.h"

#include <gtest/gtest.h>

#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;

// inPath is indexed by engine number; source is the front end where the walk ends.
struct RoutingCase {
    const char* name;
    int channel;
    std::int16_t fir1Input, fir2Input, fir3Input;
    std::int16_t busA, busB, busC;
    int source;
    std::array<bool, 4> inPath;
};

class RoutingWalk : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(RoutingWalk, FindsSourceAndEngines) {
    const RoutingCase& c = GetParam();
    ConfigSet set;
    set.common.fir1Input = c.fir1Input;
    set.common.fir2Input = c.fir2Input;
    set.common.fir3Input = c.fir3Input;
    set.common.cascadeASource = c.busA;
    set.common.cascadeBSource = c.busB;
    set.common.cascadeCSource = c.busC;
    MemoryConsole console;
    const SignalPath path = resolveSignalPath(console, c.channel, set.common);
    EXPECT_EQ(path.sourceChannel, c.source);
    EXPECT_EQ(path.inPath, c.inPath);
}

// From these cases: bus A code 0 means front end 0 and code 1 means engine 0. Bus B code 0 means
// bus A and code 1 means engine 1. Bus C code 0 means bus B, code 1 means engine 2 and code 2
// means front end 2. Input code 1 selects the engine's bus. For example, FullCascade walks
// 3→C→2→B→1→A→0 and ends at front end 0.
INSTANTIATE_TEST_SUITE_P(
    Routing, RoutingWalk,
    ::testing::Values(
        RoutingCase{"DefaultChannel2", 2, 0, 0, 0, 0, 0, 0, 2, {false, false, true, false}},
        RoutingCase{"DefaultChannel3", 3, 0, 0, 0, 0, 0, 0, 3, {false, false, false, true}},
        RoutingCase{"BusBFromEngine1", 2, 0, 1, 0, 0, 1, 0, 1, {false, true, true, false}},
        RoutingCase{"BusBFromEngine1FedByBusA", 2, 1, 1, 0, 0, 1, 0, 0, {false, true, true, false}},
        RoutingCase{"BusCFromFrontEnd2", 3, 0, 0, 1, 0, 0, 2, 2, {false, false, false, true}},
        RoutingCase{"BusCBusBBusAEngine0", 3, 0, 0, 1, 1, 0, 0, 0, {true, false, false, true}},
        RoutingCase{"BusAFromFrontEnd0", 1, 1, 0, 0, 0, 0, 0, 0, {false, true, false, false}},
        RoutingCase{"FullCascade", 3, 1, 1, 1, 1, 1, 1, 0, {true, true, true, true}},
        // Codes outside the tables end the walk at the engine last visited.
        RoutingCase{"UnknownBusCCode", 3, 0, 0, 1, 0, 0, 3, 3, {false, false, false, true}},
        RoutingCase{"UnknownBusBCode", 2, 0, 1, 0, 0, -1, 0, 2, {false, false, true, false}},
        RoutingCase{"UnknownBusACode", 1, 1, 0, 0, 7, 0, 0, 1, {false, true, false, false}},
        RoutingCase{"UnknownInputCode", 1, 5, 0, 0, 1, 0, 0, 1, {false, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Engine 0's input code 1 is the test input. The walk prompts on row 1, consumes one key and still
// reports front end 0, with engines 0 and 1 on the path.
TEST(RoutingWalk, TestInputOfEngine0AsksForAKeyAndEndsAtFrontEnd0) {
    ConfigSet set;
    set.common.fir0Input = 1;
    set.common.fir1Input = 1;
    set.common.cascadeASource = 1;
    MemoryConsole console;
    console.addKey('x');
    const SignalPath path = resolveSignalPath(console, 1, set.common);
    EXPECT_EQ(path.sourceChannel, 0);
    EXPECT_EQ(path.inPath, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(console.rowText(1).substr(0, 48), "firmux0 using input 1 (test input).  press a key");
    EXPECT_TRUE(console.scriptEmpty());
}

// Channels outside 0..3 get a path with no engine marked.
TEST(RoutingWalk, ChannelOutsideTheChipGivesAnEmptyPath) {
    ConfigSet set;
    MemoryConsole console;
    EXPECT_EQ(resolveSignalPath(console, 4, set.common).inPath, (std::array<bool, 4>{}));
    EXPECT_EQ(resolveSignalPath(console, -1, set.common).inPath, (std::array<bool, 4>{}));
}

// CIC 30 times FIR1 2 gives 60. With the flag set to true, the channel's own engine factors are
// left out, which leaves the CIC's 30.
TEST(CompositeDecimation, DefaultChannelIsCicTimesFir1) {
    ConfigSet set;
    MemoryConsole console;
    const CompositeDecimation d = compositeDecimation(console, 1, set.common, set.channels, false);
    EXPECT_DOUBLE_EQ(d.decimation, 60.0);
    EXPECT_EQ(d.sourceChannel, 1);
    EXPECT_DOUBLE_EQ(compositeDecimation(console, 1, set.common, set.channels, true).decimation,
                     30.0);
}

// Channel 1 contributes CIC 30, FIR1 and FIR2 together 4, resampler 3 and one interpolating
// halfband 0.5, for a total of 180. Channel 2's own FIR1 adds x2 only when the flag is false.
// Channel 2's CIC isn't used, because channel 1 is the source.
TEST(CompositeDecimation, CascadeIncludesTheFeedingChannelsFactors) {
    ConfigSet set;
    set.common.fir2Input = 1;
    set.common.cascadeBSource = 1;
    set.channels[1].fir2Source = 3;  // 2 x 2 in channel 1
    set.channels[1].resamplerEnable = 1;
    // 65e6/30/4 is the resampler's input rate in channel 1, so this rate means a decimation of 3.
    set.channels[1].resamplerRate = 65e6 / 30 / 4 / 3;  // resampler decimates by 3
    set.channels[1].interpHalfbands = 1;                // then x2 back up
    set.channels[2].cicDecimation = 1000;               // not the source: must not count
    MemoryConsole console;
    const CompositeDecimation own = compositeDecimation(console, 2, set.common, set.channels, true);
    EXPECT_EQ(own.sourceChannel, 1);
    EXPECT_NEAR(own.decimation, 30.0 * 4 * 3 * 0.5, 1e-9);
    const CompositeDecimation all =
        compositeDecimation(console, 2, set.common, set.channels, false);
    EXPECT_NEAR(all.decimation, 30.0 * 4 * 3 * 0.5 * 2, 1e-9);
}

// Front end 2 feeds the path, so channel 2's CIC counts as 40 while its engine's 16 does not.
// Channel 3's FIR1 adds 2, for 80.
TEST(CompositeDecimation, CascadeFromFrontEnd2CountsChannel2Cic) {
    ConfigSet set;
    set.common.fir3Input = 1;
    set.common.cascadeCSource = 2;
    set.channels[2].cicDecimation = 40;
    set.channels[2].fir1Decimation = 16;  // channel 2's engine is not on the path
    MemoryConsole console;
    const CompositeDecimation d = compositeDecimation(console, 3, set.common, set.channels, false);
    EXPECT_EQ(d.sourceChannel, 2);
    EXPECT_DOUBLE_EQ(d.decimation, 40.0 * 2);
}

// Each case edits channel 0 from its default of 60. A bypassed CIC leaves FIR1's 2. A resampler
// rate at or above its 1083333.33 input counts as 1. Two halfbands divide by 4, and an imported
// program's 7.5 replaces the FIR factors: 30 x 7.5 = 225.
TEST(CompositeDecimation, FactorsOfEachStageKind) {
    struct Case {
        const char* name;
        void (*edit)(ChannelConfig&);
        double expected;
    };
    const Case cases[] = {
        {"BypassedCicCountsNothing",
         [](ChannelConfig& c) {
             c.cicOrder = 0;
             c.cicDecimation = 9999;
         },
         2.0},
        {"AllFirsActive",
         [](ChannelConfig& c) {
             c.fir2Source = 0;
             c.fir3Source = 1;
             c.fir3Decimation = 3;
         },
         30.0 * 2 * 2 * 3},
        {"ResamplerAtItsInputRateCountsNothing",
         [](ChannelConfig& c) {
             c.resamplerEnable = 1;
             c.resamplerRate = 65e6 / 60;
         },
         60.0},
        {"ResamplerAboveItsInputRateCountsNothing",
         [](ChannelConfig& c) {
             c.resamplerEnable = 1;
             c.resamplerRate = 1e7;
         },
         60.0},
        {"ResamplerBelowItsInputRate",
         [](ChannelConfig& c) {
             c.resamplerEnable = 1;
             c.resamplerRate = 65e6 / 60 / 2.5;
         },
         150.0},
        {"TwoInterpolatingHalfbands", [](ChannelConfig& c) { c.interpHalfbands = 2; }, 15.0},
        {"ImportedProgram",
         [](ChannelConfig& c) {
             c.filterSpec = 0;
             c.importedDecimation = 7.5;
         },
         225.0},
    };
    for (const Case& c : cases) {
        ConfigSet set;
        c.edit(set.channels[0]);
        MemoryConsole console;
        EXPECT_NEAR(compositeDecimation(console, 0, set.common, set.channels, false).decimation,
                    c.expected, 1e-9)
            << c.name;
    }
}

// Passing true as the sixth argument leaves out channel 1's own two halfbands. Channel 0's factors
// (30, 2 and its halfband's 0.5) and channel 1's FIR1 2 still count, giving 30.
TEST(CompositeDecimation, OwnResamplerOffKeepsFeedingChannelsResampler) {
    ConfigSet set;
    set.common.fir1Input = 1;
    set.common.cascadeASource = 1;
    set.channels[0].interpHalfbands = 1;
    set.channels[1].interpHalfbands = 2;
    MemoryConsole console;
    const CompositeDecimation d =
        compositeDecimation(console, 1, set.common, set.channels, false, true);
    EXPECT_DOUBLE_EQ(d.decimation, 30.0 * 2 * 0.5 * 2);
}

// A channel counts as cascaded when a bus takes its engine's output. Bus codes of 1 do this for
// engines 0, 1 and 2. Bus C code 2 takes front end 2 instead, so channel 2 then counts as not
// cascaded.
TEST(OutputCascaded, ByBusSources) {
    ConfigSet set;
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(outputCascaded(n, set.common));
    set.common.cascadeASource = 1;
    set.common.cascadeBSource = 1;
    set.common.cascadeCSource = 1;
    EXPECT_TRUE(outputCascaded(0, set.common));
    EXPECT_TRUE(outputCascaded(1, set.common));
    EXPECT_TRUE(outputCascaded(2, set.common));
    EXPECT_FALSE(outputCascaded(3, set.common));
    set.common.cascadeCSource = 2;
    EXPECT_FALSE(outputCascaded(2, set.common));
}

}  // namespace
}  // namespace qrx
