// The measurement readout read from the console of the real program in
// line mode, on the simulated board: the default set's input word, then
// channel 3 fed from AIN with a tone in white noise of a known level, whose
// noise floor and SNR follow from that level, the input full scale and the
// channel's noise bandwidth.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "chip/coefficient_rom.h"
#include "config/channel_config.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

constexpr double kInputClock = 65e6;
constexpr double kNoiseDbfs = -60.0;  // rms, relative to a full-scale sine
constexpr double kToneDbfs = -6.0;    // peak
constexpr double kToneHz = 100e3;
constexpr double kCentreHz = -9999.997;  // the default NCO setting
// The channel's gain at DC for the default CIC set-up (its scaling shift).
constexpr double kChainGainDb = -2.80;
constexpr double kWindowNoiseBins = 1.7335;

// Impulse response of the default channel 3 at the input clock: the CIC
// (order and decimation of the defaults) and the ROM halfband of its first
// filter stage, decimating by 2, normalised to unit gain at DC.
std::vector<double> defaultChannelResponse() {
    ChannelConfig channel;
    setChannelDefaults(channel, 3);
    EXPECT_EQ(channel.fir1Source, 5);  // HB5
    EXPECT_EQ(channel.fir2Source, 6);  // bypassed
    EXPECT_EQ(channel.fir3Source, 6);
    std::vector<double> response{1.0};
    const int r = channel.cicDecimation;
    for (int stage = 0; stage < channel.cicOrder; ++stage) {
        std::vector<double> next(response.size() + r - 1, 0.0);
        for (size_t n = 0; n < response.size(); ++n)
            for (int k = 0; k < r; ++k) next[n + k] += response[n];
        response = next;
    }
    // HB5: ROM words 24..30 laid out as w24 0 w25 0 ... w29 w30 w29 ... 0 w24.
    std::vector<double> halfband(23, 0.0);
    auto tap = [](unsigned address) {
        return static_cast<std::int32_t>(romWord(address)) / 2147483648.0;
    };
    for (int i = 0; i < 6; ++i) halfband[2 * i] = halfband[22 - 2 * i] = tap(24 + i);
    halfband[11] = tap(30);
    std::vector<double> cascade(response.size() + 22 * r, 0.0);
    for (size_t n = 0; n < response.size(); ++n)
        for (int k = 0; k < 23; ++k) cascade[n + k * r] += response[n] * halfband[k];
    double sum = 0;
    for (double h : cascade) sum += h;
    for (double& h : cascade) h /= sum;
    return cascade;
}

double powerGainDb(const std::vector<double>& h, double frequency) {
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * frequency * n / kInputClock);
    return 10.0 * std::log10(std::norm(sum));
}

// The current column's number on every printed row of a label.
std::vector<double> currentValues(const std::string& log, const std::string& label) {
    std::vector<double> values;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  " + label + " ", 0) != 0) continue;
        std::string rest = line.substr(2 + label.size());
        double value;
        if (std::sscanf(rest.c_str(), " %lf", &value) == 1) values.push_back(value);
    }
    return values;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? std::nan("") : values[values.size() / 2];
}

