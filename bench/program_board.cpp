// Programming a full computed set into the simulated board over each
// transport: the time it takes, and for USB the number of write-chip-register
// commands next to the fewest the 10-entry limit allows for the sequence.
#include "board/program_board.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "board/board_access.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_usb_device.h"
#include "ui/memory_console.h"

namespace {

namespace fs = std::filesystem;

class FrozenClock final : public qrx::Clock {
  public:
    std::int64_t microsOfDay() override { return 0; }
    void sleepMs(int) override {}
};

// A computed default set for the target device, once per process.
std::string computedSet(int targetDevice) {
    const fs::path dir = fs::temp_directory_path() / "qrx-bench-program";
    fs::create_directories(dir);
    const std::string base = (dir / ("set" + std::to_string(targetDevice))).string();
    qrx::CommonConfig common;
    qrx::setCommonDefaults(common);
    common.targetDevice = static_cast<std::int16_t>(targetDevice);
    std::array<qrx::ChannelConfig, qrx::kChannelCount> channels;
    for (int n = 0; n < qrx::kChannelCount; ++n) qrx::setChannelDefaults(channels[n], n);
    qrx::MemoryConsole console;
    qrx::computeRegisterFileSet(console, base, common, channels);
    return base;
}

// Blocks of the write sequence: 9, 32, then per channel 1, 128, 192, 26 and
// (QRV7431) 1, then the final single write.
int fewestUsbCommands(bool register28) {
    const auto commands = [](int entries) { return (entries + 9) / 10; };
    int total = commands(9) + commands(32) + 1;
    for (int n = 0; n < 4; ++n)
        total += 1 + commands(128) + commands(192) + commands(26) + (register28 ? 1 : 0);
    return total;
}

void programSet(benchmark::State& state) {
    const std::int16_t port = static_cast<std::int16_t>(state.range(0));
    const int targetDevice = static_cast<int>(state.range(1));
    const std::string base = computedSet(targetDevice);
    FrozenClock clock;
    qrx::CommonConfig common;
    qrx::setCommonDefaults(common);
    common.targetDevice = static_cast<std::int16_t>(targetDevice);
    qrx::sim::SimBoardOptions options;
    options.chip = targetDevice == 1 ? qrx::sim::ChipType::Qrv7431 : qrx::sim::ChipType::Qrx74310;
    auto board = qrx::sim::makeSimEvalBoard(clock, options);
    qrx::sim::TransportFaults faults;
    qrx::sim::SimPortIoProvider ports(*board, faults);
    qrx::sim::SimUsbDeviceProvider usb(*board, faults, clock);
    qrx::MemoryConsole console;
    qrx::BoardAccess access(console, clock, ports, usb);
    access.readBoardRegister(port, 0, 0);  // opens a USB board outside the timing
    qrx::RegisterImage image{};
    std::size_t commands = 0;
    for (auto _ : state) {
        usb.usbBoard().traffic() = {};
        qrx::programBoard(console, access, port, 0, base, image, common);
        commands = 0;
        for (const auto& c : usb.usbBoard().traffic().commands)
            if (!c.empty() && c[0] == 0x06) ++commands;
    }
    if (!console.messageBoxes().empty()) state.SkipWithError("the board reported an error");
    if (port <= 0) {
        state.counters["usb_commands"] = static_cast<double>(commands);
        state.counters["fewest_possible"] = fewestUsbCommands(targetDevice == 1);
    }
}

}  // namespace

BENCHMARK(programSet)
    ->ArgNames({"port", "qrv"})
    ->Args({888, 0})
    ->Args({888, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
