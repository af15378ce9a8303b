// Records the simulated board's pins as a Value Change Dump: the chip's
// output pins (SERCLK, SYNCA-D, SD1A-D, SD2A-D, Intrpt, SyncO), its control
// inputs RSTb and SyncI, and the two D/A converters' input words. Times are
// picoseconds of board time (clocks counted at the selected clock's rate).
// The record ends at a length of board time or a size, whichever comes
// first, so it can be left on while the program runs.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "sim/board/dac_converters.h"
#include "sim/board/vcd_writer.h"

namespace qrx::sim {

class SimEvalBoard;
struct OutputPins;

class PinRecorder {
  public:
    struct Limits {
        double seconds = 0;  // of board time from the start of the record; 0: none
        std::uint64_t bytes = kDefaultBytes;
    };
    static constexpr std::uint64_t kDefaultBytes = std::uint64_t{64} << 20;

    // `out` stays the caller's and must outlive the recorder's writing.
    PinRecorder(std::FILE* out, const Limits& limits);

    bool recording() const { return recording_; }
    // Which limit ended the record ("" while recording or when finished).
    const std::string& limitReached() const { return limitReached_; }
    bool writeFailed() const { return vcd_.writeFailed(); }
    std::uint64_t bytes() const { return vcd_.bytes(); }

    // Calls from the board: the record starts at the board's present time;
    // around every run of clocks; after a write of board register 0; at the end.
    void start(SimEvalBoard& board);
    void beforeRun(SimEvalBoard& board);
    void afterRun(SimEvalBoard& board, std::int64_t from, std::int64_t to);
    void boardControlWritten(SimEvalBoard& board);
    void finish(SimEvalBoard& board);

  private:
    std::uint64_t picoseconds(std::int64_t clock) const;
    void rebase(const SimEvalBoard& board);
    void traceChip(SimEvalBoard& board, bool on);
    // The levels during `clock`; false once the size limit is reached.
    bool write(std::int64_t clock, const OutputPins& pins, bool rstb, bool syncIn);
    void stop(SimEvalBoard& board, std::int64_t clock, const std::string& limit);

    VcdWriter vcd_;
    Limits limits_;
    bool recording_ = false;
    std::string limitReached_;
    // Board time to picoseconds: clock `baseClock_` is at `basePs_`, and
    // clocks run at clockHz_ from there.
    std::int64_t baseClock_ = 0;
    std::uint64_t basePs_ = 0;
    double clockHz_ = 0;
    std::array<bool, 4> ncoMsbAtRun_{};
    std::deque<DacConverters::Sample> dacPending_;
    std::uint16_t daci_ = 0, dacq_ = 0;
    // Signal indices.
    unsigned serclk_ = 0, intrpt_ = 0, syncO_ = 0, rstb_ = 0, syncIn_ = 0, daciSignal_ = 0,
             dacqSignal_ = 0;
    std::array<unsigned, 4> sync_{}, sd1_{}, sd2_{};
};

}  // namespace qrx::sim
