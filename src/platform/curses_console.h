// The console on a terminal, through ncursesw. The screen is kept as a cell
// grid (the same rules as every console) and mirrored onto the terminal, so
// message boxes and the file chooser can be drawn over it and taken away
// again. Colours follow the 8-bit attribute: 0x1F bright white on blue,
// 0x1A bright green on blue, and so on.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "ui/cell_grid.h"
#include "ui/console.h"

namespace qrx {

// Blocks or unblocks SIGWINCH for the calling thread (and the threads it
// starts afterwards). Blocked everywhere but on the thread that waits for
// keys, a resize interrupts that wait and the screen is drawn again at once.
void setResizeSignalsBlocked(bool blocked);

class CursesConsole : public Console {
  public:
    // Takes over the terminal on stdin/stdout. Null (with a reason) when the
    // terminal cannot be used.
    static std::unique_ptr<CursesConsole> open(std::string& error);
    ~CursesConsole() override;
    CursesConsole(const CursesConsole&) = delete;
    CursesConsole& operator=(const CursesConsole&) = delete;

    void moveCursor(int column, int row) override;
    void setTextAttribute(std::uint8_t attribute) override { grid_.setAttribute(attribute); }
    void clearScreen() override;
    void write(std::string_view text) override;
    std::string readLine(int size) override;
    bool keyAvailable() override;
    int readKey() override;
    void sleepMs(std::int16_t milliseconds) override;
    void messageBox(std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool chooseFile(std::string& path, FileKind kind, bool forSaving) override;
    void setTitle(std::string_view title) override;

    // Gives the terminal back (also done by the destructor and by the
    // signal handlers); safe to call more than once.
    static void restoreTerminal();
    // Restores the terminal on Ctrl-C, termination and crash signals, then
    // lets the signal take its normal course.
    static void installSignalHandlers();

  private:
    struct RawKey {
        bool isKeyCode;
        unsigned value;
    };
    CursesConsole() = default;
    void sync();
    void renderRow(int row);
    // Draws the grid, or the too-small note when the terminal is smaller
    // than the 80 x 25 screen.
    void renderAll();
    bool fits() const;
    void showTooSmall();
    void placeCursor();
    RawKey nextRawKey();
    void putCell(int y, int x, char32_t character, std::uint8_t attribute);
    void putText(int y, int x, std::string_view text, std::uint8_t attribute);
    int waitRawKey();  // key code as readKey-ish int for dialogs

    CellGrid grid_;
    std::deque<RawKey> pendingRaw_;
    std::deque<int> pendingBytes_;
    bool utf8_ = true;
};

}  // namespace qrx
