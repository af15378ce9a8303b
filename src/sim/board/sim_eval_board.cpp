/*
 * Simulates the evaluation board around a chip model. Each host access first calls hostAccess(),
 * which turns the time since the previous access into board clocks. runClocks() advances the chip
 * in steps, and after each step passes the serial pins to the capture engine, the D/A converters
 * and the pin recorder before old frames are dropped. Register 0 selects the clock and holds the
 * chip's reset. Registers 16 to 19 form a two-step chip access through the 32-bit chipValue_, and
 * register 32 streams captured words. Until configured, register reads give 0 and writes do
 * nothing.
 */
#include "sim/board/sim_eval_board.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "sim/board/capture_engine.h"
#include "sim/board/pin_recorder.h"
#include "sim/chip/chip_model.h"
#include "sim/chip/serial_pins.h"
#include "sim/chip/signal_path.h"
#include "sim/signal/input_generator.h"

namespace qrx::sim {

namespace {

// Each access advances board time by at least 1 µs and at most 50 ms, whatever the clock reports.
constexpr std::int64_t kMinAccessNanos = 1000;
constexpr std::int64_t kMaxAccessNanos = 50'000'000;
constexpr std::uint16_t kRstb = 0x0001;
// This is register 0 for a warm board: bits 7-6 = 3 make clockHz() pick the oscillator, and bit 0
// (kRstb) keeps the chip out of reset.
constexpr std::uint16_t kWarmControl = 0xC3;
// A capture read waits in steps of 0.1 ms at 65 MHz for at most 1 s.
constexpr std::int64_t kCaptureStepClocks = 6500;

}  // namespace

SimEvalBoard::SimEvalBoard(Clock& clock, const SimBoardOptions& options)
    : clock_(clock),
      options_(options),
      inputs_(std::make_unique<InputGenerator>(options.signal)),
      chip_(std::make_unique<Chip>(options.chip, options_.faults, *inputs_)),
      capture_(std::make_unique<CaptureEngine>()),
      dacs_(std::make_unique<DacConverters>()) {
    lastNanos_ = clock_.nanosOfDay();
    // A cold board starts unconfigured with register 0 at 0: no clock and the chip held in reset.
    configured_ = !options.cold;
    regs_[0] = options.cold ? 0 : kWarmControl;
    chip_->powerUp(0);
}

SimEvalBoard::~SimEvalBoard() = default;

ChipType SimEvalBoard::chipType() const {
    return chip_->type();
}

double SimEvalBoard::clockHz() const {
    // Register 0 bits 7-6 pick the clock; 0 selects none, and then chipRunning() is false and
    // nothing runs.
    switch ((regs_[0] >> 6) & 3) {
        case 1:
            return options_.signal.clocks.j2Hz;
        case 2:
            return options_.signal.clocks.j4Hz;
        case 3:
            return options_.signal.clocks.oscillatorHz;
        default:
            return 0;
    }
}

bool SimEvalBoard::chipInReset() const {
    return (regs_[0] & kRstb) == 0;
}

bool SimEvalBoard::chipRunning() const {
    return clockHz() > 0 && !chipInReset();
}

bool SimEvalBoard::pinsWatched() const {
    return dacsWatched_ || (recorder_ && recorder_->recording());
}

void SimEvalBoard::runClocks(std::int64_t clocks) {
    if (clocks <= 0 || !chipRunning()) return;
    const std::int64_t to = boardTime_ + clocks;
    // Whoever takes the serial frames as they come (a running capture, the
    // D/A converters, a pin record) takes them in steps: one run of up to
    // 50 ms would make more of them than the pins keep. A frame lasts at
    // least four clocks, so a step makes at most half the kept number.
    const bool stepped = capture_->running() || pinsWatched();
    const std::int64_t step =
        stepped ? 2 * static_cast<std::int64_t>(FrameQueue::kCapacity) : clocks;
    const SyncInPattern& syncIn = options_.signal.syncIn;
    while (boardTime_ < to) {
        // A rising edge on SyncI acts before the clock it rises on.
        if (syncIn.nextRise(boardTime_) == boardTime_) chip_->signalPath().syncInPin(boardTime_);
        const std::int64_t from = boardTime_;
        // Each step also ends at the next SyncI rise, so that rise is applied at the start of the
        // following step.
        const std::int64_t end = std::min({to, from + step, syncIn.nextRise(from + 1)});
        const bool watched = pinsWatched();
        if (recorder_ && recorder_->recording()) recorder_->beforeRun(*this);
        chip_->run(from, end, clockHz(), capture_->running() || watched);
        boardTime_ = end;
        SerialPins& pins = chip_->signalPath().pins();
        // Converters that were not watched take the pins up from now on.
        if (watched != dacsFollowing_) dacs_->realign();
        dacsFollowing_ = watched;
        if (watched) {
            dacs_->process(pins, DacConverters::outputOf(regs_[0]), boardTime_);
            // The recorder only runs while watched, and a recording itself counts as watched.
            if (recorder_ && recorder_->recording()) recorder_->afterRun(*this, from, boardTime_);
        }
        // This runs after every step even with no capture running, so the pins' old periods are
        // pruned.
        capture_->process(pins, boardTime_, options_.faults.noSync);
    }
}

void SimEvalBoard::hostAccess() {
    // Nanoseconds, so that accesses do not all fall on whole microseconds
    // (at 65 MHz, on multiples of 65 clocks).
    std::int64_t now = clock_.nanosOfDay();
    std::int64_t dt = now - lastNanos_;
    if (dt < 0) dt += kNanosPerDay;  // the clock wrapped at midnight
    lastNanos_ = now;
    // Example: 2000 ns at 65 MHz become 2 µs * 65 = 130 clocks below.
    if (dt < kMinAccessNanos) dt = kMinAccessNanos;
    if (dt > kMaxAccessNanos) dt = kMaxAccessNanos;
    if (!chipRunning()) return;
    const double micros = static_cast<double>(dt) / 1000.0;
    runClocks(static_cast<std::int64_t>(std::nearbyint(micros * clockHz() / 1e6)));
    // Restarting the interval after the run keeps the simulation's own time from counting as board
    // time.
    if (options_.excludeOwnRunTime) lastNanos_ = clock_.nanosOfDay();
}

void SimEvalBoard::transportTime(std::int64_t nanoseconds) {
    clock_.accessTook(nanoseconds);
}

void SimEvalBoard::idle(std::int64_t micros) {
    if (!chipRunning() || micros <= 0) return;
    runClocks(
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(micros) * clockHz() / 1e6)));
}

