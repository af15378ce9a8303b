// One SCPI program message (a request line) split into its commands, as
// instruments read them: case-insensitive mnemonics with numeric suffixes,
// '?' for queries, ';' between commands (a command after ';' continues the
// previous one's path unless it starts with ':'), IEEE 488.2 common
// commands (*IDN?), and parameters that are numbers (with exponents or the
// units k, M, G, Hz, kHz, MHz, GHz), quoted strings or words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrx::scpi {

struct HeaderNode {
    std::string mnemonic;       // upper case, without its suffix
    std::optional<long> suffix;  // "CHAN3" -> 3
};

struct Parameter {
    enum class Kind { Number, String, Word };
    Kind kind = Kind::Word;
    std::string text;   // a word as typed, or a string without its quotes
    double number = 0;  // a number's value, units applied
};

struct Command {
    bool common = false;            // *XXX: `nodes` holds the one name, without '*'
    std::vector<HeaderNode> nodes;  // from the root
    bool query = false;             // with an error: its text holds a '?' outside strings
    std::vector<Parameter> parameters;
    int error = 0;            // a syntax error number; the command is not run
    std::string errorDetail;  // what was wrong
};

// The commands of one line (without its line end). Empty commands (";;",
// a trailing ';') are left out; a command with a syntax error comes with
// its error set, the others are parsed as usual (a string never closed
// spoils only the command it starts in).
std::vector<Command> parseMessage(std::string_view line);

// A header pattern of the command table: "CHANnel#:NCO:FREQuency" (upper
// case is the short form; '#' takes any suffix, a digit a fixed one).
struct PatternNode {
    std::string longForm;   // upper case
    std::string shortForm;  // upper case
    bool anySuffix = false;
    std::optional<long> fixedSuffix;
};
std::vector<PatternNode> parsePattern(std::string_view pattern);

// True when the nodes match the pattern; the suffixes of its '#' nodes are
// appended to `suffixes` in order.
bool matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& nodes,
                 std::vector<long>& suffixes);

// A number as a parameter takes it: "1e3", "150k", "10.7 MHz", "-6".
std::optional<double> parseNumber(std::string_view text);

}  // namespace qrx::scpi
