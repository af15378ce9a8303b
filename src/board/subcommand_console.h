// The console of a board command run without an operator (a subcommand, a
// remote command): text goes to a stream, key waits return at once, message
// boxes are printed as "[caption] text" and failures counted, and progress lines
// (fixed-position text on the bottom row) are left out.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ui/console.h"

namespace qrx {

class SubcommandConsole : public Console {
  public:
    explicit SubcommandConsole(std::ostream& out) : out_(out) {}

    void moveCursor(int, int row) override { progressRow_ = row == Console::kRows - 1; }
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view text) override;
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    bool abortKeyAvailable() override { return false; }
    int readKey() override { return 13; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view caption, std::string_view text, MessageIcon) override;
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}

    // Error and warning boxes and "PRESS A KEY" messages so far: each one
    // is a failure the command must report.
    int failures() const { return failures_; }

  private:
    std::ostream& out_;
    bool progressRow_ = false;
    int failures_ = 0;
};

}  // namespace qrx
