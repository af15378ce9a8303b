#include "regcalc/compute_command.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "base/input_file.h"
#include "config/channel_config.h"
#include "config/channel_file.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"
#include "regcalc/register_files.h"

namespace qrx {

namespace {

// The console of a command without an operator: text goes to a stream,
// key waits return at once, message boxes are printed as "[caption] text".
class StreamConsole : public Console {
  public:
    explicit StreamConsole(std::ostream& out) : out_(out) {}

    void moveCursor(int, int) override {}
    void setTextAttribute(std::uint8_t) override {}
    void clearScreen() override {}
    void write(std::string_view text) override {
        // Nobody is there to press a key, so the request to press one is left out.
        if (text == "    PRESS A KEY \n") return;
        out_ << text;
        out_.flush();
    }
    std::string readLine(int) override { return {}; }
    bool keyAvailable() override { return false; }
    int readKey() override { return 13; }
    void sleepMs(std::int16_t) override {}
    void messageBox(std::string_view caption, std::string_view text, MessageIcon) override {
        out_ << '[' << caption << "] " << text;
        if (!text.empty() && text.back() != '\n') out_ << '\n';
        out_.flush();
    }
    bool chooseFile(std::string&, FileKind, bool) override { return false; }
    void setTitle(std::string_view) override {}

  private:
    std::ostream& out_;
};

bool readable(const std::string& path) {
    return static_cast<bool>(InputFile::open(findFileIgnoringCase(path)));
}

}  // namespace

int runComputeCommand(const std::string& set, std::ostream& messages) {
    std::string base = withSlashes(set);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".top") == 0) {
        base.resize(base.size() - 4);
    }
    StreamConsole console(messages);

    // A set that cannot be read whole is not computed: defaults standing in
    // for a missing file would give register files nobody asked for.
    bool complete = readable(commonFileName(base));
    if (!complete) console.print("COULD NOT OPEN FILE %s \n", commonFileName(base).c_str());
    for (int n = 0; n < kChannelCount; ++n) {
        if (readable(channelFileName(base, n))) continue;
        console.print("COULD NOT OPEN FILE %s \n", channelFileName(base, n).c_str());
        complete = false;
    }
    if (!complete) {
        messages << "qrx-eval compute: configuration set " << base << " could not be read\n";
        return 1;
    }

    CommonConfig common;
    loadCommonFile(console, common, base);
    std::array<ChannelConfig, kChannelCount> channels;
    for (int n = 0; n < kChannelCount; ++n) loadChannelFile(console, channels[n], base, n);

    if (computeRegisterFileSet(console, base, common, channels) != 0) {
        messages << "qrx-eval compute: a file of " << base << " could not be read or written\n";
        return 1;
    }
    return 0;
}

int runComputeCommand(const std::string& set) {
    return runComputeCommand(set, std::cerr);
}

}  // namespace qrx
