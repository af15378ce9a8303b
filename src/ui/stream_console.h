// The console of a command without an operator: text goes to a stream, key
// waits return at once, message boxes are printed as "[caption] text".
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ui/console.h"

namespace qrx {

class StreamConsole : public Console {
  public:
    explicit StreamConsole(std::ostream& out) : out_(out) {}

    void moveCursor(int, int) override {}
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view text) override;
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    int readKey() override { return 13; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view caption, std::string_view text, MessageIcon) override;
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}

  private:
    std::ostream& out_;
};

}  // namespace qrx