std::uint32_t SimEvalBoard::applyDataFault(std::uint32_t value) const {
    const SimFaults& f = options_.faults;
    // A stuck bit outside 0..31 means there is no data fault.
    if (f.stuckDataBit < 0 || f.stuckDataBit > 31) return value;
    std::uint32_t bit = 1u << f.stuckDataBit;
    return f.stuckDataLevel ? (value | bit) : (value & ~bit);
}

void SimEvalBoard::chipWriteAccess(std::uint16_t address, std::uint32_t value) {
    value = applyDataFault(value);
    // A full log drops its oldest half plus one: with a limit of 10, 6 go and 4 stay before the
    // push.
    if (writeLog_.size() >= options_.writeLogLimit && options_.writeLogLimit > 0)
        writeLog_.erase(writeLog_.begin(), writeLog_.begin() + writeLog_.size() / 2 + 1);
    if (options_.writeLogLimit > 0) writeLog_.push_back({address, value, boardTime_});
    // Writes are logged even while the chip is in reset, where the chip ignores them.
    if (chipInReset()) return;
    chip_->write(address, value, boardTime_);
}

std::uint32_t SimEvalBoard::chipReadAccess(std::uint16_t address) {
    // In reset the chip answers 0, still subject to the data fault.
    if (chipInReset()) return applyDataFault(0);
    return applyDataFault(chip_->read(address, boardTime_));
}

void SimEvalBoard::writeBoardControl(std::uint16_t value) {
    bool wasInReset = chipInReset();
    regs_[0] = value;
    // The chip's reset release acts only on the change from reset to running.
    if (wasInReset && !chipInReset()) chip_->resetRelease(boardTime_);
    // The recorder is told after the new value is stored, so it reads the new clock rate and RSTb.
    if (recorder_ && recorder_->recording()) recorder_->boardControlWritten(*this);
}

std::uint16_t SimEvalBoard::inputPins() const {
    std::uint16_t v = 0;
    // Bit 11 is high out of reset, bits 10 to 7 hold eni for inputs 0 to 3, and bit 6 holds SyncI.
    if (!chipInReset()) v |= 1u << 11;
    double clk = clockHz();
    if (clk > 0) {
        for (unsigned p = 0; p < 4; ++p)
            if (inputs_->eni(p, boardTime_, clk)) v |= 1u << (10 - p);
    }
    if (syncInHigh(boardTime_)) v |= 1u << 6;
    return v;
}

