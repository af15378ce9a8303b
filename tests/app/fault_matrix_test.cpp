// Every simulated board fault on every command that talks to the board, over
// both transports: the fault's message appears once (or, for a fault the
// command cannot meet, nothing at all), the command ends within a few
// seconds of board time, the program is back at the main menu (exit 1 from
// the program subcommand), and no file is left half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "sim/chip/chip_faults.h"
#include "ui/memory_console.h"
#include "ui/memory_plot_surface.h"

namespace qrx {
namespace {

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
std::string key(char k) {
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

const std::vector<Command>& commands() {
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

// Faults that stop every access over the transport.
bool breaksTransport(const std::string& fault, Transport transport) {
    static const std::set<std::string> lpt = {"no-board", "dead-handshake", "slow-handshake"};
    static const std::set<std::string> usb = {"no-board", "usb-timeout", "bad-loopback",
                                              "status-error"};
    return (transport == Transport::Parallel ? lpt : usb).count(fault) > 0;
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

class FaultMatrixTest : public ::testing::Test {
  protected:
    // A saved set "set" on the given transport with its register files, and
    // the bitstream Initialize board loads.
    static void prepareSet(const std::string& dir, Transport transport) {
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

    static std::map<std::string, std::string> snapshot(const std::string& dir) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir))
            files[entry.path().filename().string()] =
                testing::TempDir::readFile(entry.path().string());
        return files;
    }

    // The set of each transport is computed once and copied into each cell.
    static const testing::TempDir& preparedSet(Transport transport) {
        static std::map<Transport, std::unique_ptr<testing::TempDir>> sets;
        auto& set = sets[transport];
        if (!set) {
            set = std::make_unique<testing::TempDir>();
            prepareSet(set->path(), transport);
        }
        return *set;
    }

    static Outcome run(Transport transport, const std::string& fault, const Command& command) {
        testing::TempDir dir;
        // With their times: a set file copied a clock tick after a register
        // file would make Program Eval Board ask whether to compute first.
        for (const auto& entry : fs::directory_iterator(preparedSet(transport).path())) {
            const std::string copy = dir.path(entry.path().filename().string());
            fs::copy(entry.path(), copy);
            fs::last_write_time(copy, entry.last_write_time());
        }
        const auto before = snapshot(dir.path());

        // The board runs on a slow clock: a command that waits out a
        // time-out then simulates few chip clocks.
        SteppedClock clock;
        sim::SimBoardOptions options;
        options.signal.clocks = {1e5, 1e5, 1e5};
        sim::TransportFaults transportFaults;
        if (!fault.empty() && !sim::parseTransportFault(fault, transportFaults)) {
            EXPECT_TRUE(sim::parseChipFault(fault, options.faults)) << fault;
        }
        auto board = sim::makeSimEvalBoard(clock, options);
        sim::SimPortIoProvider ports(*board, transportFaults);
        sim::SimUsbDeviceProvider usb(*board, transportFaults, clock);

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
                if (line.starts_with("["))
                    out.captions.push_back(line.substr(1, line.find(']') - 1));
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
        static const std::set<std::string> kOutputs = {"data.imp", "sweep.imp", "sweep.png",
                                                       "qrx-plot.png"};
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
};

// The boxes a cell shows, in order. A port error's caption carries a
// count over the parallel port and names the direction: both read here as
// "Port error".
std::vector<std::string> expectedCaptions(const std::string& fault, Transport transport,
                                          const Command& command) {
    const bool lpt = transport == Transport::Parallel;
    const bool initialize = command.loadsFpga;
    std::vector<std::string> boxes;
    // An FPGA that did not load leaves the parallel-port board unable to
    // answer the clock selection that follows.
    if (initialize && lpt && (fault == "no-board" || fault == "fpga-bit-count"))
        boxes = {"FPGA Configuration Error", "Port error"};
    else if (breaksTransport(fault, transport) && lpt)
        boxes = {"Port error"};
    else if (fault == "no-board")
        boxes = {"USB interface board not found"};
    else if (fault == "usb-timeout" && !lpt)
        boxes = {"Transfer timed out", "USB_init: loopback test failed"};
    else if (fault == "bad-loopback" && !lpt)
        boxes = {"USB_init: loopback test failed"};
    else if (fault == "status-error" && !lpt)
        boxes = {"Port error"};
    else if (initialize && fault == "fpga-bit-count")
        boxes = {"Error in FPGA load -- FPGA Configuration Error"};
    else if (command.needsSync)
        boxes = {"SYNCD not present"};  // the set was never programmed into the chip
    if (command.stateCode == 111 && command.script.front() == "3")
        boxes.push_back("Frequency Sweep");
    return boxes;
}

std::vector<std::string> normalized(std::vector<std::string> captions) {
    for (auto& c : captions)
        if (c.starts_with("Port read error") || c.starts_with("Port write error")) c = "Port error";
    return captions;
}

const std::vector<std::string>& faults() {
    static const std::vector<std::string> list = {
        "",
        "no-board",
        "dead-handshake",
        "slow-handshake",
        "usb-timeout",
        "bad-loopback",
        "status-error",
        "fpga-bit-count",
        "no-sync",
        "stuck-data-bit:3",
        "stuck-instruction-bit:0:5:1",
        "wrong-rom-word:5",
    };
    return list;
}

class FaultMatrix : public FaultMatrixTest,
                    public ::testing::WithParamInterface<std::tuple<Transport, std::size_t>> {};

TEST_P(FaultMatrix, EveryFault) {
    const auto [transport, index] = GetParam();
    const Command& command = commands()[index];
    for (const std::string& fault : faults()) {
        if (command.lengthy && !breaksTransport(fault, transport)) continue;
        // A sync wait on a working board lasts its whole time-out: tried
        // without a fault, with no-sync and where the fault stops the board.
        if (command.needsSync && !fault.empty() && fault != "no-sync" &&
            !breaksTransport(fault, transport))
            continue;
        const std::string cell = std::string(transport == Transport::Parallel ? "lpt" : "usb") +
                                 " / " + (fault.empty() ? "no fault" : fault) + " / " +
                                 command.name;
        SCOPED_TRACE(cell);
        const Outcome out = run(transport, fault, command);
        EXPECT_EQ(out.inputProblem, "");
        EXPECT_EQ(normalized(out.captions), expectedCaptions(fault, transport, command));
        EXPECT_TRUE(out.backAtMenu);
        if (command.stateCode == 0)
            EXPECT_EQ(out.exitStatus, breaksTransport(fault, transport) ? 1 : 0) << out.text;
        EXPECT_LE(out.elapsedMs, 5000);
        EXPECT_TRUE(out.strayFiles.empty()) << out.strayFiles.front();
        EXPECT_TRUE(out.changedFiles.empty()) << out.changedFiles.front();
    }
}

std::string cellName(const ::testing::TestParamInfo<std::tuple<Transport, std::size_t>>& info) {
    std::string name =
        std::string(std::get<0>(info.param) == Transport::Parallel ? "Lpt_" : "Usb_") +
        commands()[std::get<1>(info.param)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultMatrix,
                         ::testing::Combine(::testing::Values(Transport::Parallel, Transport::Usb),
                                            ::testing::Range<std::size_t>(0, 18)),
                         cellName);

}  // namespace
}  // namespace qrx
