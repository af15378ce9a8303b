#include "platform/line_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/screen_furniture.h"

namespace qrx {
namespace {

// A line console fed from a pipe, with its two output streams captured.
class LineConsoleOnPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        out_ = std::tmpfile();
        err_ = std::tmpfile();
    }
    void TearDown() override {
        console_.reset();
        if (fds_[0] >= 0) ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
        std::fclose(out_);
        std::fclose(err_);
    }
    // Everything the operator will ever type; the pipe is closed after it.
    LineConsole& start(const std::string& input, bool interactive = true) {
        EXPECT_EQ(::write(fds_[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(fds_[1]);
        fds_[1] = -1;
        console_ = std::make_unique<LineConsole>(fds_[0], out_, err_, interactive);
        return *console_;
    }
    static std::string contents(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fseek(f, 0, SEEK_END);
        return text;
    }
    std::string out() { return contents(out_); }
    std::string err() { return contents(err_); }

    int fds_[2] = {-1, -1};
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
    std::unique_ptr<LineConsole> console_;
};

TEST_F(LineConsoleOnPipe, PrintsTheScreenWhenItReadsAndEndsWithTheInput) {
    LineConsole& c = start("3\r\n20\n");
    c.setTextAttribute(0x1F);
    c.clearScreen();
    drawTitleFrame(c);
    c.printAt(36, 4, "MAIN MENU");
    c.printAt(6, 23, " ENTER SELECTION:  ");
    c.moveCursor(26, 23);
    EXPECT_EQ(c.readLine(80), "3");
    std::string screen = out();
    EXPECT_NE(screen.find("║                 QRV7431 / QRX74310 CONFIGURATION SOFTWARE"),
              std::string::npos);
    EXPECT_NE(screen.find("\n                                   MAIN MENU\n\n"), std::string::npos);
    EXPECT_NE(screen.find("      ENTER SELECTION:\n"), std::string::npos);
    EXPECT_NE(screen.find("Version 1.21\n"), std::string::npos);

    // The answer shows at once, so the log says what was typed.
    EXPECT_TRUE(screen.ends_with("      ENTER SELECTION:   3\n")) << screen;

    // Later reads print only the rows changed since: the new line before the
    // read, the answer after it.
    c.printAt(6, 10, "changed");
    c.moveCursor(26, 23);
    size_t before = out().size();
    EXPECT_EQ(c.readLine(80), "20");
    EXPECT_EQ(out().substr(before), "     changed\n      ENTER SELECTION:   20\n");
    EXPECT_THROW(c.readLine(80), ConsoleInputEnded);
    EXPECT_THROW(c.readKey(), ConsoleInputEnded);
}

TEST_F(LineConsoleOnPipe, EveryKeyWaitAndMessageBoxTakesOneLine) {
    LineConsole& c = start("\n<up>\nok\nq");  // the last line has no line end
    EXPECT_TRUE(c.keyAvailable());
    EXPECT_EQ(c.readKey(), 13);
    EXPECT_EQ(c.readKey(), 224);
    EXPECT_EQ(c.readKey(), 72);
    c.messageBox("USB Error", "Transfer timed out", MessageIcon::Error);
    EXPECT_EQ(err(), "[USB Error] Transfer timed out\n");
    EXPECT_EQ(c.readKey(), 'q');
    EXPECT_TRUE(c.keyAvailable());  // end of input shows as a key, never as a hang
    EXPECT_THROW(c.readKey(), ConsoleInputEnded);
}

// A sweep polls for a key to stop it; the script's next line is the answer
// to the prompt after the sweep, not that key.
TEST_F(LineConsoleOnPipe, AbortPollNeverTakesAScriptLine) {
    LineConsole& c = start("<up>\n0\n20\n");
    EXPECT_TRUE(c.keyAvailable());
    EXPECT_FALSE(c.abortKeyAvailable());
    EXPECT_EQ(c.readKey(), 224);
    EXPECT_TRUE(c.abortKeyAvailable());  // the scan code of <up>, a key already typed
    EXPECT_EQ(c.readKey(), 72);
    EXPECT_FALSE(c.abortKeyAvailable());
    EXPECT_EQ(c.readLine(80), "0");
    EXPECT_EQ(c.readLine(80), "20");
}

TEST_F(LineConsoleOnPipe, DiscardingTypedAheadKeysKeepsTheRestOfTheScript) {
    LineConsole& c = start("<up>\n9\n20\n");
    EXPECT_EQ(c.readKey(), 224);
    c.discardPendingInput();  // the scan code of <up> was typed ahead
    EXPECT_EQ(c.readKey(), '9');
    c.discardPendingInput();
    EXPECT_EQ(c.readLine(80), "20");
}

TEST_F(LineConsoleOnPipe, ReadLineLimits) {
    LineConsole& c = start("123456789012345678\n");
    EXPECT_THROW(c.readLine(300), ProgramExit);
    EXPECT_NE(out().find("too many characters"), std::string::npos);
    EXPECT_EQ(c.readLine(15), "12345678901234");
}

TEST_F(LineConsoleOnPipe, OneShotConsoleNeverWaits) {
    LineConsole& c = start("never read\n", false);
    c.printAt(1, 1, "COULD NOT OPEN FILE x.top ");
    EXPECT_FALSE(c.keyAvailable());
    EXPECT_EQ(c.readKey(), 13);
    EXPECT_EQ(out(), "COULD NOT OPEN FILE x.top\n");
    std::string path = "x.top";
    EXPECT_FALSE(c.chooseFile(path, FileKind::ConfigurationFiles, false));
    EXPECT_THROW(c.readLine(80), ConsoleInputEnded);
    c.messageBox("FPGA Error", "not configured", MessageIcon::Error);
    EXPECT_EQ(err(), "[FPGA Error] not configured\n");
}

TEST_F(LineConsoleOnPipe, ChooserTakesANameAndChecksIt) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qrx-line-chooser-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "rx1.top") << "x\n";
    const std::string rx1 = (dir / "rx1").string();
    LineConsole& c = start(rx1 + "2\n" + rx1 + "\n<esc>\n" + rx1 + "\nn\n" + rx1 + "\ny\n\n");

    std::string path = "default.top";
    // rx12.top is missing: asked again; then rx1 gets its ".top".
    EXPECT_TRUE(c.chooseFile(path, FileKind::ConfigurationFiles, false));
    EXPECT_EQ(path, rx1 + ".top");
    EXPECT_NE(err().find(rx1 + "2.top does not exist."), std::string::npos);

    path = "default.top";
    EXPECT_FALSE(c.chooseFile(path, FileKind::ConfigurationFiles, false));
    EXPECT_EQ(path, "default.top");

    // Saving over rx1.top: "n" asks for another name, "y" takes it.
    EXPECT_TRUE(c.chooseFile(path, FileKind::ConfigurationFiles, true));
    EXPECT_EQ(path, rx1 + ".top");
    // An empty line confirms the name offered.
    path = (dir / "new.top").string();
    EXPECT_TRUE(c.chooseFile(path, FileKind::ConfigurationFiles, true));
    EXPECT_EQ(path, (dir / "new.top").string());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qrx
