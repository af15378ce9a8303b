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

#include "sim/board/dac_converters.h"
#include "sim/board/sim_board.h"
#include "sim/chip/chip_options.h"
#include "sim/signal/signal_settings.h"
#include "sim/signal/sim_clocks.h"

namespace qrx {
class Clock;
}

namespace qrx::sim {

class Chip;
class InputGenerator;
class CaptureEngine;
class PinRecorder;
using DacSample = DacConverters::Sample;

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

// Levels of the chip's output pins during one clock (index 0 = A .. 3 = D).
struct OutputPins {
    bool serclk = false;
    std::array<bool, 4> sync{}, sd1{}, sd2{};
    bool intrpt = false;
    bool syncO = false;
};

// The chip's signals that last single clocks, as they stand during one
// clock: what drives the pins besides the serial frames and the registers.
struct ClockSignals {
    bool intrpt = false;
    bool syncO = false;
    std::array<bool, 4> ncoMsb{};  // bit 31 of each channel's NCO accumulator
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
    // The output pins during clock n of the chip's present set-up, given the
    // chip's single-clock signals of that clock (the serial frames of n's
    // bit period still held).
    OutputPins outputPinsAt(std::int64_t n, const ClockSignals& signals) const;
    // A rising edge on the SyncI pin now (the pin is high for this clock).
    void pulseSyncIn();
    // The SyncI pin during clock n: the signal file's pulses and pulseSyncIn.
    bool syncInHigh(std::int64_t n) const;
    const SyncInPattern& syncInPattern() const { return options_.signal.syncIn; }
    std::int64_t syncInPulsedAt() const { return syncInPulsedAt_; }
    bool chipRunning() const;

    // The D/A converters convert while watched: by the test interface, or
    // while the pins are recorded (building every serial frame costs time).
    void watchDacs(bool on);
    const DacConverters& dacs() const { return *dacs_; }
    // The words the converters took since the last call (while watched).
    std::vector<DacSample> takeDacSamples();

    // Records the pins into `recorder` from now on, until its limits or
    // finishPinRecording (which writes the end of the record).
    void recordPins(std::unique_ptr<PinRecorder> recorder);
    PinRecorder* pinRecorder() { return recorder_.get(); }
    void finishPinRecording();
    // Runs the board for `micros` of host time as if no access happened.
    void idle(std::int64_t micros);

  private:
    void hostAccess();
    void runClocks(std::int64_t clocks);
    bool pinsWatched() const;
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
    std::unique_ptr<DacConverters> dacs_;
    std::unique_ptr<PinRecorder> recorder_;
    bool dacsWatched_ = false;
    bool dacsFollowing_ = false;  // the converters saw the last run
    std::int64_t syncInPulsedAt_ = -1;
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
