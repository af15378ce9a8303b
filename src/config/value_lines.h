// The common shape of the .top and channel files: three header lines, then
// numbered value lines read back by position. A file is described as a list
// of ValueLine entries, one per value line, each pointing at its field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace qrx {

enum class ValueKind {
    Short,      // "%3i %i\n", read "%hi %hi"
    Long,       // "%3i %li\n", read "%hi %li"
    Real,       // "%3i %lg\n" (more digits when needed to read back exactly), read "%hi %lg"
    FixedReal,  // "%3i %f\n" (likewise), read "%hi %lf"
    Text,       // "%3i %s\n", read by position in the line
    HexWord,    // "%3i %#08lX\n", read "%hi %lu"
    PortCode,   // i16 with 888/632/956 stored as 1/2/3
};

struct ValueLine {
    ValueKind kind;
    void* field;  // std::int16_t, std::int32_t, double, std::string or std::uint32_t by kind
};

inline ValueLine shortLine(std::int16_t& f) {
    return {ValueKind::Short, &f};
}
inline ValueLine longLine(std::int32_t& f) {
    return {ValueKind::Long, &f};
}
inline ValueLine realLine(double& f) {
    return {ValueKind::Real, &f};
}
inline ValueLine fixedRealLine(double& f) {
    return {ValueKind::FixedReal, &f};
}
inline ValueLine textLine(std::string& f) {
    return {ValueKind::Text, &f};
}
inline ValueLine hexWordLine(std::uint32_t& f) {
    return {ValueKind::HexWord, &f};
}
inline ValueLine portCodeLine(std::int16_t& f) {
    return {ValueKind::PortCode, &f};
}

inline constexpr const char* kConfigFileHeader = "Configuration File \n\n\n";

// The whole file text: header and the value lines numbered from 1.
std::string formatValueFile(const std::vector<ValueLine>& lines);
// The text of value line `number` (with its line end).
std::string formatValueLine(int number, const ValueLine& line);
// Parses one line (without its line end) into the entry's field; a value
// that does not parse leaves the field as it was.
void parseValueLine(std::string_view text, const ValueLine& line);

// The first line of a file that does not follow the layout (a file written
// by another tool): its number in the file, counted from 1, and what is
// wrong with it.
struct LayoutProblem {
    int line = 0;
    std::string what;
};

// Fills the fields from file text: the header is skipped, then lines are
// assigned by position; a line cut off by the end of the text is not used.
// Values are read the same whether or not a line follows the layout; the
// first one that does not is returned.
std::optional<LayoutProblem> parseValueFile(std::string_view content,
                                            const std::vector<ValueLine>& lines);
// parseValueFile for loading a set file: a line that does not follow the
// layout is reported once for the file, naming it and the line.
void loadValueFile(Console& console, const std::string& path, std::string_view content,
                   const std::vector<ValueLine>& lines);

// Reads a configuration file: the stored name or, when that does not exist,
// the same name in other letter case. Nothing when it cannot be read.
std::optional<std::string> readConfigFile(const std::string& path);
// readConfigFile for loading: on failure prints the load failure message and
// waits for a key.
std::optional<std::string> readConfigFileOrReport(Console& console, const std::string& path);

}  // namespace qrx