bool SimEvalBoard::syncInHigh(std::int64_t n) const {
    // pulseSyncIn() makes SyncI high for exactly one clock.
    return options_.signal.syncIn.high(n) || n == syncInPulsedAt_;
}

std::uint16_t SimEvalBoard::readRegister(unsigned reg) {
    // Time advances even when the board is unconfigured.
    hostAccess();
    if (!configured_) return 0;
    reg &= 63;
    switch (reg) {
        case 1:
            return capture_->status();
        case 16:
            return static_cast<std::uint16_t>(chipValue_);
        case 17:
            return static_cast<std::uint16_t>(chipValue_ >> 16);
        case 18:
            // The monitor reads 0 while the chip is in reset.
            return chipInReset() ? 0 : chip_->readMonitor();
        case 19:
            return inputPins();
        case 32:
            return nextCaptureWord();
        default:
            return regs_[reg];
    }
}

void SimEvalBoard::writeRegister(unsigned reg, std::uint16_t value) {
    hostAccess();
    if (!configured_) return;
    reg &= 63;
    switch (reg) {
        case 0:
            writeBoardControl(value);
            return;
        case 1:
            // Arming reads registers 2 and 3 as last written, so they must be set before the
            // rising edge.
            capture_->control(value, regs_[2], regs_[3], boardTime_);
            regs_[1] = value;
            return;
        case 16:
            chipValue_ = (chipValue_ & 0xFFFF0000u) | value;
            return;
        case 17:
            chipValue_ = (chipValue_ & 0x0000FFFFu) | (std::uint32_t{value} << 16);
            return;
        case 18:
            // The written value is the chip address; the data is chipValue_, built from registers
            // 16 and 17.
            chipWriteAccess(value, chipValue_);
            return;
        case 19:
            // The result is read back through registers 16 and 17.
            chipValue_ = chipReadAccess(value);
            return;
        case 32:
            return;
        default:
            regs_[reg] = value;
            return;
    }
}

void SimEvalBoard::writeChip(std::uint16_t address, std::uint32_t value) {
    hostAccess();
    if (!configured_) return;
    chipWriteAccess(address, value);
}

std::uint32_t SimEvalBoard::readChip(std::uint16_t address) {
    hostAccess();
    if (!configured_) return 0;
    return chipReadAccess(address);
}

std::uint16_t SimEvalBoard::nextCaptureWord() {
    // A word not captured yet: run the board until it is, for at most 1 s.
    double clk = clockHz();
    if (!capture_->nextWordReady() && capture_->running() && chipRunning()) {
        // The limit is one second of board clocks, since clk clocks make one second.
        std::int64_t limit = boardTime_ + static_cast<std::int64_t>(std::nearbyint(clk));
        while (!capture_->nextWordReady() && capture_->running() && boardTime_ < limit)
            runClocks(std::min(kCaptureStepClocks, limit - boardTime_));
    }
    // If the word is still not there, takeWord() returns 0.
    return capture_->takeWord();
}

std::vector<std::uint16_t> SimEvalBoard::readCaptureBlock(unsigned words) {
    std::vector<std::uint16_t> out;
    out.reserve(words);
    for (unsigned i = 0; i < words; ++i) {
        hostAccess();
        // Each word counts as one host access and advances time.
        out.push_back(configured_ ? nextCaptureWord() : 0);
    }
    return out;
}

void SimEvalBoard::beginFpgaLoad() {
    hostAccess();
    configured_ = false;
    loading_ = true;
    fpgaBits_ = 0;
    fpgaHeader_ = 0;
    // The FPGA drives the board control: no clock, chip held in reset.
    for (auto& r : regs_) r = 0;
}

void SimEvalBoard::fpgaConfigBit(int bit) {
    if (!loading_) return;
    // Only the first 40 bits are kept; later bits are only counted.
    if (fpgaBits_ < 40) fpgaHeader_ = (fpgaHeader_ << 1) | (bit ? 1u : 0u);
    ++fpgaBits_;
    if (fpgaBits_ < 40) return;
    // Header: 0xFF, then 0x2L LL LL L0 carrying the length count in bits.
    std::uint64_t h = fpgaHeader_;
    // Example header 0xFF20010000: the top byte is 0xFF, the next nibble is 2, and the length is
    // (h>>4) & 0xFFFFFF = 4096 bits.
    if (((h >> 32) & 0xFF) != 0xFF || ((h >> 28) & 0xF) != 0x2) return;
    std::uint32_t length = static_cast<std::uint32_t>((h >> 4) & 0xFFFFFF);
    // The bit count includes the 40 header bits.
    if (fpgaBits_ >= length) configured_ = true;
}

