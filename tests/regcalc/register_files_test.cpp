#include "regcalc/register_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "regcalc/compute_command.h"
#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::ConfigSet;
using testing::splitLines;
using testing::TempDir;

std::string dataPath(const std::string& name) {
    return std::string(QRX_TEST_DATA_DIR) + "/regcalc/" + name;
}

TEST(CommonRegisters, Defaults) {
    ConfigSet set;
    const auto r = computeCommonRegisters(set.common, set.channels);
    const std::array<std::uint32_t, 10> expected = {
        0, 0x0089000F, 0x7F7F7FFF, 0x00000009, 0x001C9400, 0x003B0001, 0, 0x00004000, 0, 0};
    EXPECT_EQ(r, expected);
}

struct CommonCase {
    const char* name;
    void (*edit)(ConfigSet&);
    int reg;
    std::uint32_t value;
};

class CommonRegister : public ::testing::TestWithParam<CommonCase> {};

TEST_P(CommonRegister, Value) {
    const CommonCase& c = GetParam();
    ConfigSet set;
    c.edit(set);
    EXPECT_EQ(computeCommonRegisters(set.common, set.channels)[c.reg], c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CommonRegister,
    ::testing::Values(
        CommonCase{"PnOnChannel2", [](ConfigSet& s) { s.channels[2].pnEnable = 1; }, 0, 14},
        CommonCase{"EveryRoutingSwitch",
                   [](ConfigSet& s) {
                       s.common.fir0Input = 1;
                       s.common.fir1Input = 1;
                       s.common.fir2Input = 1;
                       s.common.fir3Input = 1;
                       s.common.cascadeASource = 1;
                       s.common.cascadeBSource = 1;
                       s.common.cascadeCSource = 2;
                       s.common.fir0ReturnSource = 1;
                       s.common.fir1ReturnEnable = 1;
                       s.common.fir2ReturnEnable = 1;
                   },
                   1, 0x0088BFEF},
        CommonCase{"ReturnFromEngine1", [](ConfigSet& s) { s.common.fir0ReturnSource = 2; }, 1,
                   0x0089008F},
        CommonCase{"SyncOfChannel0InTopByte",
                   [](ConfigSet& s) { s.channels[0].syncLoadCarrierNco = 0; }, 2, 0x5F7F7FFF},
        CommonCase{"SyncOfChannel3InLowByte",
                   [](ConfigSet& s) {
                       s.channels[3].syncResetOutput = 0;
                       s.channels[3].syncResetFir = 0;
                   },
                   2, 0x7F7F7FEE},
        CommonCase{"SerialClock",
                   [](ConfigSet& s) {
                       s.common.serialClockRate = 5;
                       s.common.serialClockPolarity = 0;
                   },
                   3, 5},
        CommonCase{"DetectorFormat9OnQrv",
                   [](ConfigSet& s) {
                       s.common.detectorFloatFormat = 9;
                       s.common.detectorExponentRange = 2;
                       s.common.detectorExtraBits = 5;
                   },
                   4, 0x014B9600},
        CommonCase{"DetectorFormat3OnQrx",
                   [](ConfigSet& s) {
                       s.common.targetDevice = 0;
                       s.common.detectorFloatFormat = 3;
                       s.common.detectorExtraBits = 5;
                   },
                   4, 0x00009700},
        CommonCase{"DetectorFormat4NotOnQrx",
                   [](ConfigSet& s) {
                       s.common.targetDevice = 0;
                       s.common.detectorFloatFormat = 4;
                   },
                   4, 0x00009600},
        CommonCase{"DetectorPulseSourceWrittenAsIs",
                   [](ConfigSet& s) { s.common.detectorSource = 6; }, 4, 0x001CD400},
        CommonCase{"DetectorModeAndEni",
                   [](ConfigSet& s) {
                       s.common.detectorMode = 2;
                       s.common.detectorEniOff = 0;
                       s.common.detectorDemuxDelay = 3;
                   },
                   4, 0x001C9C38},
        CommonCase{"IntervalOf65536IsNotFreeRun",
                   [](ConfigSet& s) { s.common.detectorInterval = 65536; }, 5, 0x002B0000},
        CommonCase{"ModeBitsOne",
                   [](ConfigSet& s) {
                       s.common.detectorModeBits = 1;
                       s.common.detectorRectify = 0;
                       s.common.detectorLeakFactor = 3;
                       s.common.detectorInterval = 1000;
                   },
                   5, 0x000E03E8},
        CommonCase{"NegativeMicroprocessorInput", [](ConfigSet& s) { s.common.upInputInit = -1; },
                   7, 0x0000FFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommonRegisters, QrxResetOfTheDetectorFormatStaysInTheWorkingCopy) {
    ConfigSet set;
    set.common.targetDevice = 0;
    set.common.detectorFloatFormat = 5;
    CommonConfig operatorRecord = set.common;
    TempDir dir;
    MemoryConsole console;
    EXPECT_EQ(computeRegisterFileSet(console, dir.path("set"), operatorRecord, set.channels), 0);
    EXPECT_EQ(operatorRecord.detectorFloatFormat, 5);
    EXPECT_EQ(splitLines(dir.read("set.rtp"))[4], "F804  00009600 ");
}

TEST(CommonRegisterFile, FortyTwoLinesEndingWithTheTable) {
    ConfigSet set;
    TempDir dir;
    MemoryConsole console;
    EXPECT_EQ(writeCommonRegisterFile(console, set.common, set.channels, dir.path("set")), 0);
    const auto lines = splitLines(dir.read("set.rtp"));
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "F800  00000000 ");
    EXPECT_EQ(lines[1], "F801  0089000F ");
    EXPECT_EQ(lines[9], "F809  00000000 ");
    EXPECT_EQ(lines[10], "F820  00000000 ");
    EXPECT_EQ(lines[41], "F83F  0000001F ");
}

// The whole command on a configuration that uses every kind of stage source,
// cascades, an imported program and both models; the files are compared with
// reviewed copies under tests/data/regcalc.
ConfigSet variedSet(std::int16_t target) {
    ConfigSet s;
    s.common.targetDevice = target;
    s.common.fir1Input = 1;
    s.common.cascadeASource = 1;  // channel 1 takes channel 0's filter output
    s.common.fir3Input = 1;
    s.common.cascadeCSource = 2;  // channel 3 takes front end 2
    s.common.serialClockRate = 2;
    s.common.upInputInit = -1;
    s.common.detectorInterval = 1000;
    s.common.detectorFloatFormat = 4;

    ChannelConfig& c0 = s.channels[0];
    c0.fir1Source = 0;
    c0.fir1CoefFile = dataPath("lowpass15");
    c0.fir2Source = 3;
    c0.ncoCenterFrequency = 5e6;

    ChannelConfig& c1 = s.channels[1];
    c1.fir1Source = 2;
    c1.resamplerEnable = 1;
    c1.resamplerRate = 100000;
    c1.interpHalfbands = 2;
    c1.ncoCenterFrequency = 1e6;
    c1.agcSettleMode = 0;

    ChannelConfig& c2 = s.channels[2];
    c2.filterSpec = 0;
    c2.filterProgramFile = dataPath("program2.txt");
    c2.importedDecimation = 4;
    c2.pnLevel = -50;
    c2.pnEnable = 1;
    c2.cicOrder = 3;
    c2.cicDecimation = 16;
    c2.inputFloatFormat = 7;
    c2.exponentRange = 5;

    ChannelConfig& c3 = s.channels[3];
    c3.fir1Source = 0;
    c3.fir1CoefFile = dataPath("complex5");
    c3.fir1Decimation = 4;
    c3.fir2Source = 0;
    c3.fir2CoefFile = dataPath("differentiator6");
    c3.fir2Decimation = 1;
    c3.outputPath = 0;
    c3.out1SlotType[1] = 3;
    c3.out1SlotFormat[1] = 9;
    c3.fifoDelay = 200;
    return s;
}

class WholeSet : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(WholeSet, FilesMatchTheReviewedCopies) {
    ConfigSet set = variedSet(GetParam());
    TempDir dir;
    MemoryConsole console;
    ASSERT_EQ(computeRegisterFileSet(console, dir.path("varied"), set.common, set.channels), 0);
    // Channel 3 needs more serial clocks than CLK/2 gives.
    ASSERT_EQ(console.messageBoxes().size(), 1u);
    EXPECT_EQ(console.messageBoxes()[0].caption, "Channel 3 Configuration Error");

    const std::string fixtures = dataPath(GetParam() == 1 ? "varied_qrv7431" : "varied_qrx74310");
    const bool refresh = std::getenv("QRX_REFRESH_FIXTURES") != nullptr;
    for (const char* ext : {".r0", ".r1", ".r2", ".r3", ".rtp", ".sta"}) {
        const std::string produced = dir.read(std::string("varied") + ext);
        const std::string fixture = fixtures + "/varied" + ext;
        if (refresh) {
            std::filesystem::create_directories(fixtures);
            std::ofstream(fixture, std::ios::binary) << produced;
        }
        EXPECT_EQ(produced, TempDir::readFile(fixture)) << ext;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, WholeSet, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Qrv7431" : "Qrx74310"; });

// The images computed in memory are the ones the files are written from:
// formatted, they give the files byte for byte, and computing writes nothing.
TEST_P(WholeSet, ImagesInMemoryAreTheWrittenFiles) {
    ConfigSet set = variedSet(GetParam());
    TempDir dir;
    MemoryConsole console;
    const SetComputation computed = computeSetImages(console, set.common, set.channels);
    EXPECT_EQ(computed.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ASSERT_EQ(computeRegisterFileSet(console, dir.path("varied"), set.common, set.channels), 0);
    for (int n = 0; n < kChannelCount; ++n) {
        ASSERT_TRUE(computed.channel[n].hasImage) << n;
        EXPECT_EQ(formatChannelRegisterFile(computed.channel[n].image, n, set.common.targetDevice),
                  dir.read("varied.r" + std::to_string(n)))
            << n;
    }
    EXPECT_EQ(formatCommonRegisterFile(computed.commonRegisters), dir.read("varied.rtp"));
}

TEST(SetImages, ProgramFileThatCannotBeOpenedLeavesThatChannelWithoutImage) {
    ConfigSet set;
    set.channels[2].filterSpec = 0;
    set.channels[2].filterProgramFile = "/nonexistent/program.txt";
    MemoryConsole console;
    console.addKey(' ');
    const SetComputation computed = computeSetImages(console, set.common, set.channels);
    EXPECT_EQ(computed.status, 1);
    EXPECT_FALSE(computed.channel[2].hasImage);
    EXPECT_TRUE(computed.channel[1].hasImage);
    EXPECT_NE(console.dump().find("error opening file /nonexistent/program.txt"), std::string::npos)
        << console.dump();
}

TEST(ComputeCommandFlow, FileThatCannotBeCreatedStopsEverything) {
    ConfigSet set;
    TempDir dir;
    MemoryConsole console;
    console.addKey(' ');
    const std::string base = dir.path("none/set");
    EXPECT_EQ(computeRegisterValueFiles(console, base, set.common, set.channels), 100);
    const std::string shown = "COULD NOT OPEN FILE " + base + ".r0 ";
    EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
    EXPECT_TRUE(console.scriptEmpty());
}

// A channel whose file cannot be read would leave a set of register files
// with a dead channel that programming takes for current.
TEST(ComputeCommandFlow, ChannelThatCannotBeComputedReplacesNothing) {
    ConfigSet set;
    TempDir dir;
    MemoryConsole console;
    ASSERT_EQ(computeRegisterFileSet(console, dir.path("set"), set.common, set.channels), 0);
    const char* kFiles[] = {".r0", ".r1", ".r2", ".r3", ".rtp", ".sta"};
    std::vector<std::string> before;
    for (const char* ext : kFiles) before.push_back(dir.read(std::string("set") + ext));

    set.channels[1].filterSpec = 0;
    set.channels[1].filterProgramFile = "/nonexistent/program";
    set.channels[2].ncoCenterFrequency = 1000;
    console.addKey(' ');
    EXPECT_EQ(computeRegisterFileSet(console, dir.path("set"), set.common, set.channels), 1);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(dir.read(std::string("set") + kFiles[i]), before[i]) << kFiles[i];
    EXPECT_NE(console.dump().find("Nothing was replaced"), std::string::npos) << console.dump();
}

TEST(ComputeCommandFlow, ChannelOutputFeedingTheNextIsSentOnward) {
    ConfigSet set;
    set.common.fir2Input = 1;
    set.common.cascadeBSource = 1;
    TempDir dir;
    MemoryConsole console;
    computeRegisterFileSet(console, dir.path("set"), set.common, set.channels);
    // Channel 1's only stage sends to the cascade (destination 2, next 1).
    EXPECT_EQ(splitLines(dir.read("set.r1"))[33], "1104  2D0404C8 ");
    EXPECT_EQ(splitLines(dir.read("set.r0"))[33], "0104  2B0804C8 ");
}

class ComputeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        ConfigSet set;
        MemoryConsole console;
        ASSERT_EQ(saveCommonFile(console, set.common, base()), 0);
        for (int n = 0; n < kChannelCount; ++n) {
            ASSERT_EQ(saveChannelFile(console, set.channels[n], base(), n), 0);
        }
    }
    std::string base() const { return dir.path("rx"); }
    TempDir dir;
    std::ostringstream messages;
};

TEST_F(ComputeCommand, WritesTheFilesOfTheSet) {
    EXPECT_EQ(runComputeCommand(base(), messages), 0);
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(splitLines(dir.read("rx.r0")).size(), 349u);
    EXPECT_EQ(splitLines(dir.read("rx.r3")).size(), 349u);
    EXPECT_EQ(splitLines(dir.read("rx.rtp")).size(), 42u);
    EXPECT_NE(dir.read("rx.sta").find(" UTILIZATION                                 18.3 %"),
              std::string::npos);
}

TEST_F(ComputeCommand, AcceptsTheTopFileName) {
    EXPECT_EQ(runComputeCommand(base() + ".top", messages), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path("rx.rtp")));
}

TEST_F(ComputeCommand, MissingSetFileFailsBeforeWritingAnything) {
    std::filesystem::remove(dir.path("rx.2"));
    EXPECT_EQ(runComputeCommand(base(), messages), 1);
    EXPECT_NE(messages.str().find("COULD NOT OPEN FILE " + base() + ".2 \n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path("rx.sta")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("rx.r0")));
}

TEST_F(ComputeCommand, FileThatCannotBeWrittenGivesStatus1WithoutAKeyPrompt) {
    std::filesystem::create_directory(dir.path("rx.rtp"));
    EXPECT_EQ(runComputeCommand(base(), messages), 1);
    EXPECT_EQ(messages.str(), "COULD NOT OPEN FILE " + base() +
                                  ".rtp \nqrx-eval compute: a file of " + base() +
                                  " could not be read or written\n");
}

TEST_F(ComputeCommand, MissingCoefficientFileGivesStatus1AndReplacesNothing) {
    ASSERT_EQ(runComputeCommand(base(), messages), 0) << messages.str();
    const std::string r1 = dir.read("rx.r1");
    const std::string report = dir.read("rx.sta");
    ConfigSet set;
    set.channels[1].fir1Source = 0;
    set.channels[1].fir1CoefFile = dir.path("absent");
    MemoryConsole console;
    ASSERT_EQ(saveChannelFile(console, set.channels[1], base(), 1), 0);
    messages.str("");
    EXPECT_EQ(runComputeCommand(base(), messages), 1);
    EXPECT_EQ(messages.str().rfind("COULD NOT OPEN FILE " + dir.path("absent.imp") + " \n", 0), 0u);
    EXPECT_EQ(dir.read("rx.r1"), r1);
    EXPECT_EQ(dir.read("rx.sta"), report);
}

// The files are written all the same; the exit status tells a script that
// the set will not run as configured.
TEST_F(ComputeCommand, ConfigurationErrorsAreShownAndGiveTheirOwnStatus) {
    ConfigSet set;
    set.common.serialClockRate = 0;
    MemoryConsole console;
    ASSERT_EQ(saveCommonFile(console, set.common, base()), 0);
    EXPECT_EQ(runComputeCommand(base(), messages), kExitConfigurationError);
    EXPECT_NE(messages.str().find("[Channel 0 Configuration Error] ERROR:  Insufficient clocks "
                                  "to output the requested number of bits on SD1\n"),
              std::string::npos);
    EXPECT_NE(messages.str().find("lists configuration errors (the files were written)"),
              std::string::npos);
    EXPECT_EQ(splitLines(dir.read("rx.r0")).size(), 349u);
    EXPECT_EQ(splitLines(dir.read("rx.rtp")).size(), 42u);
}

}  // namespace
}  // namespace qrx
