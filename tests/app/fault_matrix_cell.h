// One cell of the fault matrix: a command that talks to the board, run on a
// copy of a computed set over a faulty board, and what came of it (the
// boxes shown, the board time it took, where the program ended up, files
// left behind). The board behind the cell is the caller's: the simulated
// board with its own faults, or one behind a test double of libusb.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "board/board_access.h"
#include "board/board_subcommands.h"
#include "board/fpga_load.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/temp_dir.h"
#include "regcalc/compute_command.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"

namespace qrx::fault_matrix {

namespace fs = std::filesystem;

// Board time moves with the program's sleeps only.
class SteppedClock : public Clock {
  public:
    std::int64_t microsOfDay() override { return micros_; }
    void sleepMs(int milliseconds) override { micros_ += std::int64_t{milliseconds} * 1000; }
    std::int64_t elapsedMs() const { return (micros_ - kStart) / 1000; }

  private:
    static constexpr std::int64_t kStart = 10LL * 3600 * 1000000;
    std::int64_t micros_ = kStart;
};

enum class Transport { Parallel, Usb };

// A script item: a line, or a key press written as kKey and the key.
constexpr char kKey = '\x01';
inline std::string key(char k) {
    return {kKey, k};
}

struct Command {
    const char* name;
    std::int16_t stateCode;  // 0: the program subcommand
    std::vector<std::string> script;
    bool needsSync = false;  // waits for the chip's sync output (3 s)
    bool loadsFpga = false;  // initialize
    // Thousands of accesses on a working board: tried only where the fault
    // stops the first access.
    bool lengthy = false;
    // Polls for a key that find none before the scripted key is seen, so a
    // loop that runs until a key is pressed makes a few rounds.
    int idlePolls = 0;
};

class PatientConsole : public MemoryConsole {
  public:
    explicit PatientConsole(int idlePolls) : idlePolls_(idlePolls) {}
    bool keyAvailable() override {
        if (idlePolls_ > 0 && MemoryConsole::keyAvailable()) {
            --idlePolls_;
            return false;
        }
        return MemoryConsole::keyAvailable();
    }

  private:
    int idlePolls_;
};

inline const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"initialize", 117, {}, false, true},
        {"program", 112, {}},
        {"run and display", 113, {key('9')}},
        {"capture", 111, {"2", "10", "1", "0"}, true},
        {"sweep", 111, {"3", "", "", "0", "10000", "10000", "1", "0"}},
        {"test: interface", 115, {"1", "", "0"}},
        {"test: memories", 115, {"2", "", "0"}, false, false, true},
        {"test: input pins", 115, {"3", key('x'), "0"}, false, false, false, 3},
        {"test: marching one", 115, {"4", key('x'), "0"}, false, false, false, 3},
        {"test: poke chip", 115, {"5", "0x2003", "0x55", "0"}},
        {"test: peek chip", 115, {"6", "0x2003", "", "0"}},
        {"test: poke board", 115, {"7", "0", "0x83", "0"}},
        {"test: peek board", 115, {"8", "19", "", "0"}},
        {"test: hardware reset", 115, {"9", "0"}},
        {"test: software reset", 115, {"10", "15", "0"}},
        {"test: send SyncO", 115, {"11", "0"}},
        {"select D/A source", 116, {"2"}},
        {"program subcommand", 0, {}},
    };
    return list;
}

struct Outcome {
    std::vector<std::string> captions;  // error boxes, in order
    std::string text;                   // subcommand messages
    std::int64_t elapsedMs = 0;
    bool backAtMenu = false;
    int exitStatus = 0;
    std::string inputProblem;  // the command asked for more input than scripted
    std::vector<std::string> strayFiles;
    std::vector<std::string> changedFiles;
};

