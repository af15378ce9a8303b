// Settings of the board's input signal generators (one per port A-D) and of
// its clock sources, as read from qrx-sim.ini.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/signal/sim_clocks.h"
#include "sim/signal/sync_in_pattern.h"

namespace qrx::sim {

struct SignalComponent {
    enum class Kind { Tone, ComplexTone, Noise, Chirp, Dc, Impulse };
    Kind kind = Kind::Tone;
    double frequency = 0;    // tone, ctone; chirp f0
    double frequency1 = 0;   // chirp f1
    double period = 0;       // chirp period in seconds
    double level = 0;        // dBFS (tone, ctone, noise, chirp)
    double phase = 0;        // degrees
    double value = 0;        // dc, impulse
    std::int64_t every = 1;  // impulse period in clocks
};

struct EniPattern {
    enum class Kind { Always, Off, Every, Rate };
    Kind kind = Kind::Always;
    std::int64_t every = 1;
    std::int64_t phase = 0;  // Every: 0..every-1 as read (the same clocks as the file's phase)
    double rate = 0;
};

struct PortFormat {
    bool floating = false;
    int code = 0;           // float code 1-10
    int exponentRange = 0;  // K
    bool offsetBinary = false;
};

// Signals one port may sum: far beyond any bench set-up, and a bound on the
// time every simulated clock costs (each one is computed on every sample).
inline constexpr std::size_t kMaxSignalsPerPort = 256;

struct PortSignal {
    std::vector<SignalComponent> components;
    EniPattern eni;
    PortFormat format;
    int complexDelay = 0;  // 0 real, else Q this many clocks after I
    std::uint32_t seed = 1;
};

struct SignalSettings {
    std::array<PortSignal, 4> ports;
    SimClocks clocks;
    std::array<std::int64_t, 4> carrierOffset{};
    std::array<std::int64_t, 4> timingOffset{};
    SyncInPattern syncIn;  // low unless the file pulses it
};

// AIN tone 1 MHz -6 dBFS + noise -100 dBFS; BIN tone 5 MHz -10 dBFS; CIN chirp
// 0 to 10 MHz over 10 ms at -6 dBFS; DIN silence; 65 MHz clocks.
SignalSettings defaultSignalSettings();

// Parses the text of a settings file. On a bad line returns false with
// `error` naming the line ("line N: ...") and leaves `out` untouched.
// Frequencies, levels, values and clock rates out of the bounds that keep
// the generators' arithmetic finite are bad lines.
bool parseSignalSettings(const std::string& text, SignalSettings& out, std::string& error);

// Reads a settings file. A missing file is not an error: `out` keeps the
// defaults and `found` is false. A bad file: false, error names file and line
// (or why it cannot be read: not a regular file, too large).
bool loadSignalSettings(const std::string& path, SignalSettings& out, bool& found,
                        std::string& error);

}  // namespace qrx::sim
