/*
 * Writes the board's pins into a VcdWriter. start() declares the signals and their first levels;
 * the board then calls beforeRun() and afterRun() around each run of clocks, boardControlWritten()
 * after register 0 changes, and finish() at the end. afterRun() collects only the clocks on which
 * a level may change and reads the pins there through the board. It replays the chip's pin trace
 * and the converters' taken words. Clocks become picoseconds from a base that moves whenever the
 * rate may change, and stop() ends writing at the size or duration limit.
 */
#include "sim/board/pin_recorder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/board/sim_eval_board.h"
#include "sim/chip/chip_model.h"
#include "sim/chip/serial_pins.h"
#include "sim/chip/signal_path.h"

namespace qrx::sim {

namespace {

constexpr double kPicosPerSecond = 1e12;

}  // namespace

PinRecorder::PinRecorder(std::FILE* out, const Limits& limits)
    : vcd_(out, "1ps", limits.bytes), limits_(limits) {}

std::uint64_t PinRecorder::picoseconds(std::int64_t clock) const {
    // With no clock selected board time does not advance, so the time stays at the base.
    if (clockHz_ <= 0) return basePs_;
    // At 65 MHz, a clock 65 past the base is 65*1e12/65e6 = 1,000,000 ps later.
    return basePs_ + static_cast<std::uint64_t>(std::llround(
                         static_cast<double>(clock - baseClock_) * kPicosPerSecond / clockHz_));
}

void PinRecorder::rebase(const SimEvalBoard& board) {
    // This is computed with the old rate before clockHz_ changes, so the present clock keeps its
    // time and later clocks count at the new rate.
    basePs_ = picoseconds(board.boardTime());
    baseClock_ = board.boardTime();
    clockHz_ = board.clockHz();
}

void PinRecorder::traceChip(SimEvalBoard& board, bool on) {
    PinTrace& trace = board.chip().signalPath().pinTrace();
    trace.enabled = on;
    // The trace is emptied whenever tracing turns on or off, so afterRun never sees events from
    // outside the record.
    trace.clear();
}

void PinRecorder::start(SimEvalBoard& board) {
    static const char* const kLetters[] = {"A", "B", "C", "D"};
    serclk_ = vcd_.addSignal("chip", "SERCLK", 1);
    for (unsigned x = 0; x < 4; ++x)
        sync_[x] = vcd_.addSignal("chip", std::string("SYNC") + kLetters[x], 1);
    for (unsigned x = 0; x < 4; ++x)
        sd1_[x] = vcd_.addSignal("chip", std::string("SD1") + kLetters[x], 1);
    for (unsigned x = 0; x < 4; ++x)
        sd2_[x] = vcd_.addSignal("chip", std::string("SD2") + kLetters[x], 1);
    intrpt_ = vcd_.addSignal("chip", "Intrpt", 1);
    syncO_ = vcd_.addSignal("chip", "SyncO", 1);
    rstb_ = vcd_.addSignal("chip", "RSTb", 1);
    syncIn_ = vcd_.addSignal("chip", "SyncI", 1);
    daciSignal_ = vcd_.addSignal("board", "TP5_DACI", DacConverters::kWordBits);
    dacqSignal_ = vcd_.addSignal("board", "TP6_DACQ", DacConverters::kWordBits);

    baseClock_ = board.boardTime();
    basePs_ = 0;
    clockHz_ = board.clockHz();
    const std::int64_t n = board.boardTime();
    OutputPins pins = board.outputPins();
    vcd_.setInitial(serclk_, pins.serclk);
    for (unsigned x = 0; x < 4; ++x) {
        vcd_.setInitial(sync_[x], pins.sync[x]);
        vcd_.setInitial(sd1_[x], pins.sd1[x]);
        vcd_.setInitial(sd2_[x], pins.sd2[x]);
    }
    vcd_.setInitial(intrpt_, pins.intrpt);
    vcd_.setInitial(syncO_, pins.syncO);
    vcd_.setInitial(rstb_, board.boardRegister(0) & 1u);
    vcd_.setInitial(syncIn_, board.syncInHigh(n));
    daci_ = board.dacs().i();
    dacq_ = board.dacs().q();
    vcd_.setInitial(daciSignal_, daci_);
    vcd_.setInitial(dacqSignal_, dacq_);
    vcd_.begin(0);
    // A byte limit too small for the header and first levels leaves nothing recorded.
    recording_ = !vcd_.full();
    if (!recording_) {
        limitReached_ = "size";
        return;
    }
    traceChip(board, true);
}

void PinRecorder::beforeRun(SimEvalBoard& board) {
    const SignalPath& path = board.chip().signalPath();
    // The top bit of each accumulator as the run begins; afterRun flips it at each traced change
    // to know the level at any clock.
    for (unsigned c = 0; c < 4; ++c) ncoMsbAtRun_[c] = path.ncoAccumulator(c) >> 31;
    // This leaves only this run's events in the trace.
    board.chip().signalPath().pinTrace().clear();
}

bool PinRecorder::write(std::int64_t clock, const OutputPins& pins, bool rstb, bool syncIn) {
    const std::uint64_t t = picoseconds(clock);
    vcd_.change(t, serclk_, pins.serclk);
    for (unsigned x = 0; x < 4; ++x) {
        vcd_.change(t, sync_[x], pins.sync[x]);
        vcd_.change(t, sd1_[x], pins.sd1[x]);
        vcd_.change(t, sd2_[x], pins.sd2[x]);
    }
    vcd_.change(t, intrpt_, pins.intrpt);
    vcd_.change(t, syncO_, pins.syncO);
    vcd_.change(t, rstb_, rstb);
    vcd_.change(t, syncIn_, syncIn);
    vcd_.change(t, daciSignal_, daci_);
    vcd_.change(t, dacqSignal_, dacq_);
    return !vcd_.full();
}

void PinRecorder::afterRun(SimEvalBoard& board, std::int64_t from, std::int64_t to) {
    if (!recording_) return;
    SignalPath& path = board.chip().signalPath();
    PinTrace& trace = path.pinTrace();

    std::int64_t end = to;
    bool lengthReached = false;
    if (limits_.seconds > 0 && clockHz_ > 0) {
        const double limitPs = limits_.seconds * kPicosPerSecond;
        if (static_cast<double>(picoseconds(to)) > limitPs) {
            const double clocks =
                (limitPs - static_cast<double>(basePs_)) * clockHz_ / kPicosPerSecond;
            // This is the first clock at or past the limit, kept within the run: a 1 ms limit from
            // base 0 ps at 65 MHz gives 65,000 clocks past baseClock_.
            end = std::clamp(baseClock_ + static_cast<std::int64_t>(std::ceil(clocks)), from, to);
            lengthReached = true;
        }
    }

    // The clocks on which a level may change: the start, every bit period in
    // and just after a serial frame, SERCLK's edges, and the single-clock
    // signals' starts and ends.
    std::vector<std::int64_t> times{from};
    auto add = [&](std::int64_t t) {
        if (t >= from && t < end) times.push_back(t);
    };
    const SerialPins& serial = path.serialPins();
    const std::int64_t q = serial.clocksPerPeriod;
    const std::uint32_t pinTest = board.chip().chipWide(kPinTest);
    if (q > 0 && from < end) {
        const std::int64_t firstPeriod = from / q, lastPeriod = (end - 1) / q;
        for (unsigned c = 0; c < 4; ++c) {
            // Outputs with neither data line enabled have no frames to look at.
            if (!serial.sd1Mask[c] && !serial.sd2Mask[c]) continue;
            const FrameQueue& frames = serial.frames[c];
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const SerialFrame& f = frames[i];
                // The range runs from the period before the frame, which carries its sync start,
                // through endPeriod(), clipped to this run.
                const std::int64_t lo = std::max(f.firstPeriod - 1, firstPeriod);
                const std::int64_t hi = std::min(f.endPeriod(), lastPeriod);
                for (std::int64_t p = lo; p <= hi; ++p) add(p * q);
            }
        }
        // SERCLK changes every half period, unless pin test bit 16 sets its level from the
        // register.
        if (q >= 2 && !((pinTest >> 16) & 1u)) {
            const std::int64_t half = q / 2;
            // The first multiple of q/2 at or after `from`: q 8 and from 13 give 16.
            for (std::int64_t t = (from + half - 1) / half * half; t < end; t += half) add(t);
        }
    }
    const std::int64_t syncOut = path.syncOutClock();
    add(syncOut);
    // A single-clock pulse rises at t and falls at t+1.
    add(syncOut + 1);
    for (std::int64_t t : trace.intrpt) {
        add(t);
        add(t + 1);
    }
    for (const auto& changes : trace.ncoMsbChanges)
        for (std::int64_t t : changes) add(t);
    const SyncInPattern& syncIn = board.syncInPattern();
    // SyncI pattern changes come after `from`; `from` itself is already in the list.
    for (std::int64_t t = syncIn.nextChange(from + 1); t < end; t = syncIn.nextChange(t + 1))
        add(t);
    add(board.syncInPulsedAt());
    add(board.syncInPulsedAt() + 1);
    // Words whose time is at or past `end` stay pending for a later run, and so do those cut off
    // by the duration limit.
    for (const DacConverters::Sample& s : board.dacs().lastTaken()) dacPending_.push_back(s);
    for (const DacConverters::Sample& s : dacPending_) add(s.boardTime);
    // The replay below needs ascending, distinct times: it pops DAC words and counts MSB toggles
    // up to each t.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    std::array<bool, 4> msb = ncoMsbAtRun_;
    std::array<std::size_t, 4> msbNext{};
    for (std::int64_t t : times) {
        if (t >= end) break;
        ClockSignals signals;
        // binary_search relies on trace.intrpt being in ascending order.
        signals.intrpt = std::binary_search(trace.intrpt.begin(), trace.intrpt.end(), t);
        signals.syncO = path.syncOutPending(t);
        for (unsigned c = 0; c < 4; ++c) {
            const auto& changes = trace.ncoMsbChanges[c];
            // Each traced change at or before t flips the level once.
            while (msbNext[c] < changes.size() && changes[msbNext[c]] <= t) {
                msb[c] = !msb[c];
                ++msbNext[c];
            }
            signals.ncoMsb[c] = msb[c];
        }
        while (!dacPending_.empty() && dacPending_.front().boardTime <= t) {
            daci_ = dacPending_.front().i;
            dacq_ = dacPending_.front().q;
            dacPending_.pop_front();
        }
        // RSTb is written high because runClocks only runs while the chip is out of reset.
        if (!write(t, board.outputPinsAt(t, signals), true, board.syncInHigh(t))) {
            stop(board, t, "size");
            return;
        }
    }
    trace.clear();
    // The duration stop comes after every level before `end` has been written.
    if (lengthReached) stop(board, end, "duration");
}

void PinRecorder::boardControlWritten(SimEvalBoard& board) {
    if (!recording_) return;
    // Rebasing first places this write at the present clock's time, and later clocks count at
    // whatever rate register 0 now selects.
    rebase(board);
    const std::int64_t n = board.boardTime();
    if (!write(n, board.outputPins(), board.boardRegister(0) & 1u, board.syncInHigh(n)))
        stop(board, n, "size");
}

void PinRecorder::stop(SimEvalBoard& board, std::int64_t clock, const std::string& limit) {
    vcd_.end(picoseconds(clock), "the record ends here: its " + limit + " limit");
    recording_ = false;
    limitReached_ = limit;
    traceChip(board, false);
}

void PinRecorder::finish(SimEvalBoard& board) {
    if (!recording_) return;
    // What the last accesses set, for the clock after them.
    const std::int64_t n = board.boardTime();
    // The last levels are written at the present clock, so the record shows what the final
    // accesses left.
    write(n, board.outputPins(), board.boardRegister(0) & 1u, board.syncInHigh(n));
    vcd_.end(picoseconds(n));
    recording_ = false;
    traceChip(board, false);
}

}  // namespace qrx::sim