// A saved set "set" on the given transport with its register files, and
// the bitstream Initialize board loads.
inline void prepareSet(const std::string& dir, Transport transport) {
    MemoryConsole console;
    std::array<ChannelConfig, kChannelCount> channels;
    CommonConfig common;
    setCommonDefaults(common);
    common.boardPort = transport == Transport::Parallel ? 888 : 0;
    const std::string base = dir + "/set";
    for (int n = 0; n < kChannelCount; ++n) {
        setChannelDefaults(channels[n], n);
        ASSERT_EQ(saveChannelFile(console, channels[n], base, n), 0);
    }
    ASSERT_EQ(saveCommonFile(console, common, base), 0);
    std::ostringstream messages;
    ASSERT_EQ(runComputeCommand(base, messages), 0) << messages.str();
    ASSERT_TRUE(writeSyntheticBitstream(dir + "/a009.bit"));
}

inline std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = testing::TempDir::readFile(entry.path().string());
    return files;
}

// The set of each transport is computed once and copied into each cell.
inline const testing::TempDir& preparedSet(Transport transport) {
    static std::map<Transport, std::unique_ptr<testing::TempDir>> sets;
    auto& set = sets[transport];
    if (!set) {
        set = std::make_unique<testing::TempDir>();
        prepareSet(set->path(), transport);
    }
    return *set;
}

// Runs `command` in a copy of the prepared set of `transport`, on the board
// behind `ports` and `usb`, whose time passes on `clock`.
inline Outcome runCell(Transport transport, const Command& command, SteppedClock& clock,
                       PortIoProvider& ports, UsbDeviceProvider& usb) {
    testing::TempDir dir;
    // With their times: a set file copied a clock tick after a register
    // file would make Program Eval Board ask whether to compute first.
    for (const auto& entry : fs::directory_iterator(preparedSet(transport).path())) {
        const std::string copy = dir.path(entry.path().filename().string());
        fs::copy(entry.path(), copy);
        fs::last_write_time(copy, entry.last_write_time());
    }
    const auto before = snapshot(dir.path());

    Outcome out;
    const fs::path startDir = fs::current_path();
    fs::current_path(dir.path());
    const std::int64_t start = clock.elapsedMs();
    if (command.stateCode == 0) {
        std::ostringstream messages;
        out.exitStatus = runProgramCommand(dir.path("set"), clock, ports, usb, messages,
                                           /*staleOk=*/true);
        out.text = messages.str();
        std::istringstream lines(out.text);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("[")) out.captions.push_back(line.substr(1, line.find(']') - 1));
        out.backAtMenu = true;
    } else {
        PatientConsole console(command.idlePolls);
        for (const auto& item : command.script) {
            if (!item.empty() && item[0] == kKey)
                console.addKey(item[1]);
            else
                console.addLine(item);
        }
        MemoryPlotSurface plot;
        BoardAccess access(console, clock, ports, usb);
        MainLoopDevices devices{clock, &access, &plot};
        ProgramState state;
        startMainLoop(state, console, devices, dir.path("set"), dir.path());
        state.stateCode = command.stateCode;
        try {
            runMainLoopPass(state, console, devices);
        } catch (const ConsoleInputEnded&) {
            out.inputProblem = "waited for input after its script";
        } catch (const std::logic_error& e) {
            out.inputProblem = e.what();
        }
        out.backAtMenu = state.stateCode == 100;
        for (const auto& box : console.messageBoxes()) out.captions.push_back(box.caption);
    }
    out.elapsedMs = clock.elapsedMs() - start;
    fs::current_path(startDir);

    const auto after = snapshot(dir.path());
    // The lock file is the one the menus hold while the set is open in them.
    static const std::set<std::string> kOutputs = {"data.imp", "sweep.imp", "sweep.png",
                                                   "qrx-plot.png", ".set.lock"};
    for (const auto& [name, content] : after) {
        auto old = before.find(name);
        if (old == before.end()) {
            if (!kOutputs.count(name)) out.strayFiles.push_back(name);
        } else if (old->second != content) {
            out.changedFiles.push_back(name);
        }
    }
    return out;
}

}  // namespace qrx::fault_matrix
