// A console for measurement tests: records what is written, plays scripted
// lines and keys, and counts message boxes. Screens are checked as text.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/console.h"

namespace qrx::test {

// Scripted console: lines and keys are queued by the test and consumed in order, while output and
// message boxes are kept for checks.
class FakeConsole : public Console {
  public:
    std::string output;
    std::deque<std::string> lines;
    std::deque<int> keys;
    int keysRead = 0;
    std::vector<std::string> boxes;  // "caption: text"
    std::vector<int> sleeps;

    void moveCursor(int column, int row) override {
        output += "@" + std::to_string(column) + "," + std::to_string(row) + ":";
    }
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override { output += "<clear>"; }
    void write(std::string_view text) override { output += text; }
    std::string readLine(int size) override {
        // Running out of scripted lines ends the run with ConsoleInputEnded instead of blocking.
        if (lines.empty()) throw ConsoleInputEnded{};
        std::string line = lines.front();
        lines.pop_front();
        // Cuts the line to size - 1 characters, leaving room as a buffer with a terminator would.
        if (static_cast<int>(line.size()) > size - 1) line.resize(size - 1);
        return line;
    }
    bool keyAvailable() override { return !keys.empty(); }
    int readKey() override {
        ++keysRead;
        // With no key queued, it returns 13 (Enter), so key waits pass without script entries.
        // keysRead still counts the call.
        if (keys.empty()) return 13;
        int key = keys.front();
        keys.pop_front();
        return key;
    }
    void sleepMs(std::int16_t milliseconds) override { sleeps.push_back(milliseconds); }
    void messageBox(std::string_view caption, std::string_view text, MessageIcon) override {
        boxes.push_back(std::string(caption) + ": " + std::string(text));
    }
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}
};

}  // namespace qrx::test
