/*
 * Turns the text of a signal settings file into a SignalSettings. parseSignalSettings feeds each
 * line to Parser::line, which skips blank and comment lines and switches section on [ain] to [din]
 * or [board]. Board lines go to board(), possibly several per line split by ';'; port lines go to
 * port(), which drops everything after the first ';'. words() splits a line and joins a trailing
 * unit to its number, and every setting checks its count and range. The first bad line stops
 * parsing with "line N: reason" and leaves the caller's settings untouched; loadSignalSettings
 * adds bounded file reading, where a missing file is not an error.
 */
#include "sim/signal/signal_settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/input_file.h"
#include "base/real_with_unit.h"

namespace qrx::sim {

namespace {

using Kind = SignalComponent::Kind;

// Bounds that keep every phase, time and sum the generators compute finite
// for any clock count (t = n / CLK stays below 2^63 s): a sample that is not
// a number has no input word. The messages below quote them.
constexpr double kMaxFrequencyHz = 1e12;  // tone, ctone, chirp, eni rate
// The board clock rates (oscillator, j2, j4) must lie in [kMinClockHz, kMaxClockHz], which board()
// checks.
constexpr double kMinClockHz = 1;
constexpr double kMaxClockHz = 1e9;
// Only an upper bound: a level in dBFS can be as negative as the number allows.
constexpr double kMaxLevelDbfs = 100;  // tone, ctone, noise, chirp
constexpr double kMaxValue = 1e6;      // dc, impulse (fractions of full scale)

// fabs allows negative frequencies down to -1e12; a NaN fails the comparison and is rejected.
bool frequencyInRange(double f) {
    return std::fabs(f) <= kMaxFrequencyHz;
}

// The phase of a pattern "every R clocks from clock phase" as 0..R-1, so that
// clock - phase cannot overflow.
std::int64_t phaseWithinPeriod(std::int64_t phase, std::int64_t period) {
    std::int64_t r = phase % period;
    return r < 0 ? r + period : r;
}

// Sets only the kind, frequency and level, leaving other fields at their defaults; it also builds
// noise (frequency 0) and chirps.
SignalComponent tone(Kind kind, double f, double level) {
    SignalComponent c;
    c.kind = kind;
    c.frequency = f;
    c.level = level;
    return c;
}

// A word that is only a unit ("MHz", "k") belongs to the number before it,
// so "65 MHz" reads as the menus read it.
bool unitOnly(const std::string& w) {
    return !w.empty() && std::isalpha(static_cast<unsigned char>(w[0])) &&
           scanRealWithUnit("1" + w).has_value();
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) {
        // The out.size() > 1 test means a unit joins only a value, never the key: "tone 65 MHz -6"
        // gives "tone", "65MHz", "-6".
        if (out.size() > 1 && unitOnly(w))
            out.back() += w;
        else
            out.push_back(w);
    }
    return out;
}

bool number(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    // The whole string must be consumed, with no range error, and the value must be finite, so
    // "1e400", "inf" and "2x" are rejected. errno is cleared first because strtod sets it only on
    // failure.
    return end && *end == '\0' && errno == 0 && std::isfinite(v);
}

// A frequency or rate: a number with the menus' units (k, M, G, Hz).
bool frequency(const std::string& s, double& v) {
    auto value = scanFrequency(s);
    if (!value) return false;
    v = *value;
    return true;
}

bool integer(const std::string& s, std::int64_t& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts prefixes: "0x10" reads as 16, and a leading zero means octal, so "010" reads
    // as 8. A value outside long long sets ERANGE and is rejected.
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (!end || *end != '\0' || errno != 0) return false;
    v = x;
    return true;
}

std::string lower(std::string s) {
    // The cast to unsigned char avoids passing tolower a negative char, which is undefined.
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// section_ is -1 before any header, 0 to 3 for ports A to D, and kBoard (4) for [board].
class Parser {
  public:
    explicit Parser(SignalSettings& s) : s_(s) {}

    // Returns an empty string or the reason the line is bad.
    std::string line(const std::string& raw) {
        std::string text = raw;
        // Dropping a trailing '\r' lets files with CRLF line endings parse.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == ';' || text[first] == '#') return {};
        if (text[first] == '[') return section(text.substr(first));
        if (section_ < 0) return "settings before the first section";
        if (section_ == kBoard) {
            // Several board settings may share a line, separated by ';'.
            std::stringstream parts(text);
            std::string part;
            bool firstPart = true;
            while (std::getline(parts, part, ';')) {
                auto w = words(part);
                if (w.empty()) {
                    firstPart = false;
                    continue;
                }
                // After the first part, a part not starting with a board key ends the line as a
                // comment: "oscillator 65 MHz; j2 10 MHz; ADC clock" sets two rates. An unknown
                // key in the first part is still an error from board().
                if (!firstPart && !isBoardKey(lower(w[0]))) break;  // a plain comment
                std::string err = board(w);
                if (!err.empty()) return err;
                firstPart = false;
            }
            return {};
        }
        // In a port section, everything from the first ';' on is a comment.
        auto semi = text.find(';');
        auto w = words(semi == std::string::npos ? text : text.substr(0, semi));
        if (w.empty()) return {};
        return port(w);
    }

  private:
    static constexpr int kBoard = 4;

    std::string section(const std::string& text) {
        auto close = text.find(']');
        if (close == std::string::npos) return "missing ']'";
        // The name is taken up to the first ']' and matched case-insensitively; text after ']' is
        // ignored. Index i of kNames is the value of section_.
        std::string name = lower(text.substr(1, close - 1));
        static const char* kNames[] = {"ain", "bin", "cin", "din", "board"};
        for (int i = 0; i < 5; ++i)
            if (name == kNames[i]) {
                section_ = i;
                return {};
            }
        return "unknown section [" + text.substr(1, close - 1) + "]";
    }

    static bool isBoardKey(const std::string& k) {
        return k == "oscillator" || k == "j2" || k == "j4" || k == "carrier_offset" ||
               k == "timing_offset" || k == "synci";
    }

    std::string board(const std::vector<std::string>& w) {
        std::string key = lower(w[0]);
        if (key == "oscillator" || key == "j2" || key == "j4") {
            double hz;
            // The rate must be exactly one value after the key; the ternary below picks which
            // clock field receives it.
            if (w.size() != 2 || !frequency(w[1], hz) || hz < kMinClockHz || hz > kMaxClockHz)
                return key + " needs one clock rate in Hz (1 <= rate <= 1e9)";
            (key == "oscillator" ? s_.clocks.oscillatorHz
             : key == "j2"       ? s_.clocks.j2Hz
                                 : s_.clocks.j4Hz) = hz;
            return {};
        }
        if (key == "carrier_offset" || key == "timing_offset") {
            // Exactly four integers after the key, one per channel, as in "carrier_offset 0 0 0
            // 0".
            if (w.size() != 5) return key + " needs four integers, one per channel";
            auto& dst = key == "carrier_offset" ? s_.carrierOffset : s_.timingOffset;
            for (int c = 0; c < 4; ++c)
                if (!integer(w[c + 1], dst[c]))
                    return key + ": '" + w[c + 1] + "' is not an integer";
            return {};
        }
        if (key == "synci") return syncIn(w);
        return "unknown setting '" + w[0] + "'";
    }

    std::string syncIn(const std::vector<std::string>& w) {
        static const char* kUsage = "synci needs: off, at CLOCK [WIDTH] or every R [PHASE [WIDTH]]";
        std::string a = w.size() >= 2 ? lower(w[1]) : "";
        // p is assigned to s_.syncIn only after every check passes, so a bad synci line keeps the
        // previous pattern.
        SyncInPattern p;
        if (a == "off" && w.size() == 2) {
            p.kind = SyncInPattern::Kind::Off;
        } else if (a == "at" && (w.size() == 3 || w.size() == 4)) {
            p.kind = SyncInPattern::Kind::At;
            if (!integer(w[2], p.at) || p.at < 0) return "synci at needs a clock >= 0";
            if (w.size() == 4 && (!integer(w[3], p.width) || p.width < 1))
                return "synci at: the width is a number of clocks >= 1";
            // Subtracting instead of adding keeps the check from overflowing: at must be no later
            // than kNever - width.
            if (p.width > SyncInPattern::kNever - p.at)
                return "synci at: the pulse runs past the last clock (2^63 - 1)";
        } else if (a == "every" && w.size() >= 3 && w.size() <= 5) {
            p.kind = SyncInPattern::Kind::Every;
            // The width check below relies on every, which is already read here, to keep the width
            // below the period.
            if (!integer(w[2], p.every) || p.every < 2) return "synci every needs a period >= 2";
            if (w.size() >= 4 && !integer(w[3], p.phase)) return "synci every: bad phase";
            if (w.size() == 5 && (!integer(w[4], p.width) || p.width < 1 || p.width >= p.every))
                return "synci every: the width is 1 to R - 1 clocks";
            p.phase = phaseWithinPeriod(p.phase, p.every);
        } else {
            return kUsage;
        }
        s_.syncIn = p;
        return {};
    }

    std::string port(const std::vector<std::string>& w) {
        PortSignal& p = s_.ports[section_];
        std::string key = lower(w[0]);
        std::vector<double> v;
        // Which values are frequencies: the tones' first, the chirp's first two.
        const std::size_t frequencies = key == "chirp" ? 2 : (key == "tone" || key == "ctone");
        for (std::size_t i = 1; i < w.size(); ++i) {
            double x;
            const bool ok = i <= frequencies ? frequency(w[i], x) : number(w[i], x);
            v.push_back(ok ? x : NAN);
        }
        // Only checks indices inside v, so each caller tests v.size() separately.
        auto numeric = [&](std::size_t from, std::size_t n) {
            for (std::size_t i = from; i < from + n && i < v.size(); ++i)
                if (std::isnan(v[i])) return false;
            return true;
        };
        if (key == "tone" || key == "ctone") {
            if (v.size() < 2 || v.size() > 3 || !numeric(0, v.size()))
                return key + " needs: frequency level [phase]";
            if (!frequencyInRange(v[0])) return key + " needs |frequency| <= 1e12 Hz";
            if (v[1] > kMaxLevelDbfs) return key + " needs a level <= 100 dBFS";
            SignalComponent c = tone(key == "tone" ? Kind::Tone : Kind::ComplexTone, v[0], v[1]);
            if (v.size() == 3) c.phase = v[2];
            p.components.push_back(c);
        } else if (key == "noise") {
            if (v.size() != 1 || !numeric(0, 1)) return "noise needs: level";
            if (v[0] > kMaxLevelDbfs) return "noise needs a level <= 100 dBFS";
            p.components.push_back(tone(Kind::Noise, 0, v[0]));
        } else if (key == "chirp") {
            if (v.size() != 4 || !numeric(0, 4) || v[2] <= 0)
                return "chirp needs: f0 f1 period level (period > 0)";
            if (!frequencyInRange(v[0]) || !frequencyInRange(v[1]))
                return "chirp needs |f0| and |f1| <= 1e12 Hz";
            if (v[3] > kMaxLevelDbfs) return "chirp needs a level <= 100 dBFS";
            SignalComponent c = tone(Kind::Chirp, v[0], v[3]);
            c.frequency1 = v[1];
            c.period = v[2];
            p.components.push_back(c);
        } else if (key == "dc") {
            if (v.size() != 1 || !numeric(0, 1)) return "dc needs: value";
            if (std::fabs(v[0]) > kMaxValue) return "dc needs |value| <= 1e6";
            SignalComponent c;
            c.kind = Kind::Dc;
            c.value = v[0];
            p.components.push_back(c);
        } else if (key == "impulse") {
            // The period is read from w[1] as an integer; v[0] holds the same word as a double and
            // goes unused, and v[1] is the value.
            std::int64_t every;
            if (w.size() != 3 || !integer(w[1], every) || every < 1 || !numeric(1, 1))
                return "impulse needs: period-in-clocks value";
            if (std::fabs(v[1]) > kMaxValue) return "impulse needs |value| <= 1e6";
            SignalComponent c;
            c.kind = Kind::Impulse;
            c.every = every;
            c.value = v[1];
            p.components.push_back(c);
        } else if (key == "silence") {
            if (w.size() != 1) return "silence takes no values";
            // Clears the components given so far in this section, so later lines start from
            // nothing.
            p.components.clear();
        } else if (key == "eni") {
            return eni(p, w);
        } else if (key == "format") {
            return format(p, w);
        } else if (key == "offset") {
            if (w.size() != 2) return "offset needs: yes|no";
            return yesNo(w[1], p.format.offsetBinary);
        } else if (key == "complex") {
            std::string a = w.size() == 2 ? lower(w[1]) : "";
            if (a == "no")
                p.complexDelay = 0;
            else if (a == "1" || a == "2")
                p.complexDelay = a[0] - '0';
            else
                return "complex needs: no, 1 or 2";
        } else if (key == "seed") {
            // Reading into int64 allows a range check to 0..2^32-1 before narrowing to uint32_t.
            std::int64_t seed;
            if (w.size() != 2 || !integer(w[1], seed) || seed < 0 || seed > 0xFFFFFFFFLL)
                return "seed needs an integer 0..4294967295";
            p.seed = static_cast<std::uint32_t>(seed);
        } else {
            return "unknown setting '" + w[0] + "'";
        }
        return {};
    }

    static std::string yesNo(const std::string& s, bool& out) {
        std::string a = lower(s);
        if (a == "yes")
            out = true;
        else if (a == "no")
            out = false;
        else
            return "expected yes or no, found '" + s + "'";
        return {};
    }

    std::string eni(PortSignal& p, const std::vector<std::string>& w) {
        std::string a = w.size() >= 2 ? lower(w[1]) : "";
        EniPattern e;
        if (a == "always" && w.size() == 2) {
            e.kind = EniPattern::Kind::Always;
        } else if (a == "off" && w.size() == 2) {
            e.kind = EniPattern::Kind::Off;
        } else if (a == "every" && (w.size() == 3 || w.size() == 4)) {
            e.kind = EniPattern::Kind::Every;
            if (!integer(w[2], e.every) || e.every < 1) return "eni every needs a period >= 1";
            if (w.size() == 4 && !integer(w[3], e.phase)) return "eni every: bad phase";
            e.phase = phaseWithinPeriod(e.phase, e.every);
        } else if (a == "rate" && w.size() == 3) {
            e.kind = EniPattern::Kind::Rate;
            // A rate of 0 is accepted.
            if (!frequency(w[2], e.rate) || e.rate < 0 || e.rate > kMaxFrequencyHz)
                return "eni rate needs a rate in Hz (0 to 1e12)";
        } else {
            return "eni needs: always, off, every R [phase] or rate Hz";
        }
        p.eni = e;
        return {};
    }

    std::string format(PortSignal& p, const std::vector<std::string>& w) {
        std::string a = w.size() >= 2 ? lower(w[1]) : "";
        // Starts from the port's current format, so "format fixed" keeps the earlier code and
        // exponent range, and keeps the offset unless "offset yes|no" follows.
        PortFormat f = p.format;
        std::size_t next;
        if (a == "fixed") {
            f.floating = false;
            next = 2;
        } else if (a == "float") {
            std::int64_t code, k;
            if (w.size() < 4 || !integer(w[2], code) || code < 1 || code > 10 ||
                !integer(w[3], k) || k < 0 || k > 7)
                return "format float needs: CODE (1-10) K (0-7)";
            f.floating = true;
            f.code = static_cast<int>(code);
            f.exponentRange = static_cast<int>(k);
            next = 4;
        } else {
            return "format needs: fixed or float CODE K";
        }
        if (w.size() > next) {
            std::string o = lower(w[next]);
            // A trailing comma is allowed, as in "format fixed offset, no"; o is never empty
            // because words() yields no empty words.
            if (o.back() == ',') o.pop_back();
            if (o != "offset" || w.size() != next + 2) return "format: expected offset yes|no";
            std::string err = yesNo(w[next + 1], f.offsetBinary);
            if (!err.empty()) return err;
        }
        p.format = f;
        return {};
    }

    SignalSettings& s_;
    int section_ = -1;
};

}  // namespace

SignalSettings defaultSignalSettings() {
    SignalSettings s;
    // Port A gets a 1 MHz tone at -6 dBFS with noise at -100, port B a 5 MHz tone at -10, and port
    // C a chirp from 0 to 10 MHz with period 0.01 at -6; port D keeps SignalSettings' defaults.
    s.ports[0].components = {tone(Kind::Tone, 1e6, -6), tone(Kind::Noise, 0, -100)};
    s.ports[1].components = {tone(Kind::Tone, 5e6, -10)};
    SignalComponent chirp = tone(Kind::Chirp, 0, -6);
    chirp.frequency1 = 10e6;
    chirp.period = 0.01;
    s.ports[2].components = {chirp};
    return s;
}

bool parseSignalSettings(const std::string& text, SignalSettings& out, std::string& error) {
    // A file describes the whole set-up: ports it does not mention are silent.
    SignalSettings s;
    Parser parser(s);
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string err = parser.line(raw);
        // Component counts of all ports are checked after every line, so the line that adds the
        // signal past kMaxSignalsPerPort is the one reported.
        for (const PortSignal& port : s.ports)
            if (err.empty() && port.components.size() > kMaxSignalsPerPort)
                err = "more than " + std::to_string(kMaxSignalsPerPort) +
                      " signals on one port";
        if (!err.empty()) {
            error = "line " + std::to_string(number) + ": " + err;
            return false;
        }
    }
    // The caller's settings are replaced only here, once every line has parsed.
    out = s;
    return true;
}

bool loadSignalSettings(const std::string& path, SignalSettings& out, bool& found,
                        std::string& error) {
    // A settings file is a few hundred bytes; the bound keeps a wrong file
    // (or /dev/zero) from being read whole into memory.
    InputFileProblem problem;
    int readError;
    auto text = readInputFile(path, kTextInputBound, problem, readError);
    // Only a missing file yields found == false with success, leaving out unchanged; any other
    // read problem, including exceeding kTextInputBound, is an error that names the path.
    found = problem != InputFileProblem::Missing;
    if (!found) return true;
    if (!text) {
        error = path + ", " + describeInputFileProblem(problem, readError, kTextInputBound);
        return false;
    }
    std::string err;
    if (!parseSignalSettings(*text, out, err)) {
        error = path + ", " + err;
        return false;
    }
    return true;
}

}  // namespace qrx::sim
