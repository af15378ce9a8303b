#include "sim/chip/filter_engine.h"

#include "sim/chip/nco.h"

namespace qrx::sim {

namespace {

constexpr unsigned kEngineBufferWords = 384;
// Samples waiting for a stage that never runs must not grow without bound.
constexpr std::size_t kCarriedLimit = 4096;
constexpr std::size_t kUpperLimit = 1u << 16;

// (dataAddress + r) mod the data memory; both are below 1024, so at most
// two wraps.
unsigned ringWord(const Instruction& ins, unsigned r) {
    unsigned w = ins.dataAddress + r;
    if (w >= kDataWords) w -= kDataWords;
    if (w >= kDataWords) w -= kDataWords;
    return w;
}

// d divides x (d >= 1); by a mask when d is a power of two, as the
// decimations of the ROM halfbands are (a 64-bit division per sample else).
bool divides(unsigned d, std::int64_t x) {
    if ((d & (d - 1)) == 0) return (x & (d - 1)) == 0;
    return x % d == 0;
}

std::int32_t finish(std::int64_t acc) {
    return static_cast<std::int32_t>(saturate(roundShift(acc, 23), 24));
}

}  // namespace

FilterEngine::FilterEngine() {
    delivery_.reserve(kListRoom);
    upperPending_.reserve(kListRoom);
    stageOut_.reserve(kListRoom);
    for (auto& list : thisRun_) list.reserve(kListRoom);
}

void FilterEngine::reset(ChannelMemory& mem) {
    stageCount_ = {};
    triggerCount_ = 0;
    busyUntil_ = 0;
    deliverAt_ = -1;
    delivery_.clear();
    upperPending_.clear();
    for (auto& q : carried_) q.clear();
    for (auto& q : thisRun_) q.clear();
    for (auto& bank : mem.data)
        for (unsigned w = 0; w < kEngineBufferWords; ++w) bank[w] = 0;
    for (unsigned i = 0; i < 32; ++i)
        mem.pointer[i] = (mem.pointer[i] & ~0x1FFFu) | (mem.instruction[4 * i + 1] & 0x1FFFu);
}

unsigned FilterEngine::writeRing(const Instruction& ins, unsigned j, const EngineSample& x,
                                 ChannelMemory& mem) {
    unsigned ptr = mem.pointer[j] & 0x3FFu;
    // Positions are taken mod size, whatever the alignment of dataAddress
    // (sizes are powers of two).
    const unsigned mask = ins.size - 1;
    unsigned r = (ptr - ins.dataAddress) & mask;
    unsigned w = ringWord(ins, r);
    mem.data[0][w] = x.i;
    mem.data[1][w] = x.q;
    unsigned nextPtr = (ins.dataAddress + ((r + 1) & mask)) & 1023u;
    mem.pointer[j] = (mem.pointer[j] & ~0x3FFu) | nextPtr;
    ++stageCount_[j];
    return r;
}

void FilterEngine::input(const EngineSample& x, std::int64_t t, const EngineConfig& cfg,
                         const EngineProgram& program, ChannelMemory& mem) {
    if (cfg.held) return;
    for (unsigned s = 0; s < program.upperStageCount; ++s) {
        unsigned j = program.upperStages[s];
        const Instruction& ins = program.instructions[j];
        unsigned r = writeRing(ins, j, x, mem);
        if (upperPending_.size() < kUpperLimit) upperPending_.push_back({j, r, stageCount_[j]});
    }
    if (++triggerCount_ < cfg.period) return;
    triggerCount_ = 0;
    if (t < busyUntil_) {
        upperPending_.clear();  // dropped: no stage computes for this run
        return;
    }
    run(t, cfg, program, mem);
    upperPending_.clear();
}

void FilterEngine::compute(const Instruction& ins, const Handled& h, const EngineConfig& cfg,
                           ChannelMemory& mem, std::vector<EngineSample>& out) {
    // The sample `back` positions before h.position in the ring (sizes are
    // powers of two).
    const unsigned mask = ins.size - 1;
    auto at = [&](unsigned back, unsigned bank) {
        unsigned r = (h.position - back) & mask;
        return static_cast<std::int64_t>(mem.data[bank][ringWord(ins, r)]);
    };
    switch (ins.kind) {
        case StageKind::Resampler: {
            std::uint64_t step = timingStep_ + cfg.timingOffset;
            std::uint64_t next = timingAccumulator_ + step;
            if (next < timingAccumulator_ && step != 0) {
                using u128 = unsigned __int128;
                u128 remaining = (static_cast<u128>(1) << 64) - timingAccumulator_;
                u128 p = remaining * 32u / step;
                unsigned phase = p > 31 ? 31u : static_cast<unsigned>(p);
                std::int64_t ai = 0, aq = 0;
                for (int k = 0; k < ins.taps; ++k) {
                    std::int64_t c = ins.prototype[phase + 32u * static_cast<unsigned>(k)];
                    ai += c * at(static_cast<unsigned>(k), 0);
                    aq += c * at(static_cast<unsigned>(k), 1);
                }
                out.push_back({finish(ai), finish(aq)});
            }
            timingAccumulator_ = next;
            return;
        }
        case StageKind::InterpolatingHalfband: {
            std::int64_t ai = 0, aq = 0;
            for (const Tap& tap : ins.nonZero) {
                ai += tap.re * at(tap.index, 0);
                aq += tap.re * at(tap.index, 1);
            }
            out.push_back({finish(ai), finish(aq)});
            out.push_back({static_cast<std::int32_t>(at(ins.copyDelay, 0)),
                           static_cast<std::int32_t>(at(ins.copyDelay, 1))});
            return;
        }
        default:
            break;
    }
    int s = (ins.upperInput && ins.fir1Active && cfg.startOffsetEnabled) ? cfg.startOffset : 0;
    if (!divides(ins.decimation, static_cast<std::int64_t>(h.count) - s)) return;
    std::int64_t ai = 0, aq = 0;
    if (ins.kind == StageKind::Complex) {
        for (const Tap& tap : ins.nonZero) {
            std::int64_t xi = at(tap.index, 0), xq = at(tap.index, 1);
            ai += tap.re * xi - tap.im * xq;
            aq += tap.re * xq + tap.im * xi;
        }
    } else {
        for (const Tap& tap : ins.nonZero) {
            ai += tap.re * at(tap.index, 0);
            aq += tap.re * at(tap.index, 1);
        }
    }
    out.push_back({finish(ai), finish(aq)});
}

void FilterEngine::run(std::int64_t t, const EngineConfig& cfg, const EngineProgram& program,
                       ChannelMemory& mem) {
    std::int64_t cost = 0;
    // thisRun_ is empty here: a run only fills the lists of stages after the
    // one it computes, and empties each list when it reaches its stage.
    for (unsigned j = 0; j <= program.last; ++j) {
        const Instruction& ins = program.instructions[j];
        cost += ins.cost;
        if (ins.type != InstructionType::Stage) continue;
        // Samples one by one: upper-input ones (already in the ring), then
        // those of this run, then those carried from earlier runs.
        stageOut_.clear();
        if (ins.upperInput)
            for (const UpperEntry& e : upperPending_)
                if (e.instruction == j) compute(ins, {e.position, e.count}, cfg, mem, stageOut_);
        for (const EngineSample& x : thisRun_[j]) {
            unsigned r = writeRing(ins, j, x, mem);
            compute(ins, {r, stageCount_[j]}, cfg, mem, stageOut_);
        }
        thisRun_[j].clear();
        while (!carried_[j].empty()) {
            unsigned r = writeRing(ins, j, carried_[j].front(), mem);
            carried_[j].pop_front();
            compute(ins, {r, stageCount_[j]}, cfg, mem, stageOut_);
        }
        for (const EngineSample& y : stageOut_) {
            if (ins.dest == 0) {
                unsigned n = ins.next;
                if (program.instructions[n].type != InstructionType::Stage) continue;
                if (n > j) {
                    if (n <= program.last) thisRun_[n].push_back(y);
                } else if (carried_[n].size() < kCarriedLimit) {
                    carried_[n].push_back(y);
                }
            } else {
                delivery_.push_back({y, ins.dest, ins.serial});
            }
        }
    }
    if (cost < 1) cost = 1;
    busyUntil_ = t + cost;
    deliverAt_ = t + cost;
}

}  // namespace qrx::sim
