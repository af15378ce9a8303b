// A one-line progress indicator on the row below the main menu's selection
// line, for operations that take noticeable time on real ports. It blanks
// its row when done and leaves the cursor there for any message.
#pragma once

#include <string>

#include "ui/console.h"

namespace qrx {

class ProgressLine {
  public:
    ProgressLine(Console& console, std::string label, long total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(long done);
    // Blanks the row and puts the cursor where a command's messages go.
    void finish();

  private:
    Console& console_;
    std::string label_;
    long total_;
    int shownPercent_ = -1;
    bool active_ = true;
};

}  // namespace qrx
