/*
 * Splits a tap or result line into its leading numbers and the text after them, and turns numbers
 * and lines back into message text. It also gathers warnings about the tap lines of one file. The
 * caller passes each line, with its NumberLine, to TapLineCheck::check, then calls report once per
 * file.
 */
#include "base/number_line.h"

#include <cstdio>
#include <cstdlib>

namespace qrx {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The chip holds a tap from -1 up to just under 1.
bool chipHolds(double tap) {
    // NaN fails both comparisons, so a "nan" tap counts as out of range.
    return tap >= -1.0 && tap < 1.0;
}

}  // namespace

NumberLine readNumberLine(std::string_view line) {
    NumberLine result;
    // strtod needs a terminated string; a line is short.
    const std::string text(line);
    const char* at = text.c_str();
    // Traces: "1 0.5" gives two values and an empty rest. "1,0.5" keeps 1 with rest ",0.5". "1
    // 2,3" keeps only 1 with rest "2,3", because at still points past the 1. "1 2 3" stops at two
    // values with rest "3". A blank line gives count 0.
    while (result.count < 2) {
        const char* start = at;
        while (*start == ' ' || *start == '\t') ++start;
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        if (end == start) break;
        // "1,0.5" is not two numbers: a number ends at a blank or the line's
        // end. The first number is kept, so that what was read can be told.
        const bool ended = *end == '\0' || isBlank(*end);
        if (!ended && result.count > 0) break;
        result.values[result.count++] = value;
        at = end;
        if (!ended) break;
    }
    result.rest = std::string(trimmed(at));
    return result;
}

std::string numbersText(const NumberLine& line) {
    std::string text;
    for (int i = 0; i < line.count; ++i) {
        char number[32];
        // %.10g drops trailing zeros, so 0.5 prints as "0.5" and -0.0 as "-0".
        std::snprintf(number, sizeof number, "%.10g", line.values[i]);
        if (i > 0) text += ' ';
        text += number;
    }
    return text;
}

std::string quotedLine(std::string_view line) {
    constexpr std::size_t kShown = 60;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Only trailing CR and LF are removed; a line longer than 60 characters keeps its first 60
    // plus "...".
    if (line.size() > kShown) return std::string(line.substr(0, kShown)) + "...";
    return std::string(line);
}

void TapLineCheck::check(int lineNumber, std::string_view line, const NumberLine& numbers) {
    if (!numbers.rest.empty())
        add(textAfterNumbers_, lineNumber,
            "has text after its numbers (\"" + quotedLine(line) + "\"): read as " +
                numbersText(numbers));
    for (int i = 0; i < numbers.count; ++i) {
        if (chipHolds(numbers.values[i])) continue;
        add(outsideRange_, lineNumber,
            "holds a tap outside -1 to 1, which the chip cannot hold (" + numbersText(numbers) +
                ")");
        // One out-of-range tap is enough: a line adds at most one to each kind's count.
        break;
    }
}

void TapLineCheck::report(const std::string& path, std::vector<std::string>& warnings) const {
    report(textAfterNumbers_, path, warnings);
    report(outsideRange_, path, warnings);
}

void TapLineCheck::add(Kind& kind, int lineNumber, const std::string& what) {
    // Every call counts, but only the first call's text is kept.
    if (kind.count++ == 0) kind.first = "line " + std::to_string(lineNumber) + " " + what;
}

void TapLineCheck::report(const Kind& kind, const std::string& path,
                          std::vector<std::string>& warnings) {
    if (kind.count == 0) return;
    std::string text = path + ": " + kind.first;
    const int more = kind.count - 1;
    // Three lines of one kind give "path: line N ... (and 2 more lines like it)"; two lines give
    // "1 more line".
    if (more > 0)
        text += " (and " + std::to_string(more) + (more == 1 ? " more line" : " more lines") +
                " like it)";
    warnings.push_back(text);
}

}  // namespace qrx
