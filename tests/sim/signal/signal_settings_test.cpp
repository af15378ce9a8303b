// The qrx-sim.ini reader: what a good file sets and how a bad one is named.
#include "sim/signal/signal_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace qrx::sim {
namespace {

// The text mixes \r\n and \n line ends, whole-line and trailing ';' comments. On the [BOARD]
// oscillator line, "; j2 10e6 ; j4 20e6" still sets j2 and j4, as the checks below show.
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
    // ASSERT ends the test on a failed parse, so the ports are never indexed after a failure. The
    // streamed error names the line that was refused.
    ASSERT_TRUE(parseSignalSettings(text, s, error)) << error;
    const PortSignal& a = s.ports[0];
    // Three components: tone, ctone and noise. The eni, format, complex and seed lines set fields
    // of the port, not components.
    ASSERT_EQ(a.components.size(), 3u);
    EXPECT_EQ(a.components[0].kind, SignalComponent::Kind::Tone);
    EXPECT_EQ(a.components[0].phase, 30);
    EXPECT_EQ(a.components[1].kind, SignalComponent::Kind::ComplexTone);
    // A complex tone keeps a negative frequency as written: -2.5e5 stays -2.5e5.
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
    // Sections map to ports in order: [AIN] is 0, [BIN] 1, [DIN] 3. Here chirp, impulse and dc
    // make three components, and "eni rate" sets the pattern instead.
    EXPECT_EQ(s.ports[3].components.size(), 3u);
    EXPECT_EQ(s.ports[3].eni.kind, EniPattern::Kind::Rate);
    EXPECT_EQ(s.clocks.oscillatorHz, 61.44e6);
    EXPECT_EQ(s.clocks.j2Hz, 10e6);
    EXPECT_EQ(s.clocks.j4Hz, 20e6);
    EXPECT_EQ(s.carrierOffset[1], -2);
    // carrier_offset reads hexadecimal as well as decimal: 0x10 gives 16.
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
         "line 2: oscillator needs one clock rate in Hz (1 <= rate <= 1e9)"},
        {"[AIN]\nwobble 3\n", "line 2: unknown setting 'wobble'"},
        {"[AIN]\nchirp 0 1e6 0 -6\n", "line 2: chirp needs: f0 f1 period level (period > 0)"},
        // Values whose phases, times or sums would overflow to infinity and
        // give samples that are no number (the first found by fuzzing).
        {"; every,kindy,kind of  sees\n[BIN]\nctone -1e308 -1; eve0 of  sees\n",
         "line 3: ctone needs |frequency| <= 1e12 Hz"},
        {"[AIN]\ntone 1.0000001e12 -6\n", "line 2: tone needs |frequency| <= 1e12 Hz"},
        {"[AIN]\ntone 1e6 101\n", "line 2: tone needs a level <= 100 dBFS"},
        {"[AIN]\nnoise 1e300\n", "line 2: noise needs a level <= 100 dBFS"},
        {"[AIN]\nchirp 0 -2e12 1 -6\n", "line 2: chirp needs |f0| and |f1| <= 1e12 Hz"},
        {"[AIN]\nchirp 1e308 0 1 -6\n", "line 2: chirp needs |f0| and |f1| <= 1e12 Hz"},
        {"[AIN]\nchirp 0 1e6 1 1e3\n", "line 2: chirp needs a level <= 100 dBFS"},
        {"[AIN]\ndc 1e308\n", "line 2: dc needs |value| <= 1e6"},
        {"[AIN]\nimpulse 5 -1e308\n", "line 2: impulse needs |value| <= 1e6"},
        {"[AIN]\neni rate 1e13\n", "line 2: eni rate needs a rate in Hz (0 to 1e12)"},
        {"[BOARD]\nj4 1e-300\n", "line 2: j4 needs one clock rate in Hz (1 <= rate <= 1e9)"},
        {"[BOARD]\nsynci at 9223372036854775807\n",
         "line 2: synci at: the pulse runs past the last clock (2^63 - 1)"},
    };
    // The limits these cases probe are |frequency| <= 1e12 Hz, level <= 100 dBFS, |dc| and
    // |impulse| <= 1e6, eni rate 0 to 1e12 and clock rates 1 to 1e9 Hz. A synci at 2^63 - 1 is
    // refused because the pulse would pass the last clock.
    for (const auto& c : cases) {
        SignalSettings s = defaultSignalSettings();
        std::string error;
        EXPECT_FALSE(parseSignalSettings(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
        // The AIN defaults are a tone plus noise, so a count of 2 shows the refused text changed
        // nothing there.
        EXPECT_EQ(s.ports[0].components.size(), 2u);  // still the defaults
    }
}

// Every limit is inclusive, so each value exactly at its bound is read. Phases and chirp periods
// have no upper cap (1e300 passes), and a level is only bounded above, so -1e300 passes.
TEST(SignalSettings, ValuesAtTheBoundsAreRead) {
    const char* text =
        "[AIN]\n"
        "tone -1e12 100 1e300\n"
        "chirp 1e12 -1e12 1e300 -1e300\n"
        "dc -1e6\n"
        "impulse 1 1e6\n"
        "eni rate 1e12\n"
        "[BOARD]\n"
        "oscillator 1 ; j2 1e9\n"
        "synci at 9223372036854775806\n";
    SignalSettings s;
    std::string error;
    ASSERT_TRUE(parseSignalSettings(text, s, error)) << error;
    // Four components: tone, chirp, dc and impulse. The eni line goes to the port's pattern.
    ASSERT_EQ(s.ports[0].components.size(), 4u);
    EXPECT_EQ(s.ports[0].components[0].frequency, -1e12);
    EXPECT_EQ(s.ports[0].components[1].frequency1, -1e12);
    EXPECT_EQ(s.ports[0].eni.rate, 1e12);
    EXPECT_EQ(s.clocks.oscillatorHz, 1);
    // 2^63 - 2 is the largest accepted synci at, one below the value refused in the bad-line
    // cases.
    EXPECT_EQ(s.syncIn.at, 9223372036854775806);
}

// Frequencies and rates are typed as at the menus' prompts; levels, phases
// and periods are plain numbers.
TEST(SignalSettings, FrequenciesTakeTheMenusUnits) {
    // Each case pairs a text with a function that picks one field, so one loop covers tones,
    // chirps, ENI rates and board clocks. A unit (k, M, with or without Hz) may touch the number
    // or follow after a space. In "65 MHz -6 30" the unit is consumed, so the phase still reads
    // 30.
    const struct {
        const char* text;
        double (*value)(const SignalSettings&);
        double expected;
    } cases[] = {
        {"[AIN]\ntone 10.7MHz -6\n",
         [](const SignalSettings& s) { return s.ports[0].components[0].frequency; }, 10.7e6},
        {"[AIN]\ntone 65 MHz -6 30\n",
         [](const SignalSettings& s) { return s.ports[0].components[0].frequency; }, 65e6},
        {"[AIN]\ntone 65 MHz -6 30\n",
         [](const SignalSettings& s) { return s.ports[0].components[0].phase; }, 30},
        {"[BIN]\nctone -150k -20\n",
         [](const SignalSettings& s) { return s.ports[1].components[0].frequency; }, -150e3},
        {"[AIN]\nchirp 1k 2.5 MHz 0.01 -6\n",
         [](const SignalSettings& s) { return s.ports[0].components[0].frequency1; }, 2.5e6},
        {"[AIN]\nchirp 1kHz 2.5 MHz 0.01 -6\n",
         [](const SignalSettings& s) { return s.ports[0].components[0].frequency; }, 1e3},
        {"[AIN]\neni rate 1 kHz\n", [](const SignalSettings& s) { return s.ports[0].eni.rate; },
         1e3},
        {"[BOARD]\noscillator 61.44 MHz ; j2 10M\n",
         [](const SignalSettings& s) { return s.clocks.oscillatorHz; }, 61.44e6},
        {"[BOARD]\noscillator 61.44 MHz ; j2 10M\n",
         [](const SignalSettings& s) { return s.clocks.j2Hz; }, 10e6},
    };
    // EXPECT_DOUBLE_EQ allows a few ulps, because a number scaled by its unit need not round to
    // the same double as the literal.
    for (const auto& c : cases) {
        SignalSettings s;
        std::string error;
        ASSERT_TRUE(parseSignalSettings(c.text, s, error)) << c.text << error;
        EXPECT_DOUBLE_EQ(c.value(s), c.expected) << c.text;
    }
    // Units belong to frequencies only: "-6k" and a lone "k" after the level are refused. A
    // misspelt suffix and "nan" are refused too. "2 GHz" is refused with the clock-rate message.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[AIN]\ntone 1e6 -6k\n", "line 2: tone needs: frequency level [phase]"},
        {"[AIN]\ntone 1e6 -6 k\n", "line 2: tone needs: frequency level [phase]"},
        {"[AIN]\ntone 10.7MHzz -6\n", "line 2: tone needs: frequency level [phase]"},
        {"[AIN]\ntone nan -6\n", "line 2: tone needs: frequency level [phase]"},
        {"[BOARD]\noscillator 2 GHz\n",
         "line 2: oscillator needs one clock rate in Hz (1 <= rate <= 1e9)"},
    };
    for (const auto& c : bad) {
        SignalSettings s = defaultSignalSettings();
        std::string error;
        EXPECT_FALSE(parseSignalSettings(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// "every R PHASE" keeps its clocks with the phase taken within the period,
// so clock - phase cannot overflow for the most negative phase. ENI every R,
// SyncI every R + 1.
TEST(SignalSettings, PatternPhasesAreTakenWithinTheirPeriod) {
    // Each case gives the phase text, the ENI period, and the phases expected for ENI (period R)
    // and SyncI (period R + 1). They are remainders in [0, period). Example: phase -3 gives -3 mod
    // 4 = 1 for ENI and -3 mod 5 = 2 for SyncI.
    const struct {
        const char* phase;
        std::int64_t period;
        std::int64_t eniPhase;
        std::int64_t syncPhase;
    } cases[] = {
        {"1", 4, 1, 1},
        {"-3", 4, 1, 2},
        {"9", 4, 1, 4},
        {"-9223372036854775808", 3, 1, 0},
        {"9223372036854775807", 10, 7, 7},
        {"0", 1, 0, 0},
    };
    for (const auto& c : cases) {
        // The phase is spliced in as text, so the int64 extremes reach the reader unchanged. SyncI
        // gets period + 1 so its reduction differs from ENI's.
        std::string text = "[AIN]\neni every " + std::to_string(c.period) + " " + c.phase +
                           "\n[BOARD]\nsynci every " + std::to_string(c.period + 1) + " " +
                           c.phase + "\n";
        SignalSettings s;
        std::string error;
        ASSERT_TRUE(parseSignalSettings(text, s, error)) << text << error;
        EXPECT_EQ(s.ports[0].eni.phase, c.eniPhase) << text;
        EXPECT_EQ(s.syncIn.phase, c.syncPhase) << text;
    }
}

// A missing file is not an error: the call succeeds, found is false and s keeps what it held. A
// bad file fails with found true, and the error is the path, ", ", then the line message.
TEST(SignalSettings, MissingFileKeepsDefaultsBadFileNamesPathAndLine) {
    SignalSettings s = defaultSignalSettings();
    // found starts true, so the first call must be what clears it.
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

// These are the values a missing file leaves in place. The bad-line tests rely on AIN having
// exactly two components.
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
