// A BoardAccess in front of the simulated evaluation board, with the default
// configuration computed and programmed, and an injected clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "board/board_access.h"
#include "board/program_board.h"
#include "config/channel_config.h"
#include "config/common_config.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "base/clock.h"
#include "ui/memory_console.h"

namespace qrx::test {

// Time advances only when sleepMs is called, so each test sees an exact, repeatable clock. It
// starts at 10 hours into the day, 10 × 3600 × 1,000,000 = 36,000,000,000 µs, which needs the
// 64-bit field.
class StepClock : public Clock {
  public:
    std::int64_t micros = 10LL * 3600 * 1000000;
    std::int64_t microsOfDay() override { return micros; }
    void sleepMs(int milliseconds) override { micros += std::int64_t{milliseconds} * 1000; }
};

// Makes a temp directory unique per tag, process and test, emptying any leftover from an earlier
// run first. It must be called while a test is running, because current_test_info gives no test
// outside one.
inline std::filesystem::path freshDirectory(const std::string& tag) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               ("qrx_" + tag + "_" + std::to_string(::getpid()) + "_" + info->test_suite_name() +
                "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class SimBoardFixture : public ::testing::Test {
  protected:
    // The directory is set only by programDefaults, so fixtures that never program a board leave
    // nothing to remove.
    void TearDown() override {
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }

    // Builds the board for the target device and programs the default set,
    // with edits made by `adjust` to the records first.
    template <typename Adjust>
    void programDefaults(int targetDevice, std::int16_t port, Adjust adjust) {
        // The order matters. Defaults are filled first, then device and port, then `adjust`, so
        // `adjust` may override any of them. The chip type still follows the `targetDevice`
        // argument, not what `adjust` leaves in `common`.
        directory = freshDirectory("measure");
        setCommonDefaults(common);
        for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
        common.targetDevice = static_cast<std::int16_t>(targetDevice);
        common.boardPort = port;
        adjust(common, channels);
        sim::SimBoardOptions options;
        // Device 1 selects the Qrv7431 model; any other value selects the Qrx74310.
        options.chip = targetDevice == 1 ? sim::ChipType::Qrv7431 : sim::ChipType::Qrx74310;
        options.signal = signal;
        // The providers hold the board and the access object holds the providers. The members are
        // declared in the same order, so destruction tears down access before what it uses.
        board = std::make_unique<sim::SimEvalBoard>(clock, options);
        ports = std::make_unique<sim::SimPortIoProvider>(*board, faults);
        usb = std::make_unique<sim::SimUsbDeviceProvider>(*board, faults, clock);
        access = std::make_unique<BoardAccess>(console, clock, *ports, *usb);
        const std::string base = (directory / "default").string();
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_EQ(computeRegisterFileSet(console, base, common, channels), 0) << console.dump();
        programBoard(console, *access, common.boardPort, 0, base, registerImage, common);
        ASSERT_FALSE(access->boardErrorLatch()) << console.dump();
        ASSERT_TRUE(console.messageBoxes().empty());
        clock.sleepMs(1);  // let the chain settle after the programming sync
    }
    // Programs the plain defaults with a no-op edit.
    void programDefaults(int targetDevice, std::int16_t port) {
        programDefaults(targetDevice, port, [](CommonConfig&, auto&) {});
    }

    StepClock clock;
    MemoryConsole console;
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    std::array<std::uint32_t, 170> registerImage{};
    sim::TransportFaults faults;
    // The board's input generators; set before programDefaults.
    sim::SignalSettings signal = sim::defaultSignalSettings();
    std::unique_ptr<sim::SimEvalBoard> board;
    std::unique_ptr<sim::SimPortIoProvider> ports;
    std::unique_ptr<sim::SimUsbDeviceProvider> usb;
    std::unique_ptr<BoardAccess> access;
    std::filesystem::path directory;
};

}  // namespace qrx::test
