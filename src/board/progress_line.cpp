#include "board/progress_line.h"

#include <string>

namespace qrx {

namespace {
// The row below the main menu's selection line, where a command's messages
// start; the bottom row carries the version text.
constexpr int kRow = Console::kRows - 1;
}  // namespace

ProgressLine::ProgressLine(Console& console, std::string label, long total)
    : console_(console), label_(std::move(label)), total_(total) {
    update(0);
}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::update(long done) {
    if (!active_) return;
    const long clamped = done < 0 ? 0 : (done > total_ ? total_ : done);
    const int percent = total_ > 0 ? static_cast<int>(clamped * 100 / total_) : 100;
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    // Column 79 at most: writing the last cell would wrap and scroll.
    console_.printAt(1, kRow, "%-.60s %3d%%", label_.c_str(), percent);
}

void ProgressLine::finish() {
    if (!active_) return;
    active_ = false;
    console_.printAt(1, kRow, "%79s", "");
    console_.moveCursor(1, kRow);
}

}  // namespace qrx
