// The in-memory console, plus everything ever written to it in order (the
// memory test prints far more lines than one screen holds) and an optional
// number of key polls that find no key, so loops that run "until a key is
// available" make some passes before the scripted key ends them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/memory_console.h"

namespace qrx::test {

class TranscriptConsole : public MemoryConsole {
  public:
    void write(std::string_view text) override {
        transcript_.append(text);
        MemoryConsole::write(text);
    }
    bool keyAvailable() override {
        if (idlePolls_ > 0) {
            --idlePolls_;
            return false;
        }
        return MemoryConsole::keyAvailable();
    }
    void clearScreen() override {
        pages_.push_back(std::move(transcript_));
        transcript_.clear();
        MemoryConsole::clearScreen();
    }

    // Text written since the last clear of the screen.
    const std::string& transcript() const { return transcript_; }
    // Text written between earlier clears, oldest first.
    const std::vector<std::string>& pages() const { return pages_; }
    void setIdlePolls(int polls) { idlePolls_ = polls; }
    int idlePollsLeft() const { return idlePolls_; }

  private:
    std::string transcript_;
    std::vector<std::string> pages_;
    int idlePolls_ = 0;
};

}  // namespace qrx::test
