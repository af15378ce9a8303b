// The test menu against the simulated board: the board with its chip, both
// transport fronts, the board access layer and a recording console.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "board/board_access.h"
#include "diag/diag_target.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"
#include "transcript_console.h"
#include "base/clock.h"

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

// Stopped: the board's oscillator is so slow that no chip clock passes
// during a test. Register and memory accesses do not need the clock, and
// tests with hundreds of thousands of accesses then run in seconds.
enum class ChipClock { Running, Stopped };

struct SimBench {
    explicit SimBench(sim::ChipType chip, sim::SimFaults faults = {}, std::int16_t port = kLpt1,
                      ChipClock chipClock = ChipClock::Running)
        : port(port) {
        sim::SimBoardOptions options;
        options.chip = chip;
        options.faults = faults;
        if (chipClock == ChipClock::Stopped) options.signal.clocks.oscillatorHz = 1;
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

namespace qrx::test {

using ChipWrites = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

// Chip writes the board saw since its log was last cleared.
inline ChipWrites chipWrites(const sim::SimEvalBoard& board) {
    ChipWrites writes;
    for (const sim::ChipWrite& w : board.writeLog()) writes.emplace_back(w.address, w.value);
    return writes;
}

// The values written to one chip address, in order.
inline std::vector<std::uint32_t> writesTo(const sim::SimEvalBoard& board, std::uint16_t address) {
    std::vector<std::uint32_t> values;
    for (const sim::ChipWrite& w : board.writeLog())
        if (w.address == address) values.push_back(w.value);
    return values;
}

}  // namespace qrx::test
