#include "board/board_subcommands.h"

#include <cstdio>

#include "base/input_file.h"
#include "board/board_access.h"
#include "board/program_board.h"
#include "board/register_files_check.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

// No operator: text goes to a stream, key waits return at once, message
// boxes are printed as "[caption] text" and counted.
class MessageConsole : public Console {
  public:
    explicit MessageConsole(std::ostream& out) : out_(out) {}

    void moveCursor(int, int) override {}
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view text) override {
        // The progress line writes fixed-position text; only messages matter.
        if (text.find("PRESS A KEY") != std::string_view::npos) {
            const auto at = text.find("PRESS A KEY");
            std::string_view rest = text.substr(0, at);
            while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
            if (!rest.empty()) out_ << rest << '\n';
            return;
        }
        // Progress text is whole-row text without a line end.
        if (progressRow_ && text.find('\n') == std::string_view::npos) return;
        progressRow_ = false;
        out_ << text;
        out_.flush();
    }
    void printProgress(bool on) { progressRow_ = on; }
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    int readKey() override { return 13; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view caption, std::string_view text, MessageIcon) override {
        ++boxes_;
        out_ << '[' << caption << "] " << text;
        if (text.empty() || text.back() != '\n') out_ << '\n';
        out_.flush();
    }
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}
    int boxes() const { return boxes_; }

  private:
    std::ostream& out_;
    bool progressRow_ = false;
    int boxes_ = 0;
};

// Progress goes on a row of its own; a stream has no rows, so text placed
// there is left out.
class SubcommandConsole : public MessageConsole {
  public:
    using MessageConsole::MessageConsole;
    void moveCursor(int, int row) override { printProgress(row == Console::kRows - 1); }
};

std::string baseOf(const std::string& set) {
    std::string base = withSlashes(set);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".top") == 0)
        base.resize(base.size() - 4);
    return base;
}

bool readCommon(Console& console, const std::string& base, CommonConfig& common,
                std::ostream& messages, const char* command) {
    const std::string top = commonFileName(base);
    InputFile file = InputFile::open(findFileIgnoringCase(top), kTextInputBound);
    if (!file) {
        messages << "qrx-eval " << command << ": cannot read " << top << ": "
                 << file.describeProblem() << '\n';
        return false;
    }
    file.close();
    setCommonDefaults(common);
    loadCommonFile(console, common, base);
    return true;
}

}  // namespace

int runProgramCommand(const std::string& set, Clock& clock, PortIoProvider& ports,
                      UsbDeviceProvider& usb, std::ostream& messages, bool staleOk) {
    const std::string base = baseOf(set);
    SubcommandConsole console(messages);
    CommonConfig common;
    if (!readCommon(console, base, common, messages, "program")) return 1;
    if (!registerFilesReadyToProgram(base, "program", staleOk, messages)) return 1;
    BoardAccess board(console, clock, ports, usb);
    RegisterImage image{};
    const int status =
        programBoardFromFiles(console, board, common.boardPort, 0, base, image, common);
    if (status != 0 || console.boxes() != 0) {
        messages << "qrx-eval program: " << base << " was not programmed completely\n";
        return 1;
    }
    return 0;
}

int runBatchCommand(const std::string& set, Clock& clock, std::ostream& messages) {
    const std::string base = baseOf(set);
    SubcommandConsole console(messages);
    CommonConfig common;
    if (!readCommon(console, base, common, messages, "batch")) return 1;
    RegisterImage image{};
    if (writeBatchFileFromFiles(console, clock, common.boardPort, 0, base, image) != 0) {
        messages << "qrx-eval batch: " << base << ".bat is incomplete\n";
        return 1;
    }
    return 0;
}

}  // namespace qrx
