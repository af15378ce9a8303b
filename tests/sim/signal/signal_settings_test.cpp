// The qrx-sim.ini reader: what a good file sets and how a bad one is named.
#include "sim/signal/signal_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace qrx::sim {
namespace {

TEST(SignalSettings, ReadsEveryKindOfLine) {
    const char* text =
        "; generator set-up\r\n"
        "[AIN]\r\n"
        "tone     1.0e6  -6   30       ; comment\n"
        "ctone   -2.5e5 -20\n"
        "noise   -90\n"
        "eni      every 4 1\n"
        "format   float 4 3 offset yes\n"
        "complex  1\n"
        "seed     7\n"
        "[DIN]\n"
        "chirp 0 10e6 0.01 -6\n"
        "impulse 65000 0.5\n"
        "dc 0.25\n"
        "eni rate 1e6\n"
        "[BOARD]\n"
        "oscillator 61.44e6 ; j2 10e6 ; j4 20e6\n"
        "carrier_offset 1 -2 3 0x10\n"
        "timing_offset 0 0 0 5\n";
    SignalSettings s;
    std::string error;
    ASSERT_TRUE(parseSignalSettings(text, s, error)) << error;
    const PortSignal& a = s.ports[0];
    ASSERT_EQ(a.components.size(), 3u);
    EXPECT_EQ(a.components[0].kind, SignalComponent::Kind::Tone);
    EXPECT_EQ(a.components[0].phase, 30);
    EXPECT_EQ(a.components[1].kind, SignalComponent::Kind::ComplexTone);
    EXPECT_EQ(a.components[1].frequency, -2.5e5);
    EXPECT_EQ(a.eni.kind, EniPattern::Kind::Every);
    EXPECT_EQ(a.eni.phase, 1);
    EXPECT_TRUE(a.format.floating);
    EXPECT_EQ(a.format.code, 4);
    EXPECT_EQ(a.format.exponentRange, 3);
    EXPECT_TRUE(a.format.offsetBinary);
    EXPECT_EQ(a.complexDelay, 1);
    EXPECT_EQ(a.seed, 7u);
    EXPECT_TRUE(s.ports[1].components.empty());  // a file describes the whole set-up
    EXPECT_EQ(s.ports[3].components.size(), 3u);
    EXPECT_EQ(s.ports[3].eni.kind, EniPattern::Kind::Rate);
    EXPECT_EQ(s.clocks.oscillatorHz, 61.44e6);
    EXPECT_EQ(s.clocks.j2Hz, 10e6);
    EXPECT_EQ(s.clocks.j4Hz, 20e6);
    EXPECT_EQ(s.carrierOffset[1], -2);
    EXPECT_EQ(s.carrierOffset[3], 16);
    EXPECT_EQ(s.timingOffset[3], 5);
}

TEST(SignalSettings, BadLinesAreNamedAndChangeNothing) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"tone 1e6 -6\n", "line 1: settings before the first section"},
        {"[AIN]\n\ntone 1e6\n", "line 3: tone needs: frequency level [phase]"},
        {"[AIN]\nnoise loud\n", "line 2: noise needs: level"},
        {"[EIN]\n", "line 1: unknown section [EIN]"},
        {"[AIN]\neni every 0\n", "line 2: eni every needs a period >= 1"},
        {"[AIN]\nformat float 11 0\n", "line 2: format float needs: CODE (1-10) K (0-7)"},
        {"[BOARD]\ncarrier_offset 1 2 3\n",
         "line 2: carrier_offset needs four integers, one per channel"},
        {"[BOARD]\noscillator 0\n",
         "line 2: oscillator needs one clock rate in Hz (0 < rate <= 1e9)"},
        {"[AIN]\nwobble 3\n", "line 2: unknown setting 'wobble'"},
        {"[AIN]\nchirp 0 1e6 0 -6\n", "line 2: chirp needs: f0 f1 period level (period > 0)"},
    };
    for (const auto& c : cases) {
        SignalSettings s = defaultSignalSettings();
        std::string error;
        EXPECT_FALSE(parseSignalSettings(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(s.ports[0].components.size(), 2u);  // still the defaults
    }
}

TEST(SignalSettings, MissingFileKeepsDefaultsBadFileNamesPathAndLine) {
    SignalSettings s = defaultSignalSettings();
    bool found = true;
    std::string error;
    EXPECT_TRUE(loadSignalSettings("/nonexistent/qrx-sim.ini", s, found, error));
    EXPECT_FALSE(found);
    std::string path = ::testing::TempDir() + "qrx-sim-bad.ini";
    {
        std::ofstream out(path);
        out << "[AIN]\ntone 1e6 -6\nbogus\n";
    }
    EXPECT_FALSE(loadSignalSettings(path, s, found, error));
    EXPECT_TRUE(found);
    EXPECT_EQ(error, path + ", line 3: unknown setting 'bogus'");
    std::remove(path.c_str());
}

TEST(SignalSettings, DefaultsAsDocumented) {
    SignalSettings s = defaultSignalSettings();
    ASSERT_EQ(s.ports[0].components.size(), 2u);
    EXPECT_EQ(s.ports[0].components[0].frequency, 1e6);
    EXPECT_EQ(s.ports[0].components[1].kind, SignalComponent::Kind::Noise);
    EXPECT_EQ(s.ports[0].components[1].level, -100);
    EXPECT_EQ(s.ports[1].components[0].level, -10);
    EXPECT_EQ(s.ports[2].components[0].kind, SignalComponent::Kind::Chirp);
    EXPECT_TRUE(s.ports[3].components.empty());
    for (const PortSignal& p : s.ports) {
        EXPECT_EQ(p.seed, 1u);
        EXPECT_EQ(p.eni.kind, EniPattern::Kind::Always);
        EXPECT_FALSE(p.format.floating);
    }
    EXPECT_EQ(s.clocks.oscillatorHz, 65e6);
}

}  // namespace
}  // namespace qrx::sim
