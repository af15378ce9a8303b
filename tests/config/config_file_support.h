// Helpers shared by the configuration file tests.
#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "ui/memory_console.h"

namespace qrx {

// Failures show records as the value lines they would be saved as, with
// every real in full precision.
inline void printRecordLines(const std::vector<ValueLine>& lines, std::ostream* os) {
    *os << "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        *os << (i + 1) << ": ";
        if (lines[i].kind == ValueKind::Real || lines[i].kind == ValueKind::FixedReal) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", *static_cast<double*>(lines[i].field));
            *os << text << "\n";
        } else {
            *os << formatValueLine(0, lines[i]).substr(4);
        }
    }
}
inline void PrintTo(const ChannelConfig& c, std::ostream* os) {
    ChannelConfig copy = c;
    printRecordLines(channelFileLines(copy), os);
}
inline void PrintTo(const CommonConfig& c, std::ostream* os) {
    CommonConfig copy = c;
    printRecordLines(commonFileLines(copy), os);
}

}  // namespace qrx

namespace qrx::testing {

// The whole screen as one character stream, rows joined without breaks, so
// a message that wrapped at column 80 reads as written.
inline std::string screenStream(const MemoryConsole& console) {
    std::string out;
    for (int row = 1; row <= Console::kRows; ++row) out += console.text(1, row, Console::kColumns);
    return out;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

}  // namespace qrx::testing
