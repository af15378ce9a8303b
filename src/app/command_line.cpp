/*
 * Turns qrx-eval's arguments into a CommandLine, or an error message when they are wrong (an empty
 * string means success). parseArguments walks argv and handles the global options. If the first
 * non-option word names response, plot, capture, sweep, measure or serve, it hands the rest of
 * argv to that word's parser and stops. Otherwise non-options collect as positionals, and at the
 * end these pick compute, program, batch or make-sim-bitstream, or name the set for the menus. The
 * helpers optionValue, parseNumber and wholeNumber are shared by the parsers. parseCommandLine
 * adds the --force check, and usageText holds the help text.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/real_with_unit.h"
#include "sim/board/sim_fault_option.h"

namespace qrx {

namespace {

// Only the "--name=value" form is accepted. A bare "--board" returns false and is later reported
// as an unknown option, while "--board=" gives an empty value. The '=' test also keeps
// "--sim-vcd-duration=5" from matching "--sim-vcd", because character 9 of that argument is '-'.
bool takeValue(std::string_view arg, std::string_view option, std::string& value) {
    if (!arg.starts_with(option) || arg.size() <= option.size() || arg[option.size()] != '=')
        return false;
    value = std::string(arg.substr(option.size() + 1));
    return true;
}

// A whole argument as a finite number.
bool parseNumber(std::string_view text, double& value) {
    // strtod needs a NUL-terminated string and a string_view does not guarantee one, hence the
    // copy.
    const std::string s(text);
    if (s.empty()) return false;
    char* end = nullptr;
    // errno is cleared so that only this call's ERANGE counts. "1e999" fails on ERANGE, "12abc"
    // fails because `end` stops early, and "inf" or "nan" parse but fail the finiteness test.
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(value);
}

// An option's value: "--name=value" or "--name value" (the next argument).
bool optionValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view name,
                 std::string& value, std::string& error) {
    // Returns true whenever the argument is this option, even when the value is missing. In that
    // case `error` is set and `value` is left alone, so callers must check `error` after a true
    // result. A false result means the argument is some other one.
    std::string_view arg = args[i];
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    if (arg != name) return false;
    // A separated option at the end of the list has no value to take.
    if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return true;
    }
    // The next argument is consumed by advancing the caller's index, so the caller's loop skips
    // it. It is taken as it stands: "--start --stop" makes "--stop" the value.
    value = std::string(args[++i]);
    return true;
}

// "-o FILE"; false when the argument is another one.
bool outputFileOption(const std::vector<std::string_view>& args, std::size_t& i,
                      std::string& file, std::string& error) {
    std::string value;
    if (!optionValue(args, i, "-o", value, error)) return false;
    // "-o=" or an empty next argument is refused. A missing next argument already has
    // optionValue's error.
    if (error.empty() && value.empty()) error = "-o needs a file name";
    file = value;
    return true;
}

// A frequency option (--start HZ): a number with the menus' units; false
// when the argument is another one.
bool frequencyOption(const std::vector<std::string_view>& args, std::size_t& i,
                     const char* name, std::optional<double>& field, std::string& error) {
    std::string value;
    if (!optionValue(args, i, name, value, error)) return false;
    if (!error.empty()) return true;
    // scanFrequency's empty result marks text it could not read as a frequency.
    field = scanFrequency(value);
    if (!field)
        error = std::string(name) + " takes a frequency such as 150k or 10.7MHz, not \"" + value +
                "\"";
    return true;
}

// Receives only the arguments after "response". Options and the one SET may come in any order.
std::string parseResponseArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    ResponseRequest& r = out.response;
    std::vector<std::string> sets;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value, error;
        if (optionValue(args, i, "--channel", value, error)) {
            if (!error.empty()) return error;
            double n = 0;
            // The value is read as a double and then required to be whole, so "2.0" gives channel
            // 2 and "2.5" is refused.
            if (!parseNumber(value, n) || n != std::floor(n) || n < 0 || n > 3)
                return "--channel takes 0, 1, 2 or 3, not \"" + value + "\"";
            r.channel = static_cast<int>(n);
            continue;
        }
        bool matched = false;
        // The three frequency options are tried in turn. A false result from frequencyOption only
        // means this argument is not that option.
        for (auto [name, field] : {std::pair{"--start", &r.start}, std::pair{"--stop", &r.stop},
                                   std::pair{"--step", &r.step}}) {
            if (!frequencyOption(args, i, name, *field, error)) continue;
            if (!error.empty()) return error;
            matched = true;
            break;
        }
        if (matched) continue;
        // A lone "-" is taken as a SET, not as an option.
        if (args[i].starts_with("-") && args[i] != "-")
            return "unknown response option " + std::string(args[i]);
        sets.emplace_back(args[i]);
    }
    // Both zero and two or more SETs are refused.
    if (sets.size() != 1) return "response takes exactly one SET";
    // Written as a negated test so that 0 and negative steps are refused.
    if (r.step && !(*r.step > 0)) return "--step must be above 0 Hz";
    r.set = sets.front();
    out.action = CommandLine::Action::Response;
    return {};
}

std::string parsePlotArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value, error;
        if (optionValue(args, i, "-o", value, error)) {
            if (!error.empty()) return error;
            // A later -o replaces an earlier one, and -o may stand before, between or after the
            // files.
            out.plotOutput = value;
            continue;
        }
        if (args[i].starts_with("-") && args[i] != "-")
            return "unknown plot option " + std::string(args[i]);
        out.plotFiles.emplace_back(args[i]);
    }
    if (out.plotFiles.empty()) return "plot takes at least one FILE";
    out.action = CommandLine::Action::Plot;
    return {};
}

// A whole number from `lowest` to `highest`.
bool wholeNumber(const std::string& text, long lowest, long highest, long& value) {
    double n = 0;
    if (!parseNumber(text, n) || n != std::floor(n) || n < lowest || n > highest) return false;
    value = static_cast<long>(n);
    return true;
}

// The options a board subcommand takes after its name, then its one SET.
// `option` handles one option (false: not one of its own) and sets `error`.
template <typename OptionHandler>
std::string parseSetSubcommand(const std::vector<std::string_view>& args, const char* name,
                               std::string& set, bool& staleOk, OptionHandler option) {
    std::vector<std::string> sets;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        // --stale-ok is handled here, before `option`, so every set subcommand accepts it after
        // its name.
        if (args[i] == "--stale-ok") {
            staleOk = true;
            continue;
        }
        // `option` returns false for arguments that are not its own. They then become SETs, or,
        // when they start with '-', an unknown-option error.
        if (option(args, i, error)) {
            if (!error.empty()) return error;
            continue;
        }
        if (args[i].starts_with("-") && args[i] != "-")
            return "unknown " + std::string(name) + " option " + std::string(args[i]);
        sets.emplace_back(args[i]);
    }
    if (sets.size() != 1) return std::string(name) + " takes exactly one SET";
    set = sets.front();
    return {};
}

// The largest capture the board's memory holds: 2^18 words.
constexpr long kMostCaptureGroups = 262144;

std::string parseCaptureArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    CaptureCommand& c = out.capture;
    return parseSetSubcommand(
        args, "capture", c.set, c.staleOk,
        [&c](const std::vector<std::string_view>& a, std::size_t& i, std::string& error) {
            std::string value;
            if (optionValue(a, i, "--groups", value, error)) {
                // `c.groups` is written only when the count is within 1 to 262144.
                if (error.empty() && !wholeNumber(value, 1, kMostCaptureGroups, c.groups))
                    error = "--groups takes a number of sample groups from 1 to 262144, not \"" +
                            value + "\"";
                return true;
            }
            // Anything other than --groups goes on to -o. A false result there means the argument
            // is neither option.
            return outputFileOption(a, i, c.file, error);
        });
}

std::string parseSweepArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    SweepCommand& c = out.sweep;
    std::string error = parseSetSubcommand(
        args, "sweep", c.set, c.staleOk,
        [&c](const std::vector<std::string_view>& a, std::size_t& i, std::string& error) {
            std::string value;
            for (auto [name, field] : {std::pair{"--start", &c.start},
                                       std::pair{"--stop", &c.stop}, std::pair{"--step", &c.step}})
                if (frequencyOption(a, i, name, *field, error)) return true;
            if (optionValue(a, i, "--word", value, error)) {
                long word = 0;
                char* end = nullptr;
                // Base 0 lets strtol read 0x4000 as hex, 040 as octal and 16384 as decimal.
                word = std::strtol(value.c_str(), &end, 0);
                if (error.empty() &&
                    (value.empty() || *end != '\0' || word < -32768 || word > 65535))
                    error = "--word takes a 16-bit word such as 0x4000, not \"" + value + "\"";
                c.word = static_cast<std::uint16_t>(word);
                return true;
            }
            return outputFileOption(a, i, c.file, error);
        });
    if (!error.empty()) return error;
    // These checks need every option to have been read first, so they come after the parse. Start
    // and stop may be equal, and each check applies only to the values that were given.
    for (auto [name, field] : {std::pair{"--start", c.start}, std::pair{"--stop", c.stop}})
        if (field && *field < 0) return std::string(name) + " must not be below 0 Hz";
    if (c.step && !(*c.step > 0)) return "--step must be above 0 Hz";
    if (c.start && c.stop && *c.stop < *c.start) return "--stop must not be below --start";
    return {};
}

std::string parseMeasureArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    MeasureCommand& c = out.measure;
    return parseSetSubcommand(
        args, "measure", c.set, c.staleOk,
        [&c](const std::vector<std::string_view>& a, std::size_t& i, std::string& error) {
            std::string value;
            // These two are flags without values. Each one sets its own field.
            if (a[i] == "--json" || a[i] == "--save") {
                (a[i] == "--json" ? c.json : c.save) = true;
                return true;
            }
            if (optionValue(a, i, "--output", value, error)) {
                // One letter in either case is accepted: "c" gives output 2.
                if (error.empty() && (value.size() != 1 || std::toupper(value[0]) < 'A' ||
                                      std::toupper(value[0]) > 'D'))
                    error = "--output takes A, B, C or D, not \"" + value + "\"";
                else if (error.empty())
                    c.output = std::toupper(value[0]) - 'A';
                return true;
            }
            if (optionValue(a, i, "--frames", value, error)) {
                long frames = 0;
                if (error.empty() && !wholeNumber(value, 1, 100000, frames))
                    error = "--frames takes a number from 1 to 100000, not \"" + value + "\"";
                c.frames = static_cast<int>(frames);
                return true;
            }
            // Measure has no -o, so "-o" here is reported as an unknown measure option.
            return false;
        });
}

// Serve takes no SET, so every argument must be one of its two options.
std::string parseServeArguments(const std::vector<std::string_view>& args, CommandLine& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value, error;
        if (optionValue(args, i, "--listen", value, error)) {
            if (!error.empty()) return error;
            // Splitting at the last colon keeps an IPv6 address whole. For "[::1]:5025" the port
            // is "5025" and the address is "[::1]", which becomes "::1" below. A colon at index 0,
            // as in ":5025", is refused because it leaves no address.
            const auto colon = value.rfind(':');
            long port = 0;
            if (colon == std::string::npos || colon == 0 ||
                !wholeNumber(value.substr(colon + 1), 0, 65535, port))
                return "--listen takes ADDRESS:PORT such as 127.0.0.1:5025, not \"" + value +
                       "\"";
            std::string address = value.substr(0, colon);
            // [::1]:5025 names an IPv6 address.
            if (address.size() > 2 && address.front() == '[' && address.back() == ']')
                address = address.substr(1, address.size() - 2);
            out.listenAddress = address;
            out.listenPort = static_cast<unsigned short>(port);
            continue;
        }
        if (optionValue(args, i, "--idle-timeout", value, error)) {
            if (!error.empty()) return error;
            long seconds = 0;
            // `idleSeconds` is set only for 1 to 86400 seconds. Anything else returns an error.
            if (!wholeNumber(value, 1, 86400, seconds))
                return "--idle-timeout takes seconds from 1 to 86400, not \"" + value + "\"";
            out.idleSeconds = static_cast<int>(seconds);
            continue;
        }
        // A bare word is refused here too, not just unknown options.
        return "unknown serve argument " + std::string(args[i]);
    }
    return {};
}

// A number with a unit from `units` (name, factor); the first unit is taken
// when none is given. False on anything else, or a value not above 0.
struct Unit {
    // May be empty. kSizeUnits uses an empty name for plain bytes.
    std::string_view name;
    double factor;
};
template <std::size_t N>
bool numberWithUnit(const std::string& text, const Unit (&units)[N], double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // `end` still at the start means no number was read. Zero and negative values are refused.
    if (end == text.c_str() || !std::isfinite(v) || v <= 0) return false;
    std::string_view unit(end);
    for (const Unit& u : units) {
        if (unit == u.name || (unit.empty() && &u == &units[0])) {
            value = v * u.factor;
            return true;
        }
    }
    return false;
}

constexpr Unit kTimeUnits[] = {{"s", 1}, {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}};
constexpr Unit kSizeUnits[] = {
    {"", 1}, {"k", 1024.0}, {"M", 1024.0 * 1024}, {"G", 1024.0 * 1024 * 1024}};
// A record smaller than this would hold little more than its header.
constexpr double kSmallestVcd = 4096;
// The largest size is 1024 × 1024³ = 2^40 bytes, the "1024G" in the error text. Together with
// kSmallestVcd it is an inclusive range, so "4k" itself is accepted.
constexpr double kLargestVcd = 1024.0 * 1024 * 1024 * 1024;

// `out` is reset first, so a reused CommandLine carries nothing from an earlier parse. simOptions
// and vcdLimits record what was seen so the board and file checks can run once all global options
// are in. Global options must come before a subcommand name, because everything after the name
// goes to the subcommand's own parser.
std::string parseArguments(int argc, const char* const* argv, CommandLine& out) {
    out = CommandLine{};
    std::vector<std::string> positional;
    bool simOptions = false, optionsEnded = false, vcdLimits = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string value;
        // An empty argument, a lone "-", or anything after "--" is not an option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            // These subcommands have options of their own after their name.
            struct WithOptions {
                std::string_view name;
                std::string (*parse)(const std::vector<std::string_view>&, CommandLine&);
                CommandLine::Action action;
            };
            static constexpr WithOptions kWithOptions[] = {
                {"response", parseResponseArguments, CommandLine::Action::Response},
                {"plot", parsePlotArguments, CommandLine::Action::Plot},
                {"capture", parseCaptureArguments, CommandLine::Action::Capture},
                {"sweep", parseSweepArguments, CommandLine::Action::Sweep},
                {"measure", parseMeasureArguments, CommandLine::Action::Measure},
                {"serve", parseServeArguments, CommandLine::Action::Serve},
            };
            const WithOptions* sub = nullptr;
            for (const WithOptions& w : kWithOptions)
                if (positional.empty() && arg == w.name) sub = &w;
            if (sub) {
                // The subcommand parser gets the rest of argv, and this function returns without
                // going back to its loop.
                std::vector<std::string_view> rest(argv + i + 1, argv + argc);
                const bool staleOk = out.staleOk;
                // A global --stale-ok is saved and cleared here. It is then added to capture,
                // sweep and measure below, and refused for the other subcommands.
                out.staleOk = false;
                std::string error = sub->parse(rest, out);
                if (!error.empty()) return error;
                // These repeat the after-loop checks, because this branch returns before the loop
                // ends.
                if ((simOptions || vcdLimits) && out.board != BoardChoice::Simulated)
                    return "the --sim-... options need --board=sim";
                if (vcdLimits && out.simVcdFile.empty())
                    return "--sim-vcd-duration and --sim-vcd-size need --sim-vcd=FILE";
                out.action = sub->action;
                // --stale-ok may come before the name, as with program.
                out.capture.staleOk |= staleOk;
                out.sweep.staleOk |= staleOk;
                out.measure.staleOk |= staleOk;
                // `out` was reset at the start, so only the running subcommand's set can be
                // non-empty, and it becomes the target.
                for (const std::string* set : {&out.capture.set, &out.sweep.set, &out.measure.set})
                    if (!set->empty()) out.target = *set;
                const bool takesStaleOk = sub->action == CommandLine::Action::Capture ||
                                          sub->action == CommandLine::Action::Sweep ||
                                          sub->action == CommandLine::Action::Measure;
                if (staleOk && !takesStaleOk) return "--stale-ok goes with program, capture, sweep and measure";
                return {};
            }
            positional.emplace_back(arg);
        } else if (arg == "--") {
            // After "--", arguments starting with '-' are taken as positionals.
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // --help, --version and --list-boards end the parse at once. Later arguments are not
            // checked, while earlier bad ones have already returned an error.
            out.action = CommandLine::Action::Help;
            return {};
        } else if (arg == "--version") {
            out.action = CommandLine::Action::Version;
            return {};
        } else if (arg == "--list-boards") {
            out.action = CommandLine::Action::ListBoards;
            return {};
        } else if (takeValue(arg, "--board", value)) {
            if (value == "hw") {
                out.board = BoardChoice::Hardware;
            } else if (value == "sim") {
                out.board = BoardChoice::Simulated;
            } else {
                return "--board takes hw or sim, not \"" + value + "\"";
            }
        } else if (arg == "--stale-ok") {
            out.staleOk = true;
        } else if (arg == "--force") {
            out.force = true;
        } else if (takeValue(arg, "--sim-signal", value)) {
            if (value.empty()) return "--sim-signal needs a file name";
            out.simSignalFile = value;
            simOptions = true;
        } else if (arg == "--sim-cold") {
            out.simCold = true;
            simOptions = true;
        } else if (takeValue(arg, "--sim-time", value)) {
            if (value != "real" && value != "virtual")
                return "--sim-time takes real or virtual, not \"" + value + "\"";
            out.simVirtualTime = value == "virtual";
            simOptions = true;
        } else if (takeValue(arg, "--sim-chip", value)) {
            if (value != "qrx74310" && value != "qrv7431")
                return "--sim-chip takes qrx74310 or qrv7431, not \"" + value + "\"";
            out.simChipQrv7431 = value == "qrv7431";
            simOptions = true;
        } else if (takeValue(arg, "--sim-fault", value)) {
            sim::TransportFaults transport;
            sim::SimFaults chip;
            // The name is tried now against throwaway fault structures, so a bad name fails at
            // parse time. Only the text is kept, and repeated --sim-fault options add up.
            if (std::string problem = sim::applySimFault(value, transport, chip); !problem.empty())
                return "--sim-fault=" + problem;
            out.simFaults.push_back(value);
            simOptions = true;
        } else if (takeValue(arg, "--sim-dump", value)) {
            if (value.empty()) return "--sim-dump needs a file name";
            out.simDumpFile = value;
            simOptions = true;
        } else if (takeValue(arg, "--sim-vcd", value)) {
            if (value.empty()) return "--sim-vcd needs a file name";
            out.simVcdFile = value;
            simOptions = true;
        } else if (takeValue(arg, "--sim-vcd-duration", value)) {
            // The parsed seconds go straight into `out.simVcdSeconds`, which is written only on
            // success.
            if (!numberWithUnit(value, kTimeUnits, out.simVcdSeconds))
                return "--sim-vcd-duration takes a time above 0 such as 20ms (s, ms, us, ns), "
                       "not \"" +
                       value + "\"";
            vcdLimits = true;
        } else if (takeValue(arg, "--sim-vcd-size", value)) {
            double bytes = 0;
            if (!numberWithUnit(value, kSizeUnits, bytes) || bytes < kSmallestVcd ||
                bytes > kLargestVcd)
                return "--sim-vcd-size takes a size from 4k to 1024G such as 64M (k, M, G), "
                       "not \"" +
                       value + "\"";
            // The range test above keeps the value within 2^40, so the conversion to an integer is
            // exact.
            out.simVcdBytes = static_cast<std::uint64_t>(bytes);
            vcdLimits = true;
        } else {
            // This includes option names given without their '=value' form, such as a bare
            // "--board".
            return "unknown option " + std::string(arg);
        }
    }
    // Reached only when no subcommand with options of its own was named. The same rules are
    // applied here.
    if ((simOptions || vcdLimits) && out.board != BoardChoice::Simulated)
        return "the --sim-... options need --board=sim";
    if (vcdLimits && out.simVcdFile.empty())
        return "--sim-vcd-duration and --sim-vcd-size need --sim-vcd=FILE";

    struct Subcommand {
        std::string_view name;
        CommandLine::Action action;
        const char* argument;
    };
    // These subcommands take their one argument as the second positional.
    static constexpr Subcommand kSubcommands[] = {
        {"compute", CommandLine::Action::Compute, "SET"},
        {"program", CommandLine::Action::Program, "SET"},
        {"batch", CommandLine::Action::Batch, "SET"},
        {"make-sim-bitstream", CommandLine::Action::MakeSimBitstream, "FILE"},
    };
    if (!positional.empty()) {
        for (const auto& s : kSubcommands) {
            if (positional[0] != s.name) continue;
            // "program" alone and "program a b" are both refused.
            if (positional.size() != 2)
                return std::string(s.name) + " takes exactly one " + s.argument;
            out.action = s.action;
            out.target = positional[1];
            // Only program takes a global --stale-ok among these subcommands.
            if (out.staleOk && out.action != CommandLine::Action::Program)
                return "--stale-ok goes with program, capture, sweep and measure";
            return {};
        }
        // With no subcommand, a single positional names the set the menus load. "a b" is refused.
        if (positional.size() > 1) return "more than one configuration set given";
        out.target = positional[0];
    }
    // Reached with no subcommand named, so --stale-ok has nothing to go with.
    if (out.staleOk) return "--stale-ok goes with program, capture, sweep and measure";
    return {};
}

}  // namespace

std::string parseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    std::string error = parseArguments(argc, argv, out);
    // The check runs only when the parse succeeded. It also applies to Help: "--force --help"
    // gives "--force goes with compute", because --help returns Help with force already set.
    if (error.empty() && out.force && out.action != CommandLine::Action::Compute)
        error = "--force goes with compute";
    return error;
}

// This is plain text with no link to the parsers above. Option names, ranges such as 1 to 262144
// groups or 4k to 1024G, and the --stale-ok rule must be changed here by hand whenever they change
// in the code.
std::string usageText() {
    return "Usage: qrx-eval [--board=hw|sim] [SIMULATOR OPTIONS] [CONFIG_SET]\n"
           "       qrx-eval [--board=hw|sim] [--force] compute SET\n"
           "       qrx-eval [--board=hw|sim] batch SET\n"
           "       qrx-eval [--board=hw|sim] [--stale-ok] program SET\n"
           "       qrx-eval [--board=hw|sim] capture SET [--groups N] [-o FILE]\n"
           "       qrx-eval [--board=hw|sim] sweep SET [--start HZ] [--stop HZ] [--step HZ]\n"
           "                [--word W] [-o FILE]\n"
           "       qrx-eval [--board=hw|sim] measure SET [--output A|B|C|D] [--frames N]\n"
           "                [--json] [--save]\n"
           "       qrx-eval [--board=hw|sim] serve [--listen ADDRESS:PORT] [--idle-timeout S]\n"
           "       qrx-eval response SET [--channel N] [--start HZ --stop HZ --step HZ]\n"
           "       qrx-eval plot FILE... [-o OUT]\n"
           "       qrx-eval make-sim-bitstream FILE\n"
           "       qrx-eval --list-boards\n"
           "       qrx-eval --help | --version\n"
           "\n"
           "Configures and drives the QRX74310 / QRV7431 evaluation board. Without a\n"
           "subcommand it starts the menus, with CONFIG_SET (a path, extension optional)\n"
           "loaded.\n"
           "\n"
           "  --board=hw          the real board, on the port its configuration names (default)\n"
           "  --board=sim         a simulated board; no hardware needed\n"
           "  --list-boards       list the USB interface boards and parallel ports found,\n"
           "                      with the port code that selects each\n"
           "\n"
           "Subcommands (run one main-menu command on a saved set, then end):\n"
           "  compute SET         Compute Register Value Files: SET.r0-.r3, SET.rtp, SET.sta\n"
           "  program SET         Program Eval Board from SET's register value files;\n"
           "                      refused when they are older than the set, unless\n"
           "                      --stale-ok is given\n"
           "  capture SET         program the board from SET's register value files, capture\n"
           "                      N sample groups (default 4096) of the outputs the set's\n"
           "                      polyphase mode collects: data.imp (or -o FILE)\n"
           "  sweep SET           program, then the data capture menu's frequency sweep of\n"
           "                      output D: sweep.imp and sweep.png (or -o FILE and its .png);\n"
           "                      start, stop, step and uP input word from the set unless given\n"
           "  measure SET         program, then Run and Display without the window: N frames\n"
           "                      (default 10) of the output, the last frame's measurements as\n"
           "                      text or one JSON object; --save also writes output.dat,\n"
           "                      spectrum.dat and measurements.txt of that frame\n"
           "                      (capture, sweep and measure refuse stale or missing register\n"
           "                      value files as program does; --stale-ok)\n"
           "  serve               remote control over SCPI on TCP (one client at a time) from\n"
           "                      the working folder; listens on 127.0.0.1:5025 unless\n"
           "                      --listen says otherwise; a client silent for 300 s (or\n"
           "                      --idle-timeout) is disconnected\n"
           "  batch SET           Generate Batch File SET.bat\n"
           "  response SET        predicted response of SET's enabled channels (or channel N)\n"
           "                      from its register values: SET.N.resp.imp and SET.N.resp.png;\n"
           "                      the grid defaults to the set's sweep settings; no board\n"
           "  plot FILE... [-o OUT]\n"
           "                      picture of sweep, response, capture or coefficient files\n"
           "                      (overlaid); OUT .png, .svg or .pdf, default FILE.png\n"
           "  make-sim-bitstream FILE\n"
           "                      write a bitstream the simulated board accepts\n"
           "\n"
           "Simulator options (with --board=sim):\n"
           "  --sim-signal=FILE   input signals and clocks (default: qrx-sim.ini in the\n"
           "                      start-up directory, built-in signals when it is missing)\n"
           "  --sim-cold          the board starts unconfigured: run Initialize board first\n"
           "  --sim-chip=qrx74310|qrv7431\n"
           "                      the chip on the simulated board (default qrv7431)\n"
           "  --sim-time=real|virtual\n"
           "                      virtual: host time passes only with board accesses and\n"
           "                      waits, so a script gives the same files on every run\n"
           "  --sim-fault=NAME    switch on a simulated fault, e.g. no-board, usb-timeout,\n"
           "                      no-sync, stuck-data-bit:3 (README lists them all)\n"
           "  --sim-dump=FILE     when the program ends, write the chip's registers and\n"
           "                      memories to FILE, one \"ADDR  VALUE\" line each\n"
           "  --sim-vcd=FILE      record the board's pins (serial outputs, sync, SERCLK,\n"
           "                      Intrpt, SyncO, RSTb, SyncI, D/A converter words) as a\n"
           "                      Value Change Dump for a waveform viewer (GTKWave)\n"
           "  --sim-vcd-duration=TIME\n"
           "                      end the record after TIME of simulated time, e.g. 20ms\n"
           "  --sim-vcd-size=SIZE end the record before it passes SIZE bytes, e.g. 16M\n"
           "                      (default 64M)\n"
           "\n"
           "Frequencies take the units the menus take: 150k, 10.7MHz, \"65 MHz\".\n"
           "\n"
           "Exit status: 0 after Exit or a successful subcommand; 1 on failure (the reason\n"
           "on stderr), also when a line-mode run reached Exit after an operation failed;\n"
           "2 on bad usage or when input ended before Exit; 3 when compute wrote the\n"
           "files but the report lists a configuration error (an ERROR line).\n";
}

}  // namespace qrx
