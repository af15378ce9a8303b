/*
 * Keeps a CellGrid as the screen, prints its changed rows as text and reads input from a file
 * descriptor line by line. Raw bytes collect in buffer_. nextLine cuts lines out of that buffer,
 * and requireLine flushes the screen first and turns end of input into ConsoleInputEnded. readKey
 * splits a line into keys with keysForLine and queues the rest in pendingKeys_. Texts ending in
 * "PRESS A KEY" and error boxes are counted in failures_ and echoed to the error stream. When the
 * console is not interactive nothing is read: key waits return 13, and asking for a line ends
 * input.
 */
#include "platform/line_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ui/console_input.h"
#include "ui/file_chooser.h"

namespace qrx {

LineConsole::LineConsole(int inputFd, std::FILE* out, std::FILE* err, bool interactive)
    : fd_(inputFd), out_(out), err_(err), interactive_(interactive) {
    // Clearing the change mask here means the first flush prints only rows written after
    // construction.
    grid_.takeChangedRows();  // a fresh blank screen is not worth printing
}

LineConsole::~LineConsole() {
    flushScreen();
}

void LineConsole::flushScreen() {
    // Bit row-1 of the mask marks a changed row, for rows 1 to kRows.
    std::uint32_t changed = grid_.takeChangedRows();
    // Changed rows after the last changed row that has text are not printed, and they are not
    // printed later either, since the mask is already taken. Changed blank rows above it print as
    // empty lines. For example, if rows 2 and 5 changed and row 5 is blank, only row 2 is printed.
    int last = 0;
    for (int row = 1; row <= CellGrid::kRows; ++row)
        if ((changed & (1u << (row - 1))) && !grid_.rowText(row).empty()) last = row;
    for (int row = 1; row <= last; ++row) {
        if (!(changed & (1u << (row - 1)))) continue;
        std::string text = grid_.rowText(row);
        std::fprintf(out_, "%s\n", text.c_str());
    }
    std::fflush(out_);
}

bool LineConsole::lineBuffered() const {
    return buffer_.find('\n') != std::string::npos;
}

// Reads everything ready now without blocking (poll timeout 0). A read of 0, or an error other
// than EINTR, marks the end. The result is true only when input has ended and nothing is left in
// the buffer.
bool LineConsole::inputEnded() {
    if (!interactive_ || !buffer_.empty()) return false;
    pollfd p{fd_, POLLIN, 0};
    while (!endOfInput_ && buffer_.empty() && ::poll(&p, 1, 0) > 0) {
        char chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            endOfInput_ = true;
            break;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    return endOfInput_ && buffer_.empty();
}

std::optional<std::string> LineConsole::nextLine() {
    // Blocks until a whole line is buffered or input ends, retrying reads cut short by a signal.
    while (!lineBuffered() && !endOfInput_) {
        char chunk[4096];
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            endOfInput_ = true;
            break;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    size_t end = buffer_.find('\n');
    if (end == std::string::npos) {
        if (buffer_.empty()) return std::nullopt;
        end = buffer_.size();  // a last line without its line end
    }
    std::string line = buffer_.substr(0, end);
    // Removes the line together with its '\n'; a last line without one takes the whole buffer. For
    // "ab\r\n" the line is "ab".
    buffer_.erase(0, end < buffer_.size() ? end + 1 : end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string LineConsole::requireLine() {
    flushScreen();
    // A console that is not interactive never reads, so any request for a line ends input.
    if (!interactive_) throw ConsoleInputEnded{};
    auto line = nextLine();
    if (!line) throw ConsoleInputEnded{};
    return *line;
}

std::string LineConsole::readLine(int size) {
    try {
        // checkLineSize may end the program, so the screen is flushed before the exit goes on, and
        // the output shows what led to it.
        checkLineSize(*this, size);
    } catch (const ProgramExit&) {
        flushScreen();
        throw;
    }
    // The answer is put into the grid as if it had been typed, cut to size.
    std::string line = truncateLine(requireLine(), size);
    grid_.write(line);
    // "<esc>" is the Esc key, which cancels an entry as on the terminal.
    if (keysForLine(line) == std::deque<int>{27}) line.clear();
    grid_.write("\n");
    // Show the answer at once: the next screen may be drawn over it before
    // the next read, and the log should say what was typed.
    flushScreen();
    return line;
}

bool LineConsole::keyAvailable() {
    // A queued key or a whole buffered line counts as available without reading.
    if (!pendingKeys_.empty() || lineBuffered()) return true;
    if (!interactive_) return false;
    if (endOfInput_) return true;  // so that the next readKey ends the program
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

int LineConsole::readKey() {
    // A new line is read only after every key from the previous line has been used; a console that
    // is not interactive answers Enter (13) at once.
    if (pendingKeys_.empty()) {
        if (!interactive_) {
            flushScreen();
            return 13;
        }
        pendingKeys_ = keysForLine(requireLine());
    }
    int key = pendingKeys_.front();
    pendingKeys_.pop_front();
    return key;
}

void LineConsole::sleepMs(std::int16_t milliseconds) {
    // With a wait clock, every wait goes to it, including zero or negative ones; otherwise only
    // positive waits sleep.
    if (waitClock_ != nullptr) {
        waitClock_->sleepMs(milliseconds);
    } else if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

namespace {

// Strips spaces and '\n' only, so tabs and '\r' remain.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

}  // namespace

void LineConsole::write(std::string_view text) {
    grid_.write(text);
    constexpr std::string_view kPressKey = "PRESS A KEY";
    // Text without "PRESS A KEY" only remembers its last non-blank line. Text with it is a
    // failure, reported with the text before it, or else with the remembered line: "File not
    // found\n" followed by "PRESS A KEY" prints "File not found".
    const auto at = text.find(kPressKey);
    if (at == std::string_view::npos) {
        // The last non-blank line of the text.
        std::string_view rest = trimmed(text);
        if (const auto end = rest.rfind('\n'); end != std::string_view::npos)
            rest = trimmed(rest.substr(end + 1));
        if (!rest.empty()) lastLine_ = rest;
        return;
    }
    const std::string_view before = trimmed(text.substr(0, at));
    const std::string message = before.empty() ? lastLine_ : std::string(before);
    ++failures_;
    // Cleared so that a later prompt without its own text does not repeat this message.
    lastLine_.clear();
    std::fprintf(err_, "%s\n", message.empty() ? "PRESS A KEY" : message.c_str());
    std::fflush(err_);
}

void LineConsole::messageBox(std::string_view caption, std::string_view text, MessageIcon icon) {
    if (icon == MessageIcon::Error) ++failures_;
    flushScreen();
    std::fprintf(err_, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(err_);
    // In an interactive session, one input line is used up as the key that closes the box.
    if (interactive_) requireLine();
}

bool LineConsole::chooseFile(std::string& path, FileKind kind, bool forSaving) {
    if (!interactive_) return false;
    // Only the first filter for the kind is offered.
    const FileFilter filter = filtersFor(kind).front();
    for (;;) {
        flushScreen();
        std::fprintf(out_,
                     "%s file (%s %s), Enter for %s, <esc> cancels: ", forSaving ? "Save" : "Open",
                     filter.description.c_str(), filter.pattern.c_str(),
                     path.empty() ? "nothing" : path.c_str());
        std::fflush(out_);
        std::string typed = requireLine();
        std::fprintf(out_, "%s\n", typed.c_str());
        // A line that keysForLine reads as Esc cancels the choice.
        if (keysForLine(typed).front() == 27) return false;
        if (typed.empty()) typed = path;
        ChoiceCheck check = checkChoice(typed, filter, forSaving);
        if (check.problem == ChoiceProblem::WouldOverwrite) {
            // Asked until answered: taking anything else as "no" would make a
            // script's next line the next file name.
            std::optional<bool> replace;
            while (!replace) {
                std::fprintf(out_, "%s (y/n) ", choiceProblemText(check).c_str());
                std::fflush(out_);
                const std::string answer = requireLine();
                std::fprintf(out_, "%s\n", answer.c_str());
                if (answer == "y" || answer == "Y" || answer == "yes") replace = true;
                if (answer == "n" || answer == "N" || answer == "no") replace = false;
            }
            // Answering no asks for a file name again.
            if (!*replace) continue;
            check.problem = ChoiceProblem::None;
        }
        if (check.problem == ChoiceProblem::None) {
            path = check.path;
            return true;
        }
        // Any other problem is reported, and the file name is asked for again.
        std::fprintf(err_, "%s\n", choiceProblemText(check).c_str());
        std::fflush(err_);
    }
}

}  // namespace qrx
