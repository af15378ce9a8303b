/*
 * Parses one SCPI request line into Command records and matches parsed headers against
 * command-table patterns. parseMessage splits the line at ';' outside quotes. It reads each unit's
 * header into nodes, continuing a relative header from the path the previous command left, then
 * splits the rest at ',' into parameters that parseParameter classes as strings, numbers (through
 * parseNumber) or words. A unit that fails any step becomes a Command with an error code and
 * detail, its query flag still taken from its text, and parsing goes on with the next unit. On the
 * table side, parsePattern turns a pattern into long and short forms with suffix rules, and
 * matchHeader compares the two node by node while collecting '#' suffixes.
 */
#include "scpi/scpi_message.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "scpi/scpi_errors.h"

namespace qrx::scpi {

namespace {

bool isAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// '\n' is not a space here; parseMessage refuses it inside a command as a control character.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Splits at `separator` outside quoted strings; an unterminated string
// leaves `open` set.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator,
                                                 bool& open) {
    std::vector<std::string_view> parts;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and reopens
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The final piece is always pushed, so n separators give n + 1 parts, and an empty text gives
    // one empty part.
    parts.push_back(text.substr(start));
    open = quote != 0;
    return parts;
}

// Whether a command's text asks for an answer: a '?' outside strings. A
// command that cannot be parsed is still answered (with an empty line) when
// it does, so that a client that counts its queries never waits.
bool asksForAnswer(std::string_view text) {
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '?') {
            return true;
        }
    }
    return false;
}

// The result has no nodes or parameters; query is read from the whole unit text, so a failing
// query still gets its empty answer.
Command failed(int code, std::string detail, std::string_view text) {
    Command c;
    c.error = code;
    c.errorDetail = std::move(detail);
    c.query = asksForAnswer(text);
    return c;
}

// "CHAN3" -> CHAN, 3. False for anything but letters then digits.
bool parseNode(std::string_view text, HeaderNode& node) {
    // Letters and '_' form the mnemonic, 1 to 24 of them, and only digits may follow, at most
    // nine, which stays within any long's range. "chan12" gives CHAN and 12; "CH1A" and "" fail.
    std::size_t i = 0;
    while (i < text.size() && (isAlpha(text[i]) || text[i] == '_')) ++i;
    if (i == 0 || i > 24) return false;
    const std::size_t letters = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i != text.size()) return false;
    node.mnemonic = upper(text.substr(0, letters));
    // Cleared first so that a reused node keeps no earlier suffix.
    node.suffix.reset();
    if (letters < text.size()) {
        if (text.size() - letters > 9) return false;
        node.suffix = std::strtol(std::string(text.substr(letters)).c_str(), nullptr, 10);
    }
    return true;
}

