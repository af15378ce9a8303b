#include "board/subcommand_console.h"

namespace qrx {

void SubcommandConsole::write(std::string_view text) {
    constexpr std::string_view kPressKey = "PRESS A KEY";
    if (const auto at = text.find(kPressKey); at != std::string_view::npos) {
        // Nobody is there to press it; the message before it is what counts.
        ++failures_;
        std::string_view rest = text.substr(0, at);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (!rest.empty()) out_ << rest << '\n';
        out_.flush();
        return;
    }
    // Progress text is whole-row text without a line end.
    if (progressRow_ && text.find('\n') == std::string_view::npos) return;
    progressRow_ = false;
    out_ << text;
    out_.flush();
}

void SubcommandConsole::messageBox(std::string_view caption, std::string_view text,
                                   MessageIcon icon) {
    if (icon != MessageIcon::Information) ++failures_;
    out_ << '[' << caption << "] " << text;
    if (text.empty() || text.back() != '\n') out_ << '\n';
    out_.flush();
}

}  // namespace qrx
