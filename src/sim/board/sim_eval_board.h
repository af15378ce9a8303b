// The concrete simulated evaluation board: board registers, simulated time
// from the Clock interface, FPGA configuration state, the capture engine and
// the chip behind it. Create it with makeSimEvalBoard; the transports see it
// as a SimBoard, tests and the test interface use the extra calls below.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/signal/signal_settings.h"
#include "sim/board/sim_board.h"
#include "sim/chip/chip_options.h"
#include "sim/signal/sim_clocks.h"

namespace qrx {
class Clock;
}

namespace qrx::sim {

class Chip;
class InputGenerator;
class CaptureEngine;

struct SimBoardOptions {
    ChipType chip = ChipType::Qrv7431;
    // Started cold: FPGA unconfigured, board register 0 = 0 (no clock, chip in reset).
    bool cold = false;
    SimFaults faults;
    // Input generators and clock sources (qrx-sim.ini); defaults when not loaded.
    SignalSettings signal = defaultSignalSettings();
    // Largest number of chip writes kept in the write log (oldest dropped).
    std::size_t writeLogLimit = 1u << 20;
    // The simulator runs slower than the chip it imitates. Taken literally,
    // every access would then find the cap of host time behind it and the
    // board would crawl. When set, the time the simulation itself took is
    // not counted as host time (a second clock reading per access). Left off
    // for tests, which want exactly one reading per access.
    bool excludeOwnRunTime = false;
};

// Levels of the chip's output pins on the next clock (index 0 = A .. 3 = D).
struct OutputPins {
    bool serclk = false;
    std::array<bool, 4> sync{}, sd1{}, sd2{};
    bool intrpt = false;
    bool syncO = false;
};

struct ChipWrite {
    std::uint16_t address;
    std::uint32_t value;  // as the chip received it (after a data-bus fault)
    std::int64_t boardTime;
};

class SimEvalBoard final : public SimBoard {
  public:
    SimEvalBoard(Clock& clock, const SimBoardOptions& options);
    ~SimEvalBoard() override;

    // SimBoard
    std::uint16_t readRegister(unsigned reg) override;
    void writeRegister(unsigned reg, std::uint16_t value) override;
    void writeChip(std::uint16_t address, std::uint32_t value) override;
    std::uint32_t readChip(std::uint16_t address) override;
    std::vector<std::uint16_t> readCaptureBlock(unsigned words) override;
    void beginFpgaLoad() override;
    void fpgaConfigBit(int bit) override;
    std::uint32_t fpgaBitsReceived() const override;
    bool finishFpgaLoad() override;
    bool fpgaConfigured() const override;
    void transportTime(std::int64_t nanoseconds) override;

    // Test interface.
    ChipType chipType() const;
    Chip& chip() { return *chip_; }
    const Chip& chip() const { return *chip_; }
    InputGenerator& inputs() { return *inputs_; }
    SimFaults& faults() { return options_.faults; }
    const std::vector<ChipWrite>& writeLog() const { return writeLog_; }
    void clearWriteLog() { writeLog_.clear(); }
    // Board time in clocks (clocks run since creation).
    std::int64_t boardTime() const { return boardTime_; }
    // Current chip clock in Hz (0 when no clock is selected).
    double clockHz() const;
    std::uint16_t boardRegister(unsigned reg) const { return regs_[reg & 63]; }
    // Replaces the generator settings (the [BOARD] clocks included).
    void setSignalSettings(const SignalSettings& settings);
    // The output pins as a probe sees them now (no host access).
    OutputPins outputPins() const;
    // A rising edge on the SyncI pin now.
    void pulseSyncIn();
    // Runs the board for `micros` of host time as if no access happened.
    void idle(std::int64_t micros);

  private:
    void hostAccess();
    void runClocks(std::int64_t clocks);
    bool chipRunning() const;
    bool chipInReset() const;
    void chipWriteAccess(std::uint16_t address, std::uint32_t value);
    std::uint32_t chipReadAccess(std::uint16_t address);
    std::uint32_t applyDataFault(std::uint32_t value) const;
    void writeBoardControl(std::uint16_t value);
    std::uint16_t inputPins() const;
    std::uint16_t nextCaptureWord();

    Clock& clock_;
    SimBoardOptions options_;
    std::unique_ptr<InputGenerator> inputs_;
    std::unique_ptr<Chip> chip_;
    std::unique_ptr<CaptureEngine> capture_;
    std::uint16_t regs_[64] = {};
    std::uint32_t chipValue_ = 0;  // board registers 17:16
    std::int64_t boardTime_ = 0;
    std::int64_t lastNanos_ = 0;
    bool configured_ = true;
    bool loading_ = false;
    std::uint32_t fpgaBits_ = 0;
    std::uint64_t fpgaHeader_ = 0;
    std::vector<ChipWrite> writeLog_;
};

std::unique_ptr<SimEvalBoard> makeSimEvalBoard(Clock& clock, const SimBoardOptions& options = {});

}  // namespace qrx::sim
