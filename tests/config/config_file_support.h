// Helpers shared by the configuration file tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ui/memory_console.h"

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
