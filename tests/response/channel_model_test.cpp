// The predicted response against the figures the chip is known to give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "regcalc/filter_stage.h"
#include "response/response_report.h"
#include "response/response_support.h"

namespace qrx {
namespace {

using test::cascadeAt;
using test::DefaultSet;
using test::lastFilter;
using test::modelOf;
using test::readingAt;

constexpr double kWord4000Db = -6.020599913279624;  // a sweep word of 0x4000

// The default chain's frequency sweep as the board shows it: DC input of
// 0x4000, CIC (5, 30) with its -2.80 dB, HB5 halving the rate.
TEST(DefaultSetResponse, MatchesTheKnownSweepLevelsOnBothModels) {
    const struct {
        double f, level, tolerance;
    } points[] = {{0, -8.82, 0.01},      {100e3, -8.98, 0.01},     {300e3, -10.20, 0.01},
                  {500e3, -15.94, 0.01}, {541.67e3, -19.40, 0.02}, {700e3, -48.4, 0.1}};
    for (std::int16_t target : {0, 1}) {
        DefaultSet set;
        set.common.targetDevice = target;
        const ChannelModel model = modelOf(set, 3);
        ASSERT_TRUE(model.complete);
        for (const auto& p : points)
            EXPECT_NEAR(readingAt(model, p.f) + kWord4000Db, p.level, p.tolerance)
                << p.f << " target " << target;
    }
}

// A real input's tone puts half its amplitude at +f and half at -f; a
// complex input's (QRV7431, register 0 bit 22) all of it at +f. The
// response file's header says which its reader has.
TEST(InputKind, RealToneReadsSixDbUnderTheComplexOne) {
    const struct {
        std::int16_t target, complexInput;
        double toneDb;
        const char* header;
    } cases[] = {
        {0, 0, -6.0206, "% input carries real samples: a full-scale real input tone reads 6.02 dB "
                        "lower (half its power at -f)"},
        {1, 0, -6.0206, "% input carries real samples: a full-scale real input tone reads 6.02 dB "
                        "lower (half its power at -f)"},
        {1, 1, 0.0, "% input carries complex samples: a full-scale input tone reads these levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target << ", complex " << c.complexInput);
        DefaultSet set;
        set.common.targetDevice = c.target;
        set.channels[3].complexInput = c.complexInput;
        const ChannelModel model = modelOf(set, 3);
        ASSERT_TRUE(model.complete);
        EXPECT_NEAR(inputToneDb(model), c.toneDb, 1e-4);
        const std::string file = formatResponseFile("set", model, evaluateResponse(model, {0.0}));
        EXPECT_NE(file.find(std::string(c.header) + "\n"), std::string::npos) << file;
    }
}

// Each ROM filter as FIR1 alone: gain at DC and where it is 3 dB below
// that, in units of its input rate.
TEST(RomFilters, DcGainAndHalfPowerPoint) {
    const struct {
        std::int16_t source;
        double dcGain, minus3dB;
    } filters[] = {{1, 0.99991, 0.205},
                   {2, 0.99994, 0.214},
                   {3, 0.99991, 0.219},
                   {4, 0.92302, 0.22},
                   {5, 0.99999, 0.229}};
    for (const auto& filter : filters) {
        DefaultSet set;
        set.channels[3].fir1Source = filter.source;
        const ChannelModel model = modelOf(set, 3);
        const ResponseStage& st = lastFilter(model);
        EXPECT_EQ(st.decimation, 2);
        const double fin = st.inputRate;
        EXPECT_NEAR(std::abs(stageResponse(st, 0)), filter.dcGain, 2e-5) << filter.source;
        const double dc = std::abs(stageResponse(st, 0));
        double edge = 0;
        for (double x = 0; x <= 0.5; x += 0.0005) {
            if (std::abs(stageResponse(st, x * fin)) < dc / std::sqrt(2.0)) {
                edge = x;
                break;
            }
        }
        EXPECT_NEAR(edge, filter.minus3dB, 0.003) << filter.source;
    }
}

TEST(RomFilters, Hb4BumpAndHb5Stopband) {
    DefaultSet set;
    set.channels[3].fir1Source = 4;
    ResponseStage hb4 = lastFilter(modelOf(set, 3));
    EXPECT_NEAR(20 * std::log10(std::abs(stageResponse(hb4, 0.10 * hb4.inputRate))), 1.34 - 0.70,
                0.05);
    set.channels[3].fir1Source = 5;
    ResponseStage hb5 = lastFilter(modelOf(set, 3));
    for (double x = 0.375; x <= 0.5; x += 0.005)
        EXPECT_LT(20 * std::log10(std::abs(stageResponse(hb5, x * hb5.inputRate))), -100) << x;
}

// The interpolating halfbands as tones see them: gain 1, half power at
// 0.229 (IHB1) and 0.219 (IHB2) of their output rate.
TEST(InterpolatingHalfbands, PassbandEdgesAtTheirOutputRate) {
    const struct {
        std::int16_t count;
        double minus3dB;
    } cases[] = {{1, 0.229}, {2, 0.219}};
    for (const auto& c : cases) {
        DefaultSet set;
        set.channels[3].interpHalfbands = c.count;
        const ChannelModel model = modelOf(set, 3);
        const ResponseStage& st = lastFilter(model);
        ASSERT_EQ(st.kind, ResponseStageKind::InterpolatingHalfband);
        EXPECT_DOUBLE_EQ(st.outputRate, 2 * st.inputRate);
        EXPECT_NEAR(std::abs(stageResponse(st, 0)), 1.0, 1e-4);
        double edge = 0;
        for (double x = 0; x <= 0.25; x += 0.0005) {
            if (std::abs(stageResponse(st, x * st.outputRate)) < 1 / std::sqrt(2.0)) {
                edge = x;
                break;
            }
        }
        EXPECT_NEAR(edge, c.minus3dB, 0.003) << c.count;
    }
}

TEST(Resampler, MeanPhaseGainAndRate) {
    DefaultSet set;
    set.channels[3].resamplerEnable = 1;
    set.channels[3].resamplerRate = 300000;
    const ChannelModel model = modelOf(set, 3);
    const ResponseStage& st = lastFilter(model);
    ASSERT_EQ(st.kind, ResponseStageKind::Resampler);
    EXPECT_NEAR(std::abs(stageResponse(st, 0)), 0.99639, 1e-5);
    EXPECT_NEAR(st.outputRate, 300000, 1);
    EXPECT_NEAR(model.outputRate, 300000, 1);
}

// On the QRX74310 the CIC shift field stops at 31: order 1 at decimation 30
// (growth 5 bits) comes out 6.02 * (14 - 5) dB lower than on the QRV7431.
TEST(CicShift, QrxFieldLimitLowersASmallGrowth) {
    DefaultSet qrv, qrx;
    for (DefaultSet* set : {&qrv, &qrx}) {
        set->channels[3].cicOrder = 1;
        set->channels[3].cicDecimation = 30;
    }
    qrx.common.targetDevice = 0;
    EXPECT_NEAR(cascadeAt(modelOf(qrv, 3), 0) - cascadeAt(modelOf(qrx, 3), 0), 54.19, 0.01);
}

// Taps from a coefficient file are the words the chip holds.
TEST(ImportedTaps, StageHoldsTheQuantizedWords) {
    DefaultSet set;
    set.channels[3].fir2Source = kSourceImported;
    set.channels[3].fir2CoefFile = std::string(QRX_TEST_DATA_DIR) + "/regcalc/lowpass15";
    set.channels[3].fir2Decimation = 2;
    const ChannelModel model = modelOf(set, 3);
    const ResponseStage& st = lastFilter(model);
    CoefficientFile file;
    ASSERT_TRUE(readCoefficientFile(set.channels[3].fir2CoefFile + ".imp", file));
    ASSERT_EQ(st.taps.size(), file.real.size());
    double sum = 0;
    for (std::size_t i = 0; i < st.taps.size(); ++i) {
        const auto word = static_cast<std::int32_t>(quantizeCoefficient(file.real[i]));
        EXPECT_EQ(st.taps[i], (word >> 8) / 8388608.0) << i;
        sum += st.taps[i];
    }
    EXPECT_NEAR(std::abs(stageResponse(st, 0)), std::abs(sum), 1e-12);
    EXPECT_EQ(st.decimation, 2);
}

TEST(Routing, CascadedChannelPassesTheEngineBeforeIt) {
    DefaultSet set;
    set.common.fir3Input = 1;
    set.common.cascadeCSource = 1;  // engine 3 takes engine 2's output
    const ChannelModel model = modelOf(set, 3);
    EXPECT_EQ(model.sourceChannel, 2);
    EXPECT_EQ(model.engines, (std::vector<int>{2, 3}));
    int halfbands = 0;
    for (const auto& st : model.stages) halfbands += st.decimation == 2;
    EXPECT_EQ(halfbands, 2);
    EXPECT_NEAR(model.outputRate, 65e6 / 30 / 4, 1e-6);
}

// The output gain of the FIFO path is the minimum AGC gain; a sweep sets it
// to unity, so only the cascade carries it.
TEST(OutputGain, MinimumAgcGainInTheCascadeOnly) {
    DefaultSet plain, gained;
    gained.channels[3].agcMinGain = 12;
    const ChannelModel a = modelOf(plain, 3), b = modelOf(gained, 3);
    EXPECT_NEAR(cascadeAt(b, 1e5) - cascadeAt(a, 1e5), 12.0, 0.01);
    EXPECT_DOUBLE_EQ(readingAt(b, 1e5), readingAt(a, 1e5));
}

TEST(SweepGrid, StepsAsTheSweepAddsThem) {
    EXPECT_EQ(sweepGrid(0, 1e6, 1e5).size(), 11u);
    // 0.1 + 0.1 + 0.1 lies above 0.3: the sweep stops after 0.2.
    EXPECT_EQ(sweepGrid(0, 0.3, 0.1).size(), 3u);
    EXPECT_TRUE(sweepGrid(0, 1e6, 0).empty());
    EXPECT_TRUE(sweepGrid(1e6, 0, 1e3).empty());
}

}  // namespace
}  // namespace qrx