std::uint32_t SimEvalBoard::fpgaBitsReceived() const {
    return fpgaBits_;
}

bool SimEvalBoard::finishFpgaLoad() {
    loading_ = false;
    // The load ends whether or not enough bits arrived; configured_ stays as the last bit left it.
    return configured_;
}

bool SimEvalBoard::fpgaConfigured() const {
    return configured_;
}

void SimEvalBoard::setSignalSettings(const SignalSettings& settings) {
    options_.signal = settings;
    inputs_->setSettings(settings);
}

OutputPins SimEvalBoard::outputPins() const {
    const SignalPath& path = chip_->signalPath();
    ClockSignals now;
    now.intrpt = path.detectorInterrupt();
    now.syncO = path.syncOutPending(boardTime_);
    for (unsigned x = 0; x < 4; ++x) now.ncoMsb[x] = path.ncoAccumulator(x) >> 31;
    return outputPinsAt(boardTime_, now);
}

OutputPins SimEvalBoard::outputPinsAt(std::int64_t n, const ClockSignals& signals) const {
    OutputPins pins;
    if (!chipRunning()) return pins;
    const SerialPins& serial = chip_->signalPath().serialPins();
    std::uint32_t pinTest = chip_->chipWide(kPinTest);
    unsigned q = serial.clocksPerPeriod;
    if (q > 0) {
        for (unsigned x = 0; x < 4; ++x) {
            PinLevels l = serial.levels(x, n / q);
            // The noSync fault holds every SYNC pin low.
            pins.sync[x] = l.sync && !options_.faults.noSync;
            pins.sd1[x] = l.sd1;
            pins.sd2[x] = l.sd2;
        }
        // High in the first half of each bit period; bit 3 of 0xF803 inverts it.
        bool high = q == 1 || (n % q) < q / 2;
        pins.serclk = high != ((chip_->chipWide(kSerialClock) >> 3) & 1u);
    }
    pins.intrpt = signals.intrpt;
    pins.syncO = signals.syncO;
    // Pin test bit 16 drives the pins from the register: SYNC from bits 28-x, SD1 from bits 24-x,
    // SERCLK from 29, SyncO from 30 and Intrpt from 31.
    if ((pinTest >> 16) & 1u) {
        for (unsigned x = 0; x < 4; ++x) {
            pins.sync[x] = (pinTest >> (28 - x)) & 1u;
            pins.sd1[x] = (pinTest >> (24 - x)) & 1u;
            // SD2 follows bits 20-x only on a chip that is not QRV and only when bit 0 is set.
            if (!chip_->isQrv() && (pinTest & 1u)) pins.sd2[x] = (pinTest >> (20 - x)) & 1u;
        }
        pins.serclk = (pinTest >> 29) & 1u;
        pins.syncO = (pinTest >> 30) & 1u;
        pins.intrpt = (pinTest >> 31) & 1u;
    }
    if (chip_->isQrv())
        for (unsigned x = 0; x < 4; ++x)
            if ((pinTest >> (4 + x)) & 1u) pins.sd2[x] = signals.ncoMsb[x];
    return pins;
}

void SimEvalBoard::pulseSyncIn() {
    hostAccess();
    if (!chipRunning()) return;
    // The runs that follow see SyncI high for this one clock through syncInHigh().
    syncInPulsedAt_ = boardTime_;
    chip_->signalPath().syncInPin(boardTime_);
}

void SimEvalBoard::watchDacs(bool on) {
    dacsWatched_ = on;
}

std::vector<DacSample> SimEvalBoard::takeDacSamples() {
    return dacs_->takeSamples();
}

void SimEvalBoard::recordPins(std::unique_ptr<PinRecorder> recorder) {
    recorder_ = std::move(recorder);
    if (recorder_) recorder_->start(*this);
}

void SimEvalBoard::finishPinRecording() {
    if (recorder_) recorder_->finish(*this);
}

std::unique_ptr<SimEvalBoard> makeSimEvalBoard(Clock& clock, const SimBoardOptions& options) {
    return std::make_unique<SimEvalBoard>(clock, options);
}

}  // namespace qrx::sim
