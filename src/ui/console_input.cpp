/*
 * Applies the shared input rules: the readLine size limit, truncation that respects UTF-8, and the
 * mapping of a script line to key bytes.
 */
#include "ui/console_input.h"

#include <cctype>

namespace qrx {

void checkLineSize(Console& console, int size) {
    if (size > kMaxLineSize) {
        console.write("too many characters\n");
        throw ProgramExit{1};
    }
}

std::string truncateLine(std::string line, int size) {
    // With size 4 and 'aé!' (bytes a, C3 A9, !), keep is 3 and line[3] is '!', so 'aé' stays. With
    // keep 2 the cut would land on A9, so it steps back to keep only 'a'.
    size_t keep = size > 1 ? static_cast<size_t>(size - 1) : 0;
    if (line.size() <= keep) return line;
    // Step back over continuation bytes so a character is kept whole or not at all.
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    line.resize(keep);
    return line;
}

std::deque<int> keysForLine(std::string_view line) {
    if (line.empty()) return {13};
    struct Named {
        std::string_view name;
        int first, second;
    };
    static constexpr Named kNamed[] = {
        {"<up>", 224, 72},   {"<down>", 224, 80}, {"<left>", 224, 75}, {"<right>", 224, 77},
        {"<home>", 224, 71}, {"<end>", 224, 79},  {"<pgup>", 224, 73}, {"<pgdn>", 224, 81},
        {"<ins>", 224, 82},  {"<del>", 224, 83},  {"<esc>", 27, -1},   {"<f1>", 0, 59},
        {"<f2>", 0, 60},     {"<f3>", 0, 61},     {"<f4>", 0, 62},     {"<f5>", 0, 63},
        {"<f6>", 0, 64},     {"<f7>", 0, 65},     {"<f8>", 0, 66},     {"<f9>", 0, 67},
        {"<f10>", 0, 68},
    };
    std::string lower;
    // Names match case-insensitively, so '<UP>' and '<Up>' are the same key. Any other line, even
    // a long one, stands for its first byte only.
    for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : kNamed) {
        if (lower == n.name) {
            if (n.second < 0) return {n.first};
            return {n.first, n.second};
        }
    }
    return {static_cast<unsigned char>(line[0])};
}

}  // namespace qrx
