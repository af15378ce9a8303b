// Runs the program's own binary in a scratch directory, with stdin from a
// file (line mode), extra environment variables, and stdout/stderr caught.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/channel_file.h"
#include "config/common_config.h"
#include "config/common_file.h"
#include "regcalc/register_files.h"
#include "ui/memory_console.h"

namespace qrx::testing {

// Exit code of the shell command, or -1 when the shell did not exit normally; out and err hold the
// binary's stdout and stderr as read back from the scratch files.
struct BinaryRun {
    int status;
    std::string out;
    std::string err;
};

// Each test gets its own scratch directory from SetUp, and TearDown removes it; run, slurp,
// saveSet and registerLines all read and write inside it.
class BinarySession : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; if it
        // fails, ASSERT_TRUE ends SetUp before dir is set.
        char pattern[] = "/tmp/qrx-binary-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // env: "NAME=value ..." placed before the binary on the shell's command.
    BinaryRun run(const std::string& args, const std::string& input, const std::string& env) {
        // Written before the command runs, because the binary's stdin is redirected from this
        // file; an empty input gives an empty file, so the binary meets end of input at once.
        std::ofstream(dir / "input") << input;
        const std::string supp =
            (std::filesystem::path(QRX_TEST_DATA_DIR) / ".." / ".." / "tools" / "lsan.supp")
                .string();
        // The cd makes relative names such as rx1, out and err land in the scratch directory;
        // timeout bounds a hung run. The env text is pasted in as it is, so quoting its values is
        // the caller's job.
        const std::string command = "cd '" + dir.string() +
                                    "' && timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY " + env +
                                    " LSAN_OPTIONS=suppressions='" + supp + "' '" + QRX_BINARY +
                                    "' " + args + " < input > out 2> err";
        // With a normal exit the status is the exit code, so a run that timeout stops shows up as
        // timeout's own exit code rather than -1.
        const int status = std::system(command.c_str());
        return BinaryRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp("out"), slurp("err")};
    }

    // A missing file gives an empty string, because the failed stream yields no characters.
    std::string slurp(const std::string& name) const {
        std::ifstream in(dir / name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // A computed set "rx1" in the scratch directory whose board is at `port`.
    void saveSet(std::int16_t port) {
        // Only boardPort differs from the defaults. As the listing test shows, a negative code
        // names a USB board number (-2 is board 2) and a positive one a parallel port's base
        // address (632 is 0x278).
        CommonConfig common;
        setCommonDefaults(common);
        common.boardPort = port;
        std::array<ChannelConfig, kChannelCount> channels;
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
        MemoryConsole console;
        const std::string base = (dir / "rx1").string();
        ASSERT_EQ(saveCommonFile(console, common, base), 0);
        for (int n = 0; n < kChannelCount; ++n)
            ASSERT_EQ(saveChannelFile(console, channels[n], base, n), 0);
        ASSERT_EQ(computeRegisterFileSet(console, base, common, channels), 0);
    }

    // Address -> value of register value file lines ("AAAA  VVVVVVVV").
    std::map<unsigned, unsigned long> registerLines(const std::string& name) const {
        std::map<unsigned, unsigned long> lines;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) {
            unsigned address = 0;
            unsigned long value = 0;
            // The first two hex fields are taken: "0012  0000ABCD" maps 0x12 to 0xABCD. Lines
            // without both fields, such as headers, are skipped, and a repeated address keeps its
            // last value.
            if (std::sscanf(line.c_str(), "%4X %8lX", &address, &value) == 2)
                lines[address] = value;
        }
        return lines;
    }

    // Every line of the register value files is in the chip's dump.
    void expectChipHolds(const std::string& dump, const std::vector<std::string>& files) const {
        const auto chip = registerLines(dump);
        // An empty dump fails here, so a dump that was never written cannot pass with no lines to
        // compare.
        ASSERT_FALSE(chip.empty()) << dump;
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const auto lines = registerLines(file);
            ASSERT_FALSE(lines.empty());
            for (const auto& [address, value] : lines) {
                const auto it = chip.find(address);
                // A missing address stops the checks for this file; a wrong value is reported, and
                // the rest of the addresses are still checked.
                ASSERT_NE(it, chip.end()) << std::hex << address;
                EXPECT_EQ(it->second, value) << std::hex << address;
            }
        }
    }

    std::filesystem::path dir;
};

inline const std::vector<std::string> kWholeSet = {"rx1.rtp", "rx1.r0", "rx1.r1", "rx1.r2",
                                                   "rx1.r3"};

}  // namespace qrx::testing
