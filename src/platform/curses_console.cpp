/*
 * Shows the console's CellGrid on a curses terminal and reads keys through curses. Output calls
 * change the grid first; sync or renderAll then copies the changed rows, or all rows, to the
 * screen. When the terminal is smaller than the grid, only a note is shown until a resize. Keys
 * arrive as RawKey values from wget_wch: pendingRaw_ holds keys seen by keyAvailable, and
 * pendingBytes_ holds readKey's translated byte codes. File-scope globals hold what
 * restoreOnSignal needs to give the terminal back. messageBox and chooseFile draw straight onto
 * curses, and renderAll then redraws the grid over them.
 */
#include "platform/curses_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
// Must come before ncurses.h so that the wide-character calls used below (cchar_t, setcchar,
// mvwadd_wch, wget_wch) are declared.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <langinfo.h>
#include <ncurses.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ui/ascii_stand_in.h"
#include "ui/console_input.h"
#include "ui/file_chooser.h"

namespace qrx {

namespace {

// True from a successful open until the first restore. exchange(false) means that whichever of
// restoreTerminal and restoreOnSignal runs first does the restore, and the other does nothing.
std::atomic<bool> g_cursesActive{false};
SCREEN* g_screen = nullptr;
// What a signal handler needs to give the terminal back without curses
// (endwin is not safe there: it may wait for a lock the interrupted code
// holds): the terminal modes from before curses, and the sequences that
// leave the alternate screen and show the cursor.
struct termios g_savedModes;
bool g_haveSavedModes = false;
// Fixed-size so the signal handler only reads it and never allocates; it is filled in open.
char g_leaveSequence[128] = {};
std::size_t g_leaveLength = 0;

// Adds a terminfo string to the leave sequence. tigetstr gives null for an absent capability and
// (char*)-1 for a name that is not a string capability; both are skipped. A value that would
// overflow the 128-byte buffer is dropped whole, so the buffer never holds half a sequence.
void appendCapability(const char* name) {
    const char* value = tigetstr(name);
    if (!value || value == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(value);
    if (g_leaveLength + n > sizeof g_leaveSequence) return;
    std::memcpy(g_leaveSequence + g_leaveLength, value, n);
    g_leaveLength += n;
}
// Colour pair per attribute byte, where 0 means none has been given yet. Pair 0 is the terminal's
// default pair, so it also serves once pairs run out. Pairs are handed out from 1 upward on first
// use.
std::array<short, 256> g_pairOf{};
short g_nextPair = 1;

// Console colour index (bit 0 blue, 1 green, 2 red) to the curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Curses attributes and colour pair for a console attribute byte. Bright
// colours use colours 8-15 where the terminal has them, bold otherwise.
attr_t cursesAttributes(std::uint8_t attribute, short& pair) {
    // Example: 0x1F has foreground index 7 (white) with the bright bit 0x08, and background index
    // 1 (blue). On a 16-colour terminal the foreground becomes COLOR_WHITE + 8. On an 8-colour
    // terminal it stays white and A_BOLD is added. Bit 0x80 brightens the background only where 16
    // colours exist.
    pair = 0;
    attr_t extra = A_NORMAL;
    // Without colour support, any nonzero background bits show as reverse video, and no pair is
    // used.
    if (!has_colors()) return (attribute & 0x70) ? A_REVERSE : A_NORMAL;
    bool many = COLORS >= 16;
    if (g_pairOf[attribute] == 0 && g_nextPair < COLOR_PAIRS) {
        short fg = kCursesColour[attribute & 7];
        short bg = kCursesColour[(attribute >> 4) & 7];
        if (many && (attribute & 0x08)) fg = static_cast<short>(fg + 8);
        if (many && (attribute & 0x80)) bg = static_cast<short>(bg + 8);
        // If init_pair fails or the pairs are used up, the byte keeps pair 0 and is tried again on
        // its next use.
        if (init_pair(g_nextPair, fg, bg) == OK) g_pairOf[attribute] = g_nextPair++;
    }
    pair = g_pairOf[attribute];
    if (!many && (attribute & 0x08)) extra |= A_BOLD;
    return extra;
}

// Writes the prepared leave sequence and puts back the saved terminal modes, but only if curses
// was still active. It then restores the default action and raises the signal again, so the
// process ends with that signal's default outcome.
void restoreOnSignal(int signal) {
    // Only async-signal-safe calls here.
    if (g_cursesActive.exchange(false)) {
        if (g_leaveLength > 0) {
            ssize_t ignored = ::write(STDOUT_FILENO, g_leaveSequence, g_leaveLength);
            (void)ignored;
        }
        if (g_haveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedModes);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Writes all the bytes, looping over partial writes; it stops without a report on an error or a
// zero-byte write.
void writeToTerminal(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

// Returns nullptr with a message, instead of starting curses, when either stream is not a terminal
// or TERM names an unknown terminal type.
std::unique_ptr<CursesConsole> CursesConsole::open(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "stdin and stdout are not a terminal";
        return nullptr;
    }
    // Saved before newterm changes the modes, so the signal handler restores the settings from
    // before curses.
    g_haveSavedModes = ::tcgetattr(STDIN_FILENO, &g_savedModes) == 0;
    g_screen = newterm(nullptr, stdout, stdin);
    if (!g_screen) {
        error = "the terminal type is unknown (TERM)";
        return nullptr;
    }
    g_leaveLength = 0;
    // sgr0 resets attributes, cnorm makes the cursor visible and rmcup leaves the alternate
    // screen. The length is reset first, so a second open rebuilds the sequence instead of
    // appending to it.
    for (const char* name : {"sgr0", "cnorm", "rmcup"}) appendCapability(name);
    g_cursesActive = true;
    std::unique_ptr<CursesConsole> console(new CursesConsole());
    const char* codeset = nl_langinfo(CODESET);
    // Only a codeset of exactly "UTF-8" turns on box-drawing output; otherwise putCell substitutes
    // asciiStandIn characters.
    console->utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    cbreak();  // Ctrl-C still raises SIGINT
    noecho();
    // With nonl, Enter arrives as '\r', which readLine and readKey both accept.
    nonl();
    keypad(stdscr, TRUE);
    // Esc waits only 25 ms for a following byte, so a lone Esc is delivered promptly rather than
    // held as the possible start of a key sequence.
    set_escdelay(25);
    if (has_colors()) start_color();
    // Paints the fresh grid, or the too-small note, at once.
    console->renderAll();
    return console;
}

CursesConsole::~CursesConsole() {
    restoreTerminal();
}

void CursesConsole::restoreTerminal() {
    // Calls endwin only while curses is still active; after a signal restore or an earlier call
    // this does nothing.
    if (g_cursesActive.exchange(false)) endwin();
}

// Covers both termination requests and crash signals, so the terminal is restored after either.
void CursesConsole::installSignalHandlers() {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, restoreOnSignal);
}

// Blocks or unblocks SIGWINCH for the calling thread only, since pthread_sigmask acts per thread.
void setResizeSignalsBlocked(bool blocked) {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &resize, nullptr);
}

// y and x are 0-based curses coordinates. Cells at or beyond the terminal's last row or column are
// dropped, so a small terminal does not get wrapped output.
void CursesConsole::putCell(int y, int x, char32_t character, std::uint8_t attribute) {
    if (y >= LINES || x >= COLS) return;
    short pair;
    attr_t attrs = cursesAttributes(attribute, pair);
    cchar_t cell;
    wchar_t text[2] = {static_cast<wchar_t>(character), 0};
    if (!utf8_) text[0] = static_cast<wchar_t>(asciiStandIn(character));
    setcchar(&cell, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cell);
}

void CursesConsole::putText(int y, int x, std::string_view text, std::uint8_t attribute) {
    int column = x;
    // One cell per decoded code point, so the three-byte '─' takes a single column.
    for (char32_t c : decodeText(text)) putCell(y, column++, c, attribute);
}

void CursesConsole::renderRow(int row) {
    for (int column = 1; column <= CellGrid::kColumns; ++column) {
        const Cell& cell = grid_.cell(column, row);
        // Grid rows and columns start at 1 and curses ones at 0, hence the minus ones.
        putCell(row - 1, column - 1, cell.character, cell.attribute);
    }
}

void CursesConsole::placeCursor() {
    // Clamped to the grid's last row and then to the terminal, so wmove always gets a position on
    // screen.
    int row = std::min(grid_.cursorRow(), CellGrid::kRows);
    wmove(stdscr, std::min(row - 1, LINES - 1), std::min(grid_.cursorColumn() - 1, COLS - 1));
}

bool CursesConsole::fits() const {
    return LINES >= CellGrid::kRows && COLS >= CellGrid::kColumns;
}

void CursesConsole::showTooSmall() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The terminal is %d x %d; qrx-eval needs %d x %d. Make it larger: the screen "
                  "comes back as soon as it fits.",
                  COLS, LINES, CellGrid::kColumns, CellGrid::kRows);
    // A plain blank background, so the note is not drawn in the grid's colours.
    wbkgdset(stdscr, static_cast<chtype>(' '));
    werase(stdscr);
    const int width = std::max(COLS, 1);
    const int length = static_cast<int>(std::strlen(text));
    // Splits the message into width-sized pieces, one per row. With 40 columns, characters 0 to 39
    // go on row 0 and 40 to 79 on row 1, until the text or the rows run out.
    for (int row = 0, at = 0; at < length && row < LINES; ++row, at += width)
        mvwaddnstr(stdscr, row, 0, text + at, width);
    wrefresh(stdscr);
}

void CursesConsole::renderAll() {
    if (!fits()) {
        showTooSmall();
        return;
    }
    short pair;
    // werase fills the whole window with this background, including any area beyond the grid on a
    // larger terminal; it takes the colour of the top-left cell.
    attr_t attrs = cursesAttributes(grid_.cell(1, 1).attribute, pair);
    wbkgdset(stdscr, static_cast<chtype>(' ') | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    werase(stdscr);
    // Discards the changed-row mask, since every row is drawn now; otherwise a later sync would
    // draw them all again.
    grid_.takeChangedRows();
    for (int row = 1; row <= CellGrid::kRows; ++row) renderRow(row);
    placeCursor();
    wrefresh(stdscr);
}

void CursesConsole::sync() {
    if (!fits()) return;  // the too-small note stays until a resize
    // Bit row - 1 marks a changed row: row 1 is bit 0 and row 5 is bit 4.
    std::uint32_t changed = grid_.takeChangedRows();
    for (int row = 1; row <= CellGrid::kRows; ++row)
        if (changed & (1u << (row - 1))) renderRow(row);
    // The cursor is placed after the rows are drawn, so the terminal shows it where the grid has
    // it rather than after the last cell drawn.
    placeCursor();
    wrefresh(stdscr);
}

void CursesConsole::moveCursor(int column, int row) {
    grid_.moveCursor(column, row);
}

void CursesConsole::clearScreen() {
    grid_.clear();
    renderAll();
}

void CursesConsole::write(std::string_view text) {
    grid_.write(text);
    // Each write appears at once instead of waiting for the next read.
    sync();
}

CursesConsole::RawKey CursesConsole::nextRawKey() {
    // Keys already taken by keyAvailable are served first, in the order they arrived.
    if (!pendingRaw_.empty()) {
        RawKey key = pendingRaw_.front();
        pendingRaw_.pop_front();
        return key;
    }
    // Flushes pending output before blocking, so the user can see the screen that is waiting for
    // input.
    sync();
    for (;;) {
        wint_t value;
        int kind = wget_wch(stdscr, &value);
        // ERR is retried while stdin is still a terminal. Once it is not, ConsoleInputEnded is
        // thrown so the program stops waiting.
        if (kind == ERR) {
            // stdin gone (terminal closed): nothing more can arrive.
            if (!::isatty(STDIN_FILENO)) throw ConsoleInputEnded{};
            continue;
        }
        if (kind == KEY_CODE_YES && value == KEY_RESIZE) {
            // Redrawn here before being passed on; if the new size does not fit, renderAll shows
            // the too-small note instead.
            renderAll();
            // Passed on, so that a box or chooser on screen draws itself again.
            return RawKey{true, KEY_RESIZE};
        }
        return RawKey{kind == KEY_CODE_YES, static_cast<unsigned>(value)};
    }
}

std::string CursesConsole::readLine(int size) {
    checkLineSize(*this, size);
    // Maximum length in bytes: a size of 80 allows 79 bytes, and a size of 1 or less allows none.
    // A multi-byte character counts by its UTF-8 length.
    const size_t limit = size > 1 ? static_cast<size_t>(size - 1) : 0;
    std::string line;
    std::vector<size_t> starts;  // byte offset of each character, for backspace
    // Removes the last whole character, whatever its byte length, and blanks the cell before the
    // cursor. At column 1 it steps back to the last column of the previous row.
    auto erase = [&] {
        if (starts.empty()) return;
        line.resize(starts.back());
        starts.pop_back();
        int column = grid_.cursorColumn(), row = grid_.cursorRow();
        if (column > 1) {
            --column;
        } else if (row > 1) {
            column = CellGrid::kColumns, --row;
        }
        grid_.moveCursor(column, row);
        grid_.write(" ");
        grid_.moveCursor(column, row);
    };
    for (;;) {
        sync();
        RawKey key = nextRawKey();
        if (key.isKeyCode) {
            // Keypad Enter ends the entry, Backspace and Left both delete the last character, and
            // other key codes are ignored.
            if (key.value == KEY_ENTER) break;
            if (key.value == KEY_BACKSPACE || key.value == KEY_LEFT) erase();
            continue;
        }
        char32_t c = key.value;
        if (c == '\r' || c == '\n') break;
        if (c == 27) {  // Esc cancels the entry: the caller keeps what it had
            while (!starts.empty()) erase();
            break;
        }
        // 8 is Ctrl-H and 127 is DEL; a terminal may send either one for Backspace.
        if (c == 8 || c == 127) {
            erase();
        } else if (c == 21) {  // Ctrl-U: drop the whole entry
            while (!starts.empty()) erase();
        } else if (c >= 0x20) {
            std::string bytes;
            appendUtf8(bytes, c);
            // A character that would pass the limit is refused with a beep, so the line never
            // grows beyond limit bytes.
            if (line.size() + bytes.size() > limit) {
                beep();
                continue;
            }
            starts.push_back(line.size());
            line += bytes;
            grid_.write(bytes);
        }
    }
    // The newline moves the grid cursor to the next line after every entry, including a cancelled
    // one.
    grid_.write("\n");
    sync();
    return line;
}

// Never blocks: it reads one key in no-delay mode and keeps it in pendingRaw_, so the next
// nextRawKey returns that key instead of losing it.
bool CursesConsole::keyAvailable() {
    if (!pendingBytes_.empty() || !pendingRaw_.empty()) return true;
    sync();
    nodelay(stdscr, TRUE);
    wint_t value;
    int kind = wget_wch(stdscr, &value);
    nodelay(stdscr, FALSE);
    if (kind == ERR) return false;
    // A resize is handled here and is not reported as a key.
    if (kind == KEY_CODE_YES && value == KEY_RESIZE) {
        renderAll();
        return false;
    }
    pendingRaw_.push_back(RawKey{kind == KEY_CODE_YES, static_cast<unsigned>(value)});
    return true;
}

// Hands out keys as a stream of byte codes. ASCII comes through as itself, except that Enter
// becomes 13 and DEL becomes 8. Other characters come as their UTF-8 bytes. Listed keypad keys
// give 224 followed by a second code, and F1 to F10 give 0 followed by 58 + f (F1 gives 0, 59). A
// key code with no mapping, such as KEY_RESIZE, adds nothing, and the loop reads again.
int CursesConsole::readKey() {
    while (pendingBytes_.empty()) {
        RawKey key = nextRawKey();
        if (!key.isKeyCode) {
            char32_t c = key.value;
            if (c == '\n' || c == '\r') {
                pendingBytes_.push_back(13);
            } else if (c == 127) {
                pendingBytes_.push_back(8);
            } else if (c < 0x80) {
                pendingBytes_.push_back(static_cast<int>(c));
            } else {
                std::string bytes;
                appendUtf8(bytes, c);
                for (char b : bytes) pendingBytes_.push_back(static_cast<unsigned char>(b));
            }
            continue;
        }
        struct Extended {
            unsigned code;
            int first, second;
        };
        static const Extended kExtended[] = {
            {KEY_UP, 224, 72},   {KEY_DOWN, 224, 80}, {KEY_LEFT, 224, 75},  {KEY_RIGHT, 224, 77},
            {KEY_HOME, 224, 71}, {KEY_END, 224, 79},  {KEY_PPAGE, 224, 73}, {KEY_NPAGE, 224, 81},
            {KEY_IC, 224, 82},   {KEY_DC, 224, 83},   {KEY_ENTER, 13, -1},  {KEY_BACKSPACE, 8, -1},
        };
        for (const auto& e : kExtended) {
            if (e.code == key.value) {
                pendingBytes_.push_back(e.first);
                if (e.second >= 0) pendingBytes_.push_back(e.second);
            }
        }
        for (int f = 1; f <= 10; ++f) {
            if (key.value == static_cast<unsigned>(KEY_F(f))) {
                pendingBytes_.push_back(0);
                pendingBytes_.push_back(58 + f);
            }
        }
    }
    // Multi-byte results are handed out one byte per call, in order.
    int byte = pendingBytes_.front();
    pendingBytes_.pop_front();
    return byte;
}

void CursesConsole::sleepMs(std::int16_t milliseconds) {
    sync();
    // Pending output is shown first, and a zero or negative duration skips the pause.
    if (milliseconds > 0) napms(milliseconds);
}

void CursesConsole::setTitle(std::string_view title) {
    // Control characters stay out of the sequence: a name holding BEL, ESC
    // or a C1 string terminator (U+009C, C2 9C in UTF-8) would end it early
    // and have the terminal act on the rest.
    std::string sequence = "\033]0;";
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // A C2 lead byte followed by 80 to 9F encodes U+0080 to U+009F, and both bytes are
        // dropped.
        if (c == 0xC2 && i + 1 < title.size()) {
            const auto next = static_cast<unsigned char>(title[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        sequence += static_cast<char>(c);
    }
    // BEL ends the OSC 0 sequence that sets the window title.
    sequence += '\007';
    sync();
    // Written straight to the terminal, after a sync, so it is not mixed into pending curses
    // output.
    writeToTerminal(sequence);
}

namespace {

// Splits text into lines of at most width characters (by bytes of ASCII;
// the texts here are the program's own).
std::vector<std::string> wrapText(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(current);
            current.clear();
            continue;
        }
        current += text[i];
        // The check fires as soon as width characters are held. It then breaks at the last space,
        // dropping that space and carrying the rest on; with no space after position 0 it cuts
        // hard. With width 10, "alpha beta gamma" becomes "alpha", "beta" and "gamma".
        if (current.size() >= width) {
            size_t space = current.find_last_of(' ');
            if (space != std::string::npos && space > 0) {
                lines.push_back(current.substr(0, space));
                current.erase(0, space + 1);
            } else {
                lines.push_back(current);
                current.clear();
            }
        }
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

// Draws a framed box straight onto curses, centred on the grid area, and waits for Enter, Esc or
// space. It then redraws the grid, since the box was never part of it.
void CursesConsole::messageBox(std::string_view caption, std::string_view text, MessageIcon icon) {
    const char* tag = icon == MessageIcon::Error     ? "(X) "
                      : icon == MessageIcon::Warning ? "(!) "
                                                     : "(i) ";
    // Attribute bytes in the layout cursesAttributes reads: 0x4F is bright white on red, 0x6F
    // bright white on yellow (index 6) and 0x70 black on white.
    std::uint8_t colour = icon == MessageIcon::Error     ? 0x4F
                          : icon == MessageIcon::Warning ? 0x6F
                                                         : 0x70;
    std::vector<std::string> lines = wrapText(std::string(tag) + std::string(text), 68);
    // The width is at least the caption plus 6 and at least 30, grows to fit each line plus 4, and
    // is capped at 76. Lines wrapped at 68 hold at most 68 characters, so 72 always fits.
    size_t width = std::max<size_t>(caption.size() + 6, 30);
    for (const auto& l : lines) width = std::max(width, l.size() + 4);
    width = std::min<size_t>(width, 76);
    int w = static_cast<int>(width);
    // Rows from top to bottom: the top border, one row per text line, a blank row, the prompt row
    // and the bottom border.
    int h = static_cast<int>(lines.size()) + 4;
    int top = std::max(0, (CellGrid::kRows - h) / 2), left = (CellGrid::kColumns - w) / 2;
    // Repaints after every key, so a resize (which arrives as a key) redraws the box. While the
    // terminal is too small, it waits on the note instead.
    for (;;) {
        if (!fits()) {
            showTooSmall();
            nextRawKey();
            continue;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) putCell(top + y, left + x, U' ', colour);
        for (int x = 1; x < w - 1; ++x) {
            putCell(top, left + x, U'═', colour);
            putCell(top + h - 1, left + x, U'═', colour);
        }
        for (int y = 1; y < h - 1; ++y) {
            putCell(top + y, left, U'║', colour);
            putCell(top + y, left + w - 1, U'║', colour);
        }
        putCell(top, left, U'╔', colour);
        putCell(top, left + w - 1, U'╗', colour);
        putCell(top + h - 1, left, U'╚', colour);
        putCell(top + h - 1, left + w - 1, U'╝', colour);
        // The caption sits in the top border, cut to width - 6 characters so it stays between the
        // corners.
        putText(top, left + 2, " " + std::string(caption.substr(0, width - 6)) + " ", colour);
        for (size_t i = 0; i < lines.size(); ++i)
            putText(top + 1 + static_cast<int>(i), left + 2, lines[i], colour);
        putText(top + h - 2, left + (w - 14) / 2, "[ Press Enter ]", colour);
        wmove(stdscr, top + h - 2, left + (w - 14) / 2 + 2);
        wrefresh(stdscr);
        RawKey key = nextRawKey();
        // Only Enter in either form, Esc or space closes the box; any other key just repaints it.
        if ((!key.isKeyCode &&
             (key.value == '\r' || key.value == '\n' || key.value == 27 || key.value == ' ')) ||
            (key.isKeyCode && key.value == KEY_ENTER))
            break;
    }
    // Puts the grid's content back where the box was.
    renderAll();
}

// A modal file picker drawn straight onto curses. The typed path in input alone decides the
// folder: every pass lists directoryOf(input) again through the current filter. Typing, completing
// or picking an entry therefore changes what is listed. It returns true and sets path only when a
// choice passes checkChoice, after a y answer if it would overwrite; Esc returns false and leaves
// path unchanged.
bool CursesConsole::chooseFile(std::string& path, FileKind kind, bool forSaving) {
    // filters[filterIndex] below needs at least one filter for the kind.
    const std::vector<FileFilter> filters = filtersFor(kind);
    size_t filterIndex = 0;
    std::string input = path;
    // selected is an index into the current listing, or -1 for none; firstShown is the first entry
    // shown in the list area.
    int selected = -1, firstShown = 0;
    std::string status;
    const std::uint8_t colour = 0x70, field = 0x1F, highlight = 0x1F;
    // The box is 72 by 21 cells at curses row 2, column 4; the list starts at row 7 and shows 13
    // entries.
    const int top = 2, left = 4, w = 72, h = 21, listTop = top + 5, listRows = h - 8;
    bool confirmed = false;
    for (bool done = false; !done;) {
        if (!fits()) {
            showTooSmall();
            nextRawKey();
            continue;
        }
        const FileFilter& filter = filters[filterIndex];
        std::vector<DirectoryEntry> entries = listDirectory(directoryOf(input), filter);
        // If the listing has shrunk since the last pass, a selection past its end is dropped.
        if (selected >= static_cast<int>(entries.size())) selected = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
                char32_t c = U' ';
                if (edge) c = (y == 0 || y == h - 1) ? U'─' : U'│';
                if (y == 0 && x == 0) c = U'┌';
                if (y == 0 && x == w - 1) c = U'┐';
                if (y == h - 1 && x == 0) c = U'└';
                if (y == h - 1 && x == w - 1) c = U'┘';
                putCell(top + y, left + x, c, colour);
            }
        putText(top, left + 2, forSaving ? " Save As " : " Open ", colour);
        putText(top + 1, left + 2,
                "Files of type: " + filter.description + " (" + filter.pattern + ")" +
                    (filters.size() > 1 ? "  [F2: next type]" : ""),
                colour);
        putText(top + 2, left + 2, "Folder: " + directoryOf(input), colour);
        putText(top + 3, left + 2, "File name:", colour);
        // Only the last 56 bytes of a long path are shown, so the end being typed stays visible.
        std::string shown = input.size() > 56 ? input.substr(input.size() - 56) : input;
        for (int x = 0; x < 57; ++x) putCell(top + 3, left + 13 + x, U' ', field);
        putText(top + 3, left + 13, shown, field);
        // Scrolls so the selection stays in view: with 13 rows and selected at 15, firstShown
        // becomes 3.
        if (selected >= 0 && selected < firstShown) firstShown = selected;
        if (selected >= firstShown + listRows) firstShown = selected - listRows + 1;
        for (int i = 0; i < listRows; ++i) {
            int index = firstShown + i;
            if (index >= static_cast<int>(entries.size())) break;
            const auto& e = entries[static_cast<size_t>(index)];
            putText(listTop + i, left + 3, e.name + (e.isDirectory ? "/" : ""),
                    index == selected ? highlight : colour);
        }
        putText(top + h - 3, left + 2, status.substr(0, 66), colour);
        putText(top + h - 2, left + 2, "Enter: confirm  Tab: complete  Up/Down: pick  Esc: cancel",
                colour);
        wmove(stdscr, top + 3, left + 13 + static_cast<int>(std::min<size_t>(shown.size(), 56)));
        wrefresh(stdscr);

        RawKey key = nextRawKey();
        // A problem message shows for one redraw only; the next key clears it.
        status.clear();
        // Selecting an entry also rewrites input through pickedName, so Up and Down move the typed
        // path along the listing.
        auto pick = [&](int index) {
            selected = index;
            input = pickedName(input, entries[static_cast<size_t>(index)]);
        };
        if (key.isKeyCode) {
            if (key.value == KEY_DOWN && !entries.empty()) {
                pick(std::min(selected + 1, static_cast<int>(entries.size()) - 1));
            } else if (key.value == KEY_UP && !entries.empty()) {
                pick(std::max(selected - 1, 0));
            } else if (key.value == static_cast<unsigned>(KEY_F(2))) {
                filterIndex = (filterIndex + 1) % filters.size();
            } else if (key.value == KEY_BACKSPACE && !input.empty()) {
                input.pop_back();
                selected = -1;
            } else if (key.value == KEY_ENTER) {
                // Keypad Enter is turned into '\r', so both forms share the confirm path below.
                key = RawKey{false, '\r'};
            }
            // Any other key code is handled above (F2, the arrows, Backspace) or ignored, and the
            // box redraws.
            if (key.isKeyCode) continue;
        }
        char32_t c = key.value;
        if (c == 27) {
            done = true;
        } else if (c == '\t') {
            // Tab completes against the current filter; the selection is cleared because the typed
            // path now decides what is picked.
            input = completePath(input, filter);
            selected = -1;
        } else if (c == 8 || c == 127) {
            if (!input.empty()) {
                // Steps back over UTF-8 continuation bytes (10xxxxxx), so a whole character is
                // removed.
                size_t cut = input.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80) --cut;
                input.resize(cut);
            }
            selected = -1;
        } else if (c == 21) {
            input.clear();
        } else if (c == '\r' || c == '\n') {
            std::error_code ec;
            // Enter on an existing directory opens it. A '/' is added so that directoryOf lists
            // its contents, and the list starts again from the top.
            if (!input.empty() && std::filesystem::is_directory(input, ec)) {
                if (input.back() != '/') input += '/';
                selected = -1;
                firstShown = 0;
                continue;
            }
            ChoiceCheck check = checkChoice(input, filter, forSaving);
            // An overwrite needs a y or Y key; any other answer returns to the box with no
            // message.
            if (check.problem == ChoiceProblem::WouldOverwrite) {
                putText(top + h - 3, left + 2, (choiceProblemText(check) + " (y/n)").substr(0, 66),
                        colour);
                wrefresh(stdscr);
                RawKey answer = nextRawKey();
                if (!answer.isKeyCode && (answer.value == 'y' || answer.value == 'Y'))
                    check.problem = ChoiceProblem::None;
                else
                    continue;
            }
            if (check.problem == ChoiceProblem::None) {
                path = check.path;
                confirmed = true;
                done = true;
            } else {
                // Any other problem shows on the status row at the next redraw, cut to 66
                // characters.
                status = choiceProblemText(check);
            }
        } else if (c >= 0x20) {
            appendUtf8(input, c);
            selected = -1;
        }
    }
    // Redraws the grid over the box whether the choice was confirmed or cancelled.
    renderAll();
    return confirmed;
}

}  // namespace qrx