bool parseParameter(std::string_view text, Parameter& p, int& code, std::string& detail) {
    text = trim(text);
    if (text.empty()) {
        code = error::kMissingParameter;
        detail = "empty parameter";
        return false;
    }
    // A string must end with the quote character it starts with. Inside it, a doubled quote stands
    // for one quote and a lone quote is an error: "'it''s'" gives it's.
    if (text.front() == '"' || text.front() == '\'') {
        const char quote = text.front();
        if (text.size() < 2 || text.back() != quote) {
            code = error::kInvalidStringData;
            detail = "unterminated string";
            return false;
        }
        std::string value;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == quote) {
                // The second quote of a pair must not be the closing one. In "'a''", the quote
                // after a is followed only by the closing quote, so it ends the string, and the
                // final quote is refused as text after it.
                if (i + 2 < text.size() && text[i + 1] == quote) {
                    value += quote;
                    ++i;
                    continue;
                }
                code = error::kInvalidStringData;
                detail = "text after the string's closing quote";
                return false;
            }
            value += text[i];
        }
        p.kind = Parameter::Kind::String;
        p.text = std::move(value);
        return true;
    }
    // Numbers are tried before words, so "150k" is a number, while "K" alone fails parseNumber's
    // first-character test and becomes a word.
    if (auto number = parseNumber(text)) {
        p.kind = Parameter::Kind::Number;
        p.number = *number;
        p.text = std::string(text);
        return true;
    }
    // A word starts with a letter, has at most 24 characters and holds only letters, digits and
    // '_'.
    bool word = isAlpha(text.front()) && text.size() <= 24;
    for (char c : text) word = word && (isAlpha(c) || isDigit(c) || c == '_');
    if (!word) {
        code = error::kDataType;
        detail = "not a number, string or word";
        return false;
    }
    p.kind = Parameter::Kind::Word;
    p.text = std::string(text);
    return true;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    // Texts over 64 characters are refused before they are copied.
    if (text.empty() || text.size() > 64) return std::nullopt;
    const char first = text.front();
    // Requiring a digit, sign or '.' first keeps letter-first forms such as "inf" out; signed
    // forms such as "-inf" are caught by the loop below.
    if (!isDigit(first) && first != '+' && first != '-' && first != '.') return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return std::nullopt;
    // strtod also reads hexadecimal and "infinity": neither is SCPI's.
    for (const char* c = copy.c_str(); c != end; ++c)
        if (*c == 'x' || *c == 'X' || *c == 'n' || *c == 'N' || *c == 'i' || *c == 'I')
            return std::nullopt;
    const std::string_view raw = trim(std::string_view(end));
    // Units compare without case, except mega. "10.7 MHz" gives 1.07e7, "150k" gives 150000, "2 G"
    // gives 2e9, and "5 m" is refused.
    const std::string unit = upper(raw);
    double scale = 0;
    if (unit.empty() || unit == "HZ") {
        scale = 1;
    } else if (unit == "K" || unit == "KHZ") {
        scale = 1e3;
    } else if (unit == "MHZ" || raw == "M") {
        scale = 1e6;  // "M" alone as the menus take it (a lone "m" is ambiguous)
    } else if (unit == "G" || unit == "GHZ") {
        scale = 1e9;
    } else {
        return std::nullopt;
    }
    const double result = value * scale;
    // Overflow such as "1e300G" gives infinity and is refused.
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::vector<Command> parseMessage(std::string_view line) {
    std::vector<Command> commands;
    bool open = false;
    // open is set when the line ends inside a quote; only the last unit can then hold the
    // unterminated string.
    const std::vector<std::string_view> units = splitOutsideQuotes(line, ';', open);
    // The path a relative header continues: the previous command's, less
    // its last node.
    std::vector<HeaderNode> path;
    for (std::size_t u = 0; u < units.size(); ++u) {
        std::string_view text = trim(units[u]);
        if (text.empty()) {
            // Nothing between two ';' (or after the last) is no command.
            continue;
        }
        // A string left open takes the rest of the line: that command is
        // refused, those before it run.
        if (open && u + 1 == units.size()) {
            commands.push_back(failed(error::kInvalidStringData, "unterminated string", text));
            continue;
        }
        bool control = false;
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            control = control || (b < 0x20 && c != '\t' && c != '\r');
        }
        if (control) {
            commands.push_back(failed(error::kInvalidCharacter, "control character", text));
            continue;
        }
        // The header runs to the first space, tab or CR. In "FREQ 10 MHz", the header is FREQ and
        // the trimmed rest is "10 MHz".
        std::size_t headerEnd = 0;
        while (headerEnd < text.size() && !isSpace(text[headerEnd])) ++headerEnd;
        std::string_view header = text.substr(0, headerEnd);
        std::string_view rest = trim(text.substr(headerEnd));

        Command command;
        // '?' counts only at the end of the header: "FREQ?" is a query.
        if (header.ends_with('?')) {
            command.query = true;
            header.remove_suffix(1);
        }
        // A common command is independent of the path; a ':' before it
        // (":*OPC?", as scripts write it after other absolute headers) is
        // taken as the root it names.
        if (header.starts_with(":*")) {
            header.remove_prefix(1);
            path.clear();
        }
        // Common commands leave the path as it was, unless written with a leading ':', which
        // clears it.
        if (header.starts_with('*')) {
            HeaderNode node;
            // A common command takes no suffix, so "*RST2" fails.
            if (!parseNode(header.substr(1), node) || node.suffix) {
                commands.push_back(failed(error::kCommand, "bad common command", text));
                continue;
            }
            command.common = true;
            command.nodes.push_back(std::move(node));
        } else {
            const bool absolute = header.starts_with(':');
            if (absolute) header.remove_prefix(1);
            // In ":CHAN2:NCO:FREQ 1e6;PHAS 0", the second command inherits CHAN2 and NCO and
            // becomes CHAN2:NCO:PHAS.
            std::vector<HeaderNode> nodes = absolute ? std::vector<HeaderNode>{} : path;
            // An empty header, or an empty node as in "A::B", fails here.
            bool good = !header.empty();
            std::size_t start = 0;
            while (good) {
                const std::size_t colon = header.find(':', start);
                HeaderNode node;
                good = parseNode(header.substr(start, colon == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : colon - start),
                                 node);
                if (good) nodes.push_back(std::move(node));
                if (colon == std::string_view::npos) break;
                start = colon + 1;
            }
            // The limit of eight nodes counts the nodes inherited from the path.
            if (!good || nodes.size() > 8) {
                commands.push_back(failed(error::kCommand, "bad header", text));
                continue;
            }
            command.nodes = nodes;
            // nodes holds at least one node whenever good is true, so end() - 1 is valid. A failed
            // header never reaches this point and leaves the path unchanged.
            path.assign(nodes.begin(), nodes.end() - 1);
        }
        if (!rest.empty()) {
            bool openString = false;
            const std::vector<std::string_view> values = splitOutsideQuotes(rest, ',', openString);
            // More than 16 values fail with the preset code and detail. Otherwise the first
            // failing parameter sets them, for example "1,,2" gives a missing parameter.
            bool good = values.size() <= 16;
            int code = error::kParameterNotAllowed;
            std::string detail = "too many parameters";
            for (std::size_t i = 0; good && i < values.size(); ++i) {
                Parameter p;
                good = parseParameter(values[i], p, code, detail);
                if (good) command.parameters.push_back(std::move(p));
            }
            if (!good) {
                // Only the parameters are lost here: the path was already updated from this
                // header, so a following relative command still continues from it.
                command = failed(code, std::move(detail), text);
            }
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

// Each ':'-separated piece becomes one node. For "CHANnel#", the long form is CHANNEL, the short
// form CHAN, and any suffix is taken. A piece without upper-case letters uses its long form as its
// short form.
std::vector<PatternNode> parsePattern(std::string_view pattern) {
    std::vector<PatternNode> nodes;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = pattern.find(':', start);
        std::string_view text = pattern.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        PatternNode node;
        std::size_t letters = 0;
        while (letters < text.size() && isAlpha(text[letters])) ++letters;
        for (std::size_t i = 0; i < letters; ++i) {
            const char c = text[i];
            node.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (std::isupper(static_cast<unsigned char>(c))) node.shortForm += c;
        }
        if (node.shortForm.empty()) node.shortForm = node.longForm;
        const std::string_view tail = text.substr(letters);
        if (tail == "#") {
            node.anySuffix = true;
        } else if (!tail.empty()) {
            node.fixedSuffix = std::strtol(std::string(tail).c_str(), nullptr, 10);
        }
        nodes.push_back(std::move(node));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return nodes;
}

// A mnemonic must equal the long or the short form exactly, so "CHANN" matches neither. Without
// '#', a node must carry the fixed suffix, or no suffix or 1 when none is fixed. "CHAN" against
// "CHANnel#" appends 1.
bool matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& nodes,
                 std::vector<long>& suffixes) {
    if (pattern.size() != nodes.size()) return false;
    const std::size_t before = suffixes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PatternNode& p = pattern[i];
        const HeaderNode& n = nodes[i];
        if (n.mnemonic != p.longForm && n.mnemonic != p.shortForm) {
            // Every failure truncates suffixes back to their earlier size, so entries the caller
            // added before the call are kept.
            suffixes.resize(before);
            return false;
        }
        if (p.anySuffix) {
            // Without a suffix a node stands for number 1, as in SCPI.
            suffixes.push_back(n.suffix.value_or(1));
        } else if (p.fixedSuffix ? n.suffix.value_or(1) != *p.fixedSuffix
                                 : n.suffix && *n.suffix != 1) {
            suffixes.resize(before);
            return false;
        }
    }
    return true;
}

}  // namespace qrx::scpi
