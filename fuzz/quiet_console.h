// A console for fuzz targets: output is dropped, every key wait is answered
// with Enter, every file chooser is cancelled.
#pragma once

#include "ui/console.h"

namespace qrx::fuzz {

class QuietConsole : public Console {
  public:
    void moveCursor(int, int) override {}
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view) override {}
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    int readKey() override { return 13; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view, std::string_view, MessageIcon) override {}
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}
};

}  // namespace qrx::fuzz
