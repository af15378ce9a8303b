#include "config/value_lines.h"

#include <cstdio>
#include <memory>

#include "base/input_file.h"
#include "config/config_set_paths.h"
#include "config/text_fields.h"

namespace qrx {

namespace {

std::string numbered(int number, std::string_view value) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%3i ", number);
    std::string text = prefix;
    text += value;
    text += '\n';
    return text;
}

std::int16_t& asShort(const ValueLine& l) {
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
    if (end < 5) return {};
    return withSlashes(line.substr(4, end - 4));
}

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
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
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
    return numbered(number, "");
}

std::string formatValueFile(const std::vector<ValueLine>& lines) {
    std::string text = kConfigFileHeader;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += formatValueLine(static_cast<int>(i) + 1, lines[i]);
    return text;
}

void parseValueLine(std::string_view text, const ValueLine& l) {
    if (l.kind == ValueKind::Text) {
        *static_cast<std::string*>(l.field) = textValue(text);
        return;
    }
    textfield::Scanner scan(text);
    if (!scan.integer()) return;  // the line number, read and discarded
    switch (l.kind) {
        case ValueKind::Short:
            if (auto v = scan.integer()) asShort(l) = textfield::toI16(*v);
            break;
        case ValueKind::PortCode:
            if (auto v = scan.integer()) asShort(l) = decodePort(textfield::toI16(*v));
            break;
        case ValueKind::Long:
            if (auto v = scan.integer())
                *static_cast<std::int32_t*>(l.field) = textfield::toI32(*v);
            break;
        case ValueKind::HexWord: {
            // The writer's own form of a non-zero word ("0X00001F") is read as
            // hexadecimal so that the word survives a save and load.
            std::string_view rest = scan.rest();
            std::size_t i = rest.find_first_not_of(" \t");
            bool hex = i != std::string_view::npos && i + 1 < rest.size() && rest[i] == '0' &&
                       (rest[i + 1] == 'x' || rest[i + 1] == 'X');
            if (hex) {
                if (auto v = scan.integer())
                    *static_cast<std::uint32_t*>(l.field) = static_cast<std::uint32_t>(*v);
            } else if (auto v = scan.unsignedDecimal()) {
                *static_cast<std::uint32_t*>(l.field) = *v;
            }
            break;
        }
        case ValueKind::Real:
        case ValueKind::FixedReal:
            if (auto v = scan.real()) *static_cast<double*>(l.field) = *v;
            break;
        case ValueKind::Text:
            break;
    }
}

void parseValueFile(std::string_view content, const std::vector<ValueLine>& lines) {
    LineSplitter split{content};
    for (int header = 0; header < 3; ++header)
        if (!split.next()) return;
    for (const ValueLine& l : lines) {
        auto text = split.next();
        if (!text) return;
        parseValueLine(*text, l);
    }
}

std::optional<std::string> readConfigFile(const std::string& path) {
    // A file larger than any the program writes, or one that is not a
    // regular file (a device never ends, a FIFO may never open), is not a
    // configuration file.
    InputFileProblem problem;
    int error;
    return readInputFile(findFileIgnoringCase(path), kTextInputBound, problem, error);
}

std::optional<std::string> readConfigFileOrReport(Console& console, const std::string& path) {
    std::optional<std::string> content = readConfigFile(path);
    if (!content) {
        console.print("COULD NOT OPEN FILE %s--LOADING DEFAULTS \n", path.c_str());
        console.print("    PRESS A KEY \n");
        console.readKey();
    }
    return content;
}

}  // namespace qrx
