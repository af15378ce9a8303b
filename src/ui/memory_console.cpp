/*
 * Implements the scripted test console. The add methods append items to one queue, and every input
 * method takes from its front through take, which first runs any actions now due and then checks
 * the item's kind against what the caller waits for. Lines read are echoed into the cell grid and
 * recorded. readKey spreads a scripted line into keys through keysForLine and hands them out one
 * per call from pendingKeys_. Message boxes, file requests, sleeps and clears are only recorded or
 * counted, apart from the optional key wait after a message box.
 */
#include "ui/memory_console.h"

#include <stdexcept>

#include "ui/console_input.h"

namespace qrx {

MemoryConsole& MemoryConsole::addLine(std::string line) {
    script_.push_back(Item{ItemKind::Line, std::move(line)});
    return *this;
}

MemoryConsole& MemoryConsole::addLines(std::initializer_list<std::string> lines) {
    for (const auto& line : lines) addLine(line);
    return *this;
}

MemoryConsole& MemoryConsole::addKey(int key) {
    // Only the low byte is kept, so addKey(0x148) scripts 72.
    script_.push_back(Item{ItemKind::Key, {}, key & 0xFF});
    return *this;
}

MemoryConsole& MemoryConsole::addExtendedKey(int scanCode) {
    // The two bytes come back from two separate readKey calls, 224 first.
    addKey(224);
    return addKey(scanCode);
}

MemoryConsole& MemoryConsole::addFileChoice(std::string path) {
    script_.push_back(Item{ItemKind::FileChoice, std::move(path)});
    return *this;
}

MemoryConsole& MemoryConsole::addFileCancel() {
    script_.push_back(Item{ItemKind::FileCancel, {}});
    return *this;
}

MemoryConsole& MemoryConsole::addAction(std::function<void()> action) {
    script_.push_back(Item{ItemKind::Action, {}, 0, std::move(action)});
    return *this;
}

void MemoryConsole::runDueActions() {
    while (!script_.empty() && script_.front().kind == ItemKind::Action) {
        // The action is moved out and its item popped before it runs, so the action sees a queue
        // that no longer holds it.
        auto action = std::move(script_.front().action);
        script_.pop_front();
        action();
    }
}

MemoryConsole::Item MemoryConsole::take(const char* wanted) {
    runDueActions();
    if (script_.empty()) throw ConsoleInputEnded{};
    Item item = std::move(script_.front());
    script_.pop_front();
    // Indexed by kind; Action needs no name, because runDueActions has just removed every action
    // at the front.
    static constexpr const char* kNames[] = {"a line", "a key", "a file choice", "a file cancel"};
    std::string got = kNames[static_cast<int>(item.kind)];
    bool fits = false;
    std::string_view w = wanted;
    if (w == "line") fits = item.kind == ItemKind::Line;
    // A scripted line also answers a key wait; readKey turns it into keys.
    if (w == "key") fits = item.kind == ItemKind::Key || item.kind == ItemKind::Line;
    if (w == "file") fits = item.kind == ItemKind::FileChoice || item.kind == ItemKind::FileCancel;
    // The item is already popped when this throws; the message carries the screen dump to show
    // where the test went astray.
    if (!fits) {
        throw std::logic_error("memory console: the program waits for " + std::string(wanted) +
                               " but the script holds " + got + "\nscreen:\n" + grid_.dump());
    }
    return item;
}

void MemoryConsole::clearScreen() {
    grid_.clear();
    ++clearCount_;
}

std::string MemoryConsole::readLine(int size) {
    checkLineSize(*this, size);
    // Truncated before the echo, so the grid and linesRead_ hold the same shortened text.
    std::string line = truncateLine(take("line").text, size);
    grid_.write(line);
    grid_.write("\n");
    linesRead_.push_back(line);
    return line;
}

bool MemoryConsole::keyAvailable() {
    // A line or an action at the front reports no key, although readKey would accept the line.
    return !pendingKeys_.empty() || (!script_.empty() && script_.front().kind == ItemKind::Key);
}

int MemoryConsole::readKey() {
    if (pendingKeys_.empty()) {
        Item item = take("key");
        if (item.kind == ItemKind::Key) return item.key;
        // The first key of the line is returned now, the rest on later calls.
        pendingKeys_ = keysForLine(item.text);
    }
    int key = pendingKeys_.front();
    pendingKeys_.pop_front();
    return key;
}

void MemoryConsole::discardPendingInput() {
    pendingKeys_.clear();
    while (!script_.empty() && script_.front().kind == ItemKind::Key) script_.pop_front();
}

void MemoryConsole::sleepMs(std::int16_t milliseconds) {
    // Zero and negative waits add nothing.
    if (milliseconds > 0) totalSleepMs_ += milliseconds;
}

void MemoryConsole::messageBox(std::string_view caption, std::string_view text, MessageIcon icon) {
    messageBoxes_.push_back(MessageBoxRecord{std::string(caption), std::string(text), icon});
    if (messageBoxesWait_) readKey();
}

bool MemoryConsole::chooseFile(std::string& path, FileKind kind, bool forSaving) {
    // Recorded before take, so the request is kept even when the script has run out and take
    // throws.
    fileRequests_.push_back(FileRequest{path, kind, forSaving});
    Item item = take("file");
    if (item.kind == ItemKind::FileCancel) return false;
    path = item.text;
    return true;
}

}  // namespace qrx
