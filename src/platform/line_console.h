// The console when stdin is not a terminal: the screen is kept in memory and
// its changed rows are printed as plain text whenever input is read, so a
// session reads like a log. Input comes line by line; every key wait,
// message boxes included, takes one line (see keysForLine), while the poll
// of long work for an abort key takes none. Message boxes and the messages
// that ask for a key also go to the error stream, message boxes as
// "[caption] text", and failures are counted. End of input throws
// ConsoleInputEnded. This makes the program scriptable:
//   printf '10\n20\n' | qrx-eval
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "base/clock.h"
#include "ui/cell_grid.h"
#include "ui/console.h"

namespace qrx {

class LineConsole : public Console {
  public:
    // interactive = false makes a console for one-shot commands: nothing is
    // ever read, key waits return Enter at once, readLine ends input, the
    // chooser cancels.
    LineConsole(int inputFd, std::FILE* out, std::FILE* err, bool interactive = true);
    ~LineConsole() override;

    // Waits pass on this clock instead of the wall clock (virtual host time:
    // a script's waits then cost nothing).
    void setWaitClock(Clock& clock) { waitClock_ = &clock; }

    // Prints the rows changed since the last time.
    void flushScreen();
    const CellGrid& grid() const { return grid_; }

    void moveCursor(int column, int row) override { grid_.moveCursor(column, row); }
    void setTextAttribute(std::uint8_t attribute) override { grid_.setAttribute(attribute); }
    void clearScreen() override { grid_.clear(); }
    void write(std::string_view text) override;
    std::string readLine(int size) override;
    bool keyAvailable() override;
    // Only keys left from a line already taken as keys, never a script line;
    // or the end of the input, so that a wait ends with the program instead
    // of running on with nobody to stop it.
    bool abortKeyAvailable() override { return !pendingKeys_.empty() || inputEnded(); }
    int readKey() override;
    // True when no input is left and none can come; reads what is ready
    // without waiting.
    bool inputEnded() override;
    void sleepMs(std::int16_t milliseconds) override;
    void discardPendingInput() override { pendingKeys_.clear(); }
    void present() override { flushScreen(); }
    void messageBox(std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool chooseFile(std::string& path, FileKind kind, bool forSaving) override;
    void setTitle(std::string_view title) override { title_ = title; }
    const std::string& title() const { return title_; }

    // Operations that failed so far: error boxes and "PRESS A KEY"
    // messages (a file not opened, registers not loaded). Each such message
    // is also written to the error stream, so a script's log shows it.
    int failures() const { return failures_; }

  private:
    // Next input line without its line end; empty optional at end of input.
    std::optional<std::string> nextLine();
    std::string requireLine();
    bool lineBuffered() const;

    CellGrid grid_;
    Clock* waitClock_ = nullptr;
    int fd_;
    std::FILE* out_;
    std::FILE* err_;
    bool interactive_;
    std::string buffer_;
    bool endOfInput_ = false;
    std::deque<int> pendingKeys_;
    std::string title_;
    // The last line of text written, for the message a "PRESS A KEY" ends.
    std::string lastLine_;
    int failures_ = 0;
};

}  // namespace qrx