class EndToEndReadout : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qrx-e2e-readout-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string run(const std::string& input, int& status) {
        std::ofstream(dir_ / "input") << input;
        std::string supp =
            (fs::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp").string();
        std::string command = "cd '" + dir_.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions='" +
                              supp + "' timeout 900 '" + QRX_BINARY +
                              "' --board=sim --sim-time=virtual < input > out 2> err";
        status = std::system(command.c_str());
        std::ifstream in(dir_ / "out");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    fs::path dir_;
};

TEST_F(EndToEndReadout, DefaultToneThenNoiseOfAKnownLevel) {
    std::ofstream(dir_ / "qrx-sim.ini") << "[AIN]\n"
                                        << "tone " << kToneHz << " " << kToneDbfs << "\n"
                                        << "noise " << kNoiseDbfs << "\n"
                                        << "seed 21\n";
    const int noiseFrames = 10;
    std::string input = "10\n12\n13\n\n\n\n9\n";
    // Channel 3 from AIN: channel menu, data path, input source 0; back out.
    input += "6\n1\n2\n0\n0\n0\n10\n12\n13\n";
    for (int frame = 0; frame < noiseFrames; ++frame) input += "\n";
    input += "9\n20\n";
    int status = 0;
    const std::string log = run(input, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    const size_t second = log.find("MEASUREMENTS", log.find("MEASUREMENTS") + 1);
    ASSERT_NE(second, std::string::npos) << log;
    const std::string defaults = log.substr(0, second);
    const std::string noisy = log.substr(second);

    // The uP input word 0x4000 at 0 Hz: 10 kHz above the centre, the bin
    // beside it at -9.4 dB, its level -6.02 dB for the word and the CIC's.
    EXPECT_NE(defaults.find("+2: -9.40 dB"), std::string::npos) << defaults;
    EXPECT_NEAR(median(currentValues(defaults, "Peak offset")), -kCentreHz, 40.0);
    EXPECT_NEAR(median(currentValues(defaults, "Peak level")), -6.02 + kChainGainDb, 0.1);

    const std::vector<double> h = defaultChannelResponse();
    double squares = 0;
    for (double v : h) squares += v * v;
    const double channelNoiseBandwidth = kInputClock * squares;  // Hz
    // Real input: a sine of amplitude A is two complex tones of A / 2 after
    // the mixer, at the tone's frequency and at its negative (which may show
    // the stronger bin), and noise of variance v stays v, over the whole
    // input band.
    const double toneOffset = kToneHz - kCentreHz;
    const double imageOffset = -kToneHz - kCentreHz;
    const double toneDbfs = kToneDbfs - 6.02 + kChainGainDb + powerGainDb(h, toneOffset);
    const double imageDbfs = kToneDbfs - 6.02 + kChainGainDb + powerGainDb(h, imageOffset);
    const double noiseVariance = std::pow(10.0, kNoiseDbfs / 10.0) / 2.0;
    const double noiseDbfs =
        10.0 * std::log10(noiseVariance * channelNoiseBandwidth / kInputClock) + kChainGainDb;
    const double span = kInputClock / 60.0;
    const double floorPerBin = noiseDbfs + 10.0 * std::log10(kWindowNoiseBins / 256.0);
    SCOPED_TRACE(::testing::Message()
                 << "channel noise bandwidth " << channelNoiseBandwidth << " Hz, expected floor "
                 << floorPerBin << " dBFS/bin, tone " << toneDbfs << " dBFS, image " << imageDbfs
                 << " dBFS, noise " << noiseDbfs << " dBFS");

    // Frames after the first, whose block may hold the programming's step.
    auto frames = [&](const char* label) {
        std::vector<double> v = currentValues(noisy, label);
        if (!v.empty()) v.erase(v.begin());
        return v;
    };
    ASSERT_GE(frames("Noise floor").size(), static_cast<size_t>(noiseFrames / 2)) << noisy;
    for (double offset : frames("Peak offset"))
        EXPECT_LT(std::min(std::abs(offset - toneOffset), std::abs(offset - imageOffset)), 40.0)
            << offset;
    const double levelDbfs = (toneDbfs + imageDbfs) / 2;  // 0.1 dB apart
    // A row is printed only when it changed: the level's last print.
    const std::vector<double> levels = currentValues(noisy, "Peak level");
    ASSERT_FALSE(levels.empty());
    EXPECT_NEAR(levels.back(), levelDbfs, 0.3);
    EXPECT_NEAR(median(frames("Noise floor")), floorPerBin, 1.0);
    EXPECT_NEAR(median(frames("Noise density")),
                floorPerBin - 10.0 * std::log10(kWindowNoiseBins * span / 256.0), 1.0);
    EXPECT_NEAR(median(frames("SNR")), levelDbfs - noiseDbfs, 1.0);
}

}  // namespace
}  // namespace qrx
