// A console for screen tests: the 80 x 25 cell grid in memory, input from a
// script. Tests draw a screen, then read text and attributes at (column, row).
//
// The script is one ordered queue. readLine takes the next line, readKey the
// next key (a scripted line also answers a key wait: its first byte, or 13
// for an empty line, as the line-mode console does), chooseFile the next file
// answer. When the script runs out, readLine/readKey/chooseFile throw
// ConsoleInputEnded. Asking for the wrong kind of item throws
// std::logic_error, so a test that scripted the wrong screen fails loudly.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cell_grid.h"
#include "ui/console.h"

namespace qrx {

class MemoryConsole : public Console {
  public:
    struct MessageBoxRecord {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };
    struct FileRequest {
        std::string initialPath;
        FileKind kind;
        bool forSaving;
    };

    // Scripting.
    MemoryConsole& addLine(std::string line);
    MemoryConsole& addLines(std::initializer_list<std::string> lines);
    // One byte of readKey; use addExtendedKey for cursor keys.
    MemoryConsole& addKey(int key);
    // 224, then the scan code (up 72, down 80, left 75, right 77).
    MemoryConsole& addExtendedKey(int scanCode);
    // The operator picks `path` in the next file chooser.
    MemoryConsole& addFileChoice(std::string path);
    // The operator cancels the next file chooser.
    MemoryConsole& addFileCancel();
    // Something the operator does before the next input (e.g. frees a disk
    // while a message waits): runs when the program next waits for input
    // after the items before it were taken; until then no key is available.
    MemoryConsole& addAction(std::function<void()> action);
    // When set, every message box consumes one scripted key or line (the
    // operator's acknowledgement); by default message boxes are only recorded.
    void setMessageBoxesWait(bool wait) { messageBoxesWait_ = wait; }
    bool scriptEmpty() const { return script_.empty(); }

    // Reading the screen.
    std::string text(int column, int row, int length) const {
        return grid_.text(column, row, length);
    }
    std::string rowText(int row) const { return grid_.rowText(row); }
    std::uint8_t attributeAt(int column, int row) const {
        return grid_.cell(column, row).attribute;
    }
    const CellGrid& grid() const { return grid_; }
    std::string dump() const { return grid_.dump(); }
    int cursorColumn() const { return grid_.cursorColumn(); }
    int cursorRow() const { return grid_.cursorRow(); }

    // What happened besides the screen.
    const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
    const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<std::string>& titles() const { return titles_; }
    // Lines read so far, in order (as stored, after truncation).
    const std::vector<std::string>& linesRead() const { return linesRead_; }
    long totalSleepMs() const { return totalSleepMs_; }
    int clearCount() const { return clearCount_; }

    // Console.
    void moveCursor(int column, int row) override { grid_.moveCursor(column, row); }
    void setTextAttribute(std::uint8_t attribute) override { grid_.setAttribute(attribute); }
    void clearScreen() override;
    void write(std::string_view text) override { grid_.write(text); }
    std::string readLine(int size) override;
    bool keyAvailable() override;
    int readKey() override;
    void sleepMs(std::int16_t milliseconds) override;
    // Drops scripted keys waiting at the front of the script; lines stay.
    void discardPendingInput() override;
    void messageBox(std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool chooseFile(std::string& path, FileKind kind, bool forSaving) override;
    void setTitle(std::string_view title) override { titles_.emplace_back(title); }

  private:
    enum class ItemKind { Line, Key, FileChoice, FileCancel, Action };
    struct Item {
        ItemKind kind;
        std::string text;
        int key = 0;
        std::function<void()> action{};
    };
    Item take(const char* wanted);
    void runDueActions();

    CellGrid grid_;
    std::deque<Item> script_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<FileRequest> fileRequests_;
    std::vector<std::string> titles_;
    std::vector<std::string> linesRead_;
    std::deque<int> pendingKeys_;
    bool messageBoxesWait_ = false;
    long totalSleepMs_ = 0;
    int clearCount_ = 0;
};

}  // namespace qrx
