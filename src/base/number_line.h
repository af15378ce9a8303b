// The text files of taps and results: seven header lines of any length, then
// one or two numbers a line. How a line's leading numbers are read, shared by
// every reader of those files so that they take the same files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrx {

inline constexpr int kNumberFileHeaderLines = 7;

struct NumberLine {
    int count = 0;  // numbers read from the start of the line, 0 to 2
    double values[2] = {0.0, 0.0};
    // What follows them, blanks and the line end left out: text here means
    // the line is not what it seems (a spreadsheet's "1,0.5", a decimal
    // comma "-0,0012").
    std::string rest;
};

// Reads up to two numbers separated by blanks, as strtod takes them
// (decimal, exponent, hexadecimal, inf, nan).
NumberLine readNumberLine(std::string_view line);

// The numbers read, as a message quotes them ("-0" or "1 0.5").
std::string numbersText(const NumberLine& line);

// A line as a message quotes it: without its end, a long one cut short.
std::string quotedLine(std::string_view line);

// What is odd about the tap lines of a file, collected line by line: text
// after the numbers, and taps the chip cannot hold (it holds -1 up to just
// under 1). Each kind is named by its first line with a count of the
// others, so that a whole spreadsheet export gives one warning, not hundreds.
class TapLineCheck {
  public:
    void check(int lineNumber, std::string_view line, const NumberLine& numbers);
    bool textAfterNumbers() const { return textAfterNumbers_.count > 0; }
    // One warning a kind found, each starting with the path.
    void report(const std::string& path, std::vector<std::string>& warnings) const;

  private:
    struct Kind {
        int count = 0;
        std::string first;  // "line N ..."
    };
    static void add(Kind& kind, int lineNumber, const std::string& what);
    static void report(const Kind& kind, const std::string& path,
                       std::vector<std::string>& warnings);

    Kind textAfterNumbers_;
    Kind outsideRange_;
};

}  // namespace qrx
