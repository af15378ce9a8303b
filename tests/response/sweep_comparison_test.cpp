// The predicted response against frequency sweeps on the simulated board:
// the set is saved, computed and programmed, swept through the data capture
// menu's sweep, and its response worked out by the response command.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "measure/data_capture.h"
#include "measure/sim_board_fixture.h"
#include "measure/sweep_picture.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "response/response_command.h"

namespace qrx {
namespace {

struct Levels {
    std::vector<double> f, level;
};

Levels readLevels(const std::filesystem::path& path) {
    Levels out;
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < 7 && std::getline(in, line); ++i) {
    }
    double f = 0, level = 0;
    while (in >> f >> level) {
        out.f.push_back(f);
        out.level.push_back(level);
    }
    return out;
}

struct ComparisonCase {
    const char* name;
    int target;
    // Edits to the default records.
    void (*adjust)(CommonConfig&, std::array<ChannelConfig, kChannelCount>&);
    double stop, step;
    double start = 0;
};

std::string dataFile(const char* name) {
    return std::string(QRX_TEST_DATA_DIR) + "/regcalc/" + name;
}

const ComparisonCase kCases[] = {
    {"DefaultQrv", 1, [](CommonConfig&, auto&) {}, 1000e3, 62.5e3},
    {"DefaultQrx", 0, [](CommonConfig&, auto&) {}, 1000e3, 62.5e3},
    {"ImportedFilesQrx", 0,
     [](CommonConfig&, auto& ch) {
         // A lowpass from a file after HB3.
         ch[3].fir1Source = 3;
         ch[3].fir2Source = 0;
         ch[3].fir2CoefFile = dataFile("lowpass15");
         ch[3].fir2Decimation = 2;
     },
     600e3, 25e3},
    {"ComplexTapsQrv", 1,
     [](CommonConfig&, auto& ch) {
         ch[3].cicDecimation = 16;
         ch[3].cicOrder = 4;
         ch[3].fir1Source = 0;
         ch[3].fir1CoefFile = dataFile("complex5");
         ch[3].fir1Decimation = 2;
     },
     2400e3, 150e3},
    {"Resampler", 1,
     [](CommonConfig&, auto& ch) {
         ch[3].resamplerEnable = 1;
         ch[3].resamplerRate = 300000;
     },
     700e3, 50e3},
    // Tones beyond half the resampler's input rate come out folded twice:
    // by the decimation before it, then by its own output rate (+1.67 MHz
    // at -96.67 kHz, +620 kHz at -63.3 kHz).
    {"ResamplerBeyondItsInputBand", 1,
     [](CommonConfig&, auto& ch) {
         ch[3].resamplerEnable = 1;
         ch[3].resamplerRate = 400000;
     },
     2420e3, 50e3, 20e3},
    // The output rate of four times the halfband's keeps within the serial
    // clock with a CIC decimation of 60.
    {"InterpolatingHalfband", 1,
     [](CommonConfig&, auto& ch) {
         ch[3].cicDecimation = 60;
         ch[3].interpHalfbands = 1;
     },
     600e3, 25e3},
    {"TwoInterpolatingHalfbands", 0,
     [](CommonConfig&, auto& ch) {
         ch[3].cicDecimation = 60;
         ch[3].interpHalfbands = 2;
     },
     600e3, 25e3},
    {"CascadedChannels", 1,
     [](CommonConfig& common, auto& ch) {
         common.fir3Input = 1;
         common.cascadeCSource = 1;  // engine 3 after engine 2
         ch[2].cicDecimation = 20;
         ch[2].fir1Source = 2;
         ch[3].fir1Source = 4;
     },
     800e3, 50e3},
};

class SweepComparison : public test::SimBoardFixture,
                        public ::testing::WithParamInterface<ComparisonCase> {};

TEST_P(SweepComparison, PredictedLevelsAgreeWithTheMeasuredSweep) {
    const ComparisonCase& c = GetParam();
    programDefaults(c.target, 888, c.adjust);

    SweepSettings settings = initialSweepSettings(common);
    settings.startFrequency = c.start;
    settings.stopFrequency = c.stop;
    settings.stepSize = c.step;
    settings.dwellTimeMs = 1;
    CaptureContext context{console, *access, directory, {}, "set", &channels};
    ASSERT_EQ(runFrequencySweep(context, common.boardPort, 0, common, settings), 0);
    const Levels measured = readLevels(directory / "sweep.imp");
    ASSERT_FALSE(measured.f.empty());
    EXPECT_TRUE(std::filesystem::exists(directory / "sweep.png"));

    // The same set saved and given to the response command.
    const std::string base = (directory / "set").string();
    ASSERT_EQ(saveCommonFile(console, common, base), 0);
    for (int n = 0; n < kChannelCount; ++n)
        ASSERT_EQ(saveChannelFile(console, channels[n], base, n), 0);
    std::ostringstream messages;
    ResponseRequest request{base, 3, settings.startFrequency, settings.stopFrequency,
                            settings.stepSize};
    ASSERT_EQ(runResponseCommand(request, messages), 0) << messages.str();
    const Levels file = readLevels(directory / "set.3.resp.imp");
    ASSERT_EQ(file.f, measured.f);

    // After interpolating halfbands a sweep reads the last sample of a pair,
    // not the tone's level: those sets are compared with that reading.
    MemoryConsole quiet;
    const ChannelModel model =
        modelChannel(responseInputs(computeSetImages(quiet, common, channels)), 3);
    const ResponseCurves curves = evaluateResponse(model, measured.f);
    bool interpolates = false;
    for (const auto& st : model.stages)
        interpolates = interpolates || st.kind == ResponseStageKind::InterpolatingHalfband;

    // A resampler's last output may come from any of its 32 phases: the
    // measurement must lie within the range of the phases' levels.
    int compared = 0;
    for (std::size_t k = 0; k < measured.f.size(); ++k) {
        const std::uint16_t word = settings.upInputWord;
        const double predicted =
            sweepLevelOfWord(interpolates ? curves.sweepReading[k] : file.level[k], word);
        const double low = sweepLevelOfWord(curves.sweepReadingLow[k], word);
        const double high = sweepLevelOfWord(curves.sweepReadingHigh[k], word);
        const double m = measured.level[k];
        if (!interpolates) {
            EXPECT_NEAR(file.level[k], curves.cascade[k], 1e-6);
        }
        const double tolerance = m > -80 ? 0.1 : m > -100 ? 1.0 : 0.0;
        if (tolerance == 0) {
            EXPECT_LT(low, -95) << c.name << " at " << measured.f[k] << " Hz";
            continue;
        }
        EXPECT_GE(m, std::min(low, predicted) - tolerance)
            << c.name << " at " << measured.f[k] << " Hz";
        EXPECT_LE(m, std::max(high, predicted) + tolerance)
            << c.name << " at " << measured.f[k] << " Hz";
        // The prediction itself lies within the phases' spread.
        EXPECT_GE(predicted, low - tolerance) << c.name << " at " << measured.f[k] << " Hz";
        EXPECT_LE(predicted, high + tolerance) << c.name << " at " << measured.f[k] << " Hz";
        compared += m > -80;
    }
    EXPECT_GE(compared, 3) << "too few points in the passband to compare";
}

INSTANTIATE_TEST_SUITE_P(Sets, SweepComparison, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrx
