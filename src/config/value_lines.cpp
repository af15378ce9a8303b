/*
 * Writes and reads the numbered-line layout of configuration files through ValueLine entries, each
 * a kind plus an untyped pointer that the kind says how to cast. Formatting numbers the lines from
 * 1 after the header and prints each kind in its printf form. Reading splits the text into
 * complete lines, skips three header lines and gives the next line to each entry in order. Each
 * value is read whatever the line's layout, and the first line that breaks the layout becomes a
 * LayoutProblem, which loadValueFile shows in a message box. The file readers look names up
 * without regard to case and report a failure on the console.
 */
#include "config/value_lines.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/input_file.h"
#include "config/config_set_paths.h"
#include "config/text_fields.h"

namespace qrx {

namespace {

std::string numbered(int number, std::string_view value) {
    char prefix[16];
    // "%3i " right-aligns the number in three columns and adds a space: 7 gives "  7 ". textValue
    // relies on this when it takes the name from index 4.
    std::snprintf(prefix, sizeof prefix, "%3i ", number);
    std::string text = prefix;
    text += value;
    text += '\n';
    return text;
}

std::int16_t& asShort(const ValueLine& l) {
    // The entry must be of kind Short or PortCode; the other kinds point at fields of other types.
    return *static_cast<std::int16_t*>(l.field);
}

bool isAlphaNumeric(unsigned char c) {
    // Bytes of non-ASCII (UTF-8) names count as letters, so a name ending in
    // such a character keeps it.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

std::string textValue(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && !isAlphaNumeric(static_cast<unsigned char>(line[end - 1]))) --end;
    // Example: "  3 rx1 " trims to end 7, and the name is "rx1" from index 4. A line with four or
    // fewer characters left gives an empty name.
    if (end < 5) return {};
    // Backslashes become '/', so a path stored on the desktop platform resolves here.
    return withSlashes(line.substr(4, end - 4));
}

// Stored codes 1, 2 and 3 expand to 888, 632 and 956, and encodePort maps them back. Any other
// value passes through unchanged in both directions.
std::int16_t decodePort(std::int16_t code) {
    switch (code) {
        case 1:
            return 888;
        case 2:
            return 632;
        case 3:
            return 956;
        default:
            return code;
    }
}

std::int16_t encodePort(std::int16_t port) {
    switch (port) {
        case 888:
            return 1;
        case 632:
            return 2;
        case 956:
            return 3;
        default:
            return port;
    }
}

// The line-end positions: a value line is complete only with its '\n'.
struct LineSplitter {
    std::string_view rest;
    std::optional<std::string_view> next() {
        // Text after the last '\n' is never returned, so a line cut off by the end of the text is
        // not read.
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        // A '\r' before the '\n' is dropped, so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
};

}  // namespace

std::string formatValueLine(int number, const ValueLine& l) {
    char value[32];
    switch (l.kind) {
        case ValueKind::Short:
            std::snprintf(value, sizeof value, "%i", asShort(l));
            return numbered(number, value);
        case ValueKind::PortCode:
            std::snprintf(value, sizeof value, "%i", encodePort(asShort(l)));
            return numbered(number, value);
        case ValueKind::Long:
            std::snprintf(value, sizeof value, "%li",
                          static_cast<long>(*static_cast<std::int32_t*>(l.field)));
            return numbered(number, value);
        case ValueKind::HexWord:
            // "%#08lX" pads to eight characters including "0X": 0x1F is written "0X00001F". Zero
            // is written "00000000", because '#' adds no prefix to zero.
            std::snprintf(value, sizeof value, "%#08lX",
                          static_cast<unsigned long>(*static_cast<std::uint32_t*>(l.field)));
            return numbered(number, value);
        case ValueKind::Real: {
            const double v = *static_cast<double*>(l.field);
            return numbered(number, textfield::exactReal(v, textfield::formatShortReal(v)));
        }
        case ValueKind::FixedReal: {
            const double v = *static_cast<double*>(l.field);
            return numbered(number, textfield::exactReal(v, textfield::formatFixedReal(v)));
        }
        case ValueKind::Text:
            return numbered(number, *static_cast<std::string*>(l.field));
    }
    // Reached only for a kind outside the enum, since every listed case returns; the line then has
    // its number and no value.
    return numbered(number, "");
}

std::string formatValueFile(const std::vector<ValueLine>& lines) {
    std::string text = kConfigFileHeader;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += formatValueLine(static_cast<int>(i) + 1, lines[i]);
    return text;
}

namespace {

// Reads the value of a line into its field. What is left of the line after
// the value; nothing when there is no value (the field keeps what it held).
std::optional<std::string_view> readValue(std::string_view text, const ValueLine& l) {
    if (l.kind == ValueKind::Text) {
        *static_cast<std::string*>(l.field) = textValue(text);
        // A Text line always succeeds with nothing left over, so text lines never report a missing
        // value or trailing text.
        return std::string_view();
    }
    textfield::Scanner scan(text);
    if (!scan.integer()) return std::nullopt;  // the line number, read and discarded
    bool read = false;
    switch (l.kind) {
        case ValueKind::Short:
        case ValueKind::PortCode:
            if (auto v = scan.integer()) {
                // Only the low 16 bits are kept, as "%hi" stores them: 65535 becomes -1.
                const std::int16_t word = textfield::toI16(*v);
                asShort(l) = l.kind == ValueKind::PortCode ? decodePort(word) : word;
                read = true;
            }
            break;
        case ValueKind::Long:
            if (auto v = scan.integer()) {
                *static_cast<std::int32_t*>(l.field) = textfield::toI32(*v);
                read = true;
            }
            break;
        case ValueKind::HexWord: {
            // The writer's own form of a non-zero word ("0X00001F") is read as
            // hexadecimal so that the word survives a save and load.
            std::string_view rest = scan.rest();
            std::size_t i = rest.find_first_not_of(" \t");
            // Only a "0x" prefix selects hexadecimal. Any other text reads as "%lu", so "010" is
            // 10 here, not the 8 that integer() gives.
            bool hex = i != std::string_view::npos && i + 1 < rest.size() && rest[i] == '0' &&
                       (rest[i + 1] == 'x' || rest[i + 1] == 'X');
            std::optional<std::uint32_t> word;
            if (hex) {
                if (auto v = scan.integer()) word = static_cast<std::uint32_t>(*v);
            } else {
                word = scan.unsignedDecimal();
            }
            if (word) {
                *static_cast<std::uint32_t*>(l.field) = *word;
                read = true;
            }
            break;
        }
        case ValueKind::Real:
        case ValueKind::FixedReal:
            if (auto v = scan.real()) {
                *static_cast<double*>(l.field) = *v;
                read = true;
            }
            break;
        case ValueKind::Text:
            break;
    }
    // On failure the field keeps its earlier value, and nullopt tells the caller that the line
    // held no value.
    if (!read) return std::nullopt;
    return scan.rest();
}

std::string_view withoutSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A name's line: the number in the first three columns, a space, the name.
// An empty name may have lost its space to an editor.
bool textLineLaidOut(std::string_view text) {
    // Example: "  7 rx1" and "  7" pass. "7 rx1" fails because column 4 is not a space, and "  x"
    // fails because the number part is not all digits.
    if (text.size() < 3 || (text.size() > 3 && text[3] != ' ')) return false;
    const std::string_view number = withoutSpaces(text.substr(0, 3));
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the line into its field; what keeps it from the layout, if anything.
std::optional<std::string> readLaidOutValue(std::string_view text, const ValueLine& l) {
    // The value is read before any check, so the field is filled even from a line that is then
    // reported.
    const std::optional<std::string_view> rest = readValue(text, l);
    // The quote shows at most the first 40 characters of the line.
    const std::string quoted = "\"" + std::string(text.substr(0, 40)) + "\"";
    // A tab is reported ahead of any other fault on the same line.
    if (text.find('\t') != std::string_view::npos)
        return quoted + " has a tab where the layout has a space";
    if (l.kind == ValueKind::Text) {
        if (textLineLaidOut(text)) return std::nullopt;
        return quoted + " does not hold its number in columns 1 to 3 and a space before the name";
    }
    if (!rest) return quoted + " holds no value after its number";
    const std::string_view left = withoutSpaces(*rest);
    if (left.empty()) return std::nullopt;
    // Example: "  5 12 extra" leaves the rest " extra", so the consumed part trims to "5 12". Its
    // last word, 12, is named as the value, with "extra" as the unread text.
    const std::string_view value = withoutSpaces(text.substr(0, text.size() - rest->size()));
    const std::string_view valueAlone = value.substr(value.find_last_of(' ') + 1);
    return quoted + " has text after its value " + std::string(valueAlone) + " (\"" +
           std::string(left.substr(0, 20)) + "\"), which is not read";
}

int lineOfOffset(std::string_view content, std::size_t offset) {
    // Counts the newlines before the offset, so an offset on the first line gives 1.
    return 1 + static_cast<int>(std::count(content.begin(), content.begin() + offset, '\n'));
}

// What keeps the whole text from being a plain one-byte text file.
std::optional<LayoutProblem> encodingProblem(std::string_view content) {
    // The byte-order checks look only at the start of the text; a NUL byte is located by its
    // offset.
    if (content.starts_with("\xEF\xBB\xBF"))
        return LayoutProblem{1, "it starts with a byte-order mark"};
    if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
        return LayoutProblem{1, "it is UTF-16 text, not one byte a character"};
    if (const std::size_t nul = content.find('\0'); nul != std::string_view::npos)
        return LayoutProblem{lineOfOffset(content, nul), "it holds NUL bytes"};
    return std::nullopt;
}

}  // namespace

void parseValueLine(std::string_view text, const ValueLine& l) {
    readValue(text, l);
}

std::optional<LayoutProblem> parseValueFile(std::string_view content,
                                            const std::vector<ValueLine>& lines) {
    // An encoding problem ranks ahead of any layout problem, yet the lines are still read.
    std::optional<LayoutProblem> problem = encodingProblem(content);
    LineSplitter split{content};
    // A text with fewer than three complete lines fills no field.
    for (int header = 0; header < 3; ++header)
        if (!split.next()) return problem;
    int number = 3;
    for (const ValueLine& l : lines) {
        auto text = split.next();
        // Entries beyond the last complete line keep their values.
        if (!text) break;
        ++number;
        std::optional<std::string> fault = readLaidOutValue(*text, l);
        // Only the first fault is kept; later lines are still read.
        if (fault && !problem) problem = LayoutProblem{number, std::move(*fault)};
    }
    return problem;
}

void loadValueFile(Console& console, const std::string& path, std::string_view content,
                   const std::vector<ValueLine>& lines) {
    const std::optional<LayoutProblem> problem = parseValueFile(content, lines);
    // A file that follows the layout loads with no message.
    if (!problem) return;
    console.messageBox("Configuration File",
                       path + ", line " + std::to_string(problem->line) + ": " + problem->what +
                           ".\nThe file was read as far as it follows the layout: check "
                           "its values.",
                       MessageIcon::Warning);
}

std::optional<std::string> readConfigFile(const std::string& path) {
    // A file larger than any the program writes, or one that is not a
    // regular file (a device never ends, a FIFO may never open), is not a
    // configuration file.
    InputFileProblem problem;
    int error;
    // When no name matches in any letter case, the stored name is passed on and the read fails.
    return readInputFile(findFileIgnoringCase(path), kTextInputBound, problem, error);
}

std::optional<std::string> readConfigFileOrReport(Console& console, const std::string& path) {
    std::optional<std::string> content = readConfigFile(path);
    if (!content) {
        console.print("COULD NOT OPEN FILE %s--LOADING DEFAULTS \n", path.c_str());
        console.print("    PRESS A KEY \n");
        // Waits for a key so the message stays on screen before loading goes on.
        console.readKey();
    }
    return content;
}

}  // namespace qrx
