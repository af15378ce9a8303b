// A channel's filter engine: takes samples at its upper input, triggers a
// run every P samples, walks the decoded program (stages, destinations,
// carried samples, resampler timing NCO), and delivers the run's outputs
// after the run's cost in clocks. Busy engines drop runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/chip/chip_memory.h"
#include "sim/chip/engine_program.h"

namespace qrx::sim {

struct EngineSample {
    std::int32_t i = 0;
    std::int32_t q = 0;
};

struct EngineOutput {
    EngineSample sample;
    unsigned dest;
    bool serial;
};

// The registers a run reads (taken at the start of a run of clocks).
struct EngineConfig {
    bool held = false;
    unsigned period = 1024;  // P
    bool startOffsetEnabled = false;
    int startOffset = 0;             // sext9(reg11[8:0])
    std::uint64_t timingOffset = 0;  // o * 2^(64-w), added to the step per input
};

class FilterEngine {
  public:
    // Room a list of samples written on one core starts with: the four
    // channels' engines run on different cores, and lists of a few samples
    // each, allocated side by side, would share cache lines between them.
    static constexpr std::size_t kListRoom = 64;

    FilterEngine();

    // Engine state, buffers and counters cleared (soft reset, SyncIn bit 4).
    void reset(ChannelMemory& mem);

    // Timing NCO: load step (reg 9, soft reset, SyncIn bit 2).
    void loadTimingStep(std::uint64_t step) {
        timingStep_ = step;
        timingAccumulator_ = 0;
    }
    std::uint64_t timingAccumulator() const { return timingAccumulator_; }

    // Outputs of a run completing at clock t (empty if none).
    bool deliveryDue(std::int64_t t) const { return !delivery_.empty() && deliverAt_ <= t; }
    bool pendingDelivery() const { return !delivery_.empty(); }
    std::int64_t deliveryTime() const { return deliverAt_; }
    std::vector<EngineOutput>& delivery() { return delivery_; }
    void deliveryDone() { delivery_.clear(); }

    // A sample at the upper input on clock t.
    void input(const EngineSample& x, std::int64_t t, const EngineConfig& cfg,
               const EngineProgram& program, ChannelMemory& mem);

  private:
    struct UpperEntry {
        unsigned instruction;
        unsigned position;
        std::uint64_t count;
    };
    struct Handled {
        unsigned position;
        std::uint64_t count;
    };

    void run(std::int64_t t, const EngineConfig& cfg, const EngineProgram& program,
             ChannelMemory& mem);
    unsigned writeRing(const Instruction& ins, unsigned j, const EngineSample& x,
                       ChannelMemory& mem);
    void compute(const Instruction& ins, const Handled& h, const EngineConfig& cfg,
                 ChannelMemory& mem, std::vector<EngineSample>& out);

    std::array<std::uint64_t, 32> stageCount_{};
    std::uint32_t triggerCount_ = 0;
    std::int64_t busyUntil_ = 0;
    std::int64_t deliverAt_ = -1;
    std::vector<EngineOutput> delivery_;
    std::vector<UpperEntry> upperPending_;
    std::array<std::deque<EngineSample>, 32> carried_;
    std::array<std::vector<EngineSample>, 32> thisRun_;
    std::vector<EngineSample> stageOut_;
    std::uint64_t timingStep_ = 0;
    std::uint64_t timingAccumulator_ = 0;
};

}  // namespace qrx::sim
