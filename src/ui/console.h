// The operator console: every screen of the program is drawn through this
// interface. Implementations: ncursesw terminal and line mode (platform/),
// in-memory grid for tests (ui/memory_console.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

enum class FileKind { ConfigurationFiles = 0, ImpulseResponseFiles = 1, AllFiles = 2 };

enum class MessageIcon { Error, Warning, Information };

// Thrown by readLine/readKey when no more input can ever arrive (end of a
// script, closed stdin). The entry point catches it and ends the program
// cleanly; nothing below it needs to handle it.
struct ConsoleInputEnded {};

// Ends the program with an exit code from deep inside a command (Exit,
// readLine with an oversized buffer). Caught by the entry point so that the
// terminal is restored before the process ends.
struct ProgramExit {
    int code;
};

// Console coordinates are (column, row) counted from 1, 80 columns wide.
class Console {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    virtual ~Console() = default;

    virtual void moveCursor(int column, int row) = 0;
    virtual void setTextAttribute(std::uint8_t attribute) = 0;
    // Blanks the whole screen with the current attribute, cursor to (1, 1).
    virtual void clearScreen() = 0;
    // UTF-8 text at the cursor; '\n' moves to the start of the next line and
    // output wraps at column 80.
    virtual void write(std::string_view text) = 0;

    // One operator line without its line end, at most size - 1 characters.
    // size > 256 prints "too many characters\n" and throws ProgramExit{1}.
    virtual std::string readLine(int size) = 0;
    virtual bool keyAvailable() = 0;
    // The poll of long work that a key cuts short (a sweep, a wait for a
    // capture). Unlike keyAvailable it never counts a line of a script as a
    // key press, so a script's later lines reach the prompts they were
    // written for; on a terminal the two are the same.
    virtual bool abortKeyAvailable() { return keyAvailable(); }
    // True once no more input can ever arrive (a script's input has ended);
    // a terminal always may have more.
    virtual bool inputEnded() { return false; }
    // Next key as one byte; an extended key arrives as 224, then its scan code.
    virtual int readKey() = 0;
    virtual void sleepMs(std::int16_t milliseconds) = 0;
    // Drops keys typed ahead (Run and Display does this on its way out). A
    // console fed line by line keeps its unread lines: they are the rest of a
    // script, not keys typed ahead.
    virtual void discardPendingInput();
    // Shows what was drawn so far when the console would otherwise show it
    // only at the next input (line mode prints the changed rows); a screen
    // that updates while no input is read calls it after each update.
    virtual void present() {}

    // A framed box over the screen with the caption as title; waits for the
    // operator, then restores the screen beneath.
    virtual void messageBox(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
    // In-console file chooser. path holds the initial name and receives the
    // chosen one (after a cancel it keeps the initial name). True when a file
    // was confirmed.
    virtual bool chooseFile(std::string& path, FileKind kind, bool forSaving) = 0;
    virtual void setTitle(std::string_view title) = 0;

    // printf-style output at the cursor.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // moveCursor, then print.
    void printAt(int column, int row, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
};

}  // namespace qrx
