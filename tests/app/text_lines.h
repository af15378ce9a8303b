// Small text checks the end-to-end tests share.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace qrx {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The seven header lines of a sample file (.imp) as tests write them.
constexpr const char* kImpHeader = "h1\nh2\nh3\nh4\nh5\nh6\nh7\n";

}  // namespace qrx
