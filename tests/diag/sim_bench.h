// The test menu against the simulated board: the board with its chip, both
// transport fronts, the board access layer and a recording console.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board_access.h"
#include "diag/diag_target.h"
#include "sim/sim_eval_board.h"
#include "sim/sim_parallel_port.h"
#include "sim/sim_transport_faults.h"
#include "sim/sim_usb_device.h"
#include "transcript_console.h"
#include "ui/clock.h"

namespace qrx::test {

// Time moves only when the program sleeps, so runs are repeatable.
class SteppedClock : public Clock {
  public:
    std::int64_t microsOfDay() override { return micros_; }
    void sleepMs(int milliseconds) override { micros_ += std::int64_t{milliseconds} * 1000; }

  private:
    std::int64_t micros_ = 10LL * 3600 * 1000000;
};

constexpr std::int16_t kLpt1 = 888;
constexpr std::int16_t kUsbBoard0 = 0;

struct SimBench {
    explicit SimBench(sim::ChipType chip, sim::SimFaults faults = {}, std::int16_t port = kLpt1)
        : port(port) {
        sim::SimBoardOptions options;
        options.chip = chip;
        options.faults = faults;
        board = sim::makeSimEvalBoard(clock, options);
        ports = std::make_unique<sim::SimPortIoProvider>(*board, transportFaults);
        usb = std::make_unique<sim::SimUsbDeviceProvider>(*board, transportFaults, clock);
        access = std::make_unique<BoardAccess>(console, clock, *ports, *usb);
    }

    int targetDevice() const { return board->chipType() == sim::ChipType::Qrv7431 ? 1 : 0; }
    DiagTarget target() { return DiagTarget{console, *access, port, 0, targetDevice()}; }

    SteppedClock clock;
    TranscriptConsole console;
    sim::TransportFaults transportFaults;
    std::unique_ptr<sim::SimEvalBoard> board;
    std::unique_ptr<sim::SimPortIoProvider> ports;
    std::unique_ptr<sim::SimUsbDeviceProvider> usb;
    std::unique_ptr<BoardAccess> access;
    std::int16_t port;
};

}  // namespace qrx::test
