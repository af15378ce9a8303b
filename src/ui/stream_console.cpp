#include "ui/stream_console.h"

namespace qrx {

void StreamConsole::write(std::string_view text) {
    // Nobody is there to press a key, so the request to press one is left out.
    if (text == "    PRESS A KEY \n") return;
    out_ << text;
    out_.flush();
}

void StreamConsole::messageBox(std::string_view caption, std::string_view text, MessageIcon) {
    out_ << '[' << caption << "] " << text;
    if (!text.empty() && text.back() != '\n') out_ << '\n';
    out_.flush();
}

}  // namespace qrx
