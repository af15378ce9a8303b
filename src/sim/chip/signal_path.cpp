/*
 * Runs the chip's signal path over a range of board clocks, one chunk of up to kChunkClocks at a
 * time. run() first turns the chip registers into a read-only Configs. For each chunk it then runs
 * three rounds of jobs: noise, port pieces and channels. The port pieces fill the Chunk's per-port
 * words, exponents and ENI; each channel's front end and the level detector then read them. Engine
 * deliveries, engine inputs chosen by the routing register and FIFO ticks are processed clock by
 * clock in processEventsOf. All persistent state lives in SignalPathState, which resetRelease
 * replaces as a whole. Jobs of one round write disjoint parts of the Chunk and of that state.
 */
#include "sim/chip/signal_path.h"

#include <bit>
#include <limits>

#include "sim/chip/chip_model.h"
#include "sim/chip/parallel_jobs.h"
#include "sim/chip/signal_path_state.h"
#include "sim/signal/input_generator.h"

namespace qrx::sim {

namespace {

// Upper bound on FIFO entries: the capacity is min(program.fifoSize, 64), and the per-entry serial
// flags are kept in a ring of this size.
constexpr unsigned kFifoEntries = 64;
// A port job that draws the next chunk's noise words; the parts its normals
// are computed in, small so that they fill the end of the channels' round
// (the channels' jobs are few and long, and one core waited for the other).
constexpr unsigned kDrawPiece = SignalPath::kChunkClocks;  // any value no piece number takes
// Each drawn-ahead port's noise normals are split into this many jobs of the channel round; job
// index 5 + x maps to noiseParts[x].
constexpr unsigned kNoiseParts = 8;
// A blockable port's block is cut into this many clock ranges, one job each; the value itself
// marks a whole-port or noise job (see PortJob::Piece).
constexpr unsigned kTermPieces = 4;
}  // namespace

// Scratch for one chunk, reused across chunks: port jobs write word, exponent and eni; channel
// jobs read them and write fe and feCount.
struct SignalPath::Chunk {
    std::array<std::array<std::uint16_t, kChunkClocks>, 4> word;
    std::array<std::array<std::uint8_t, kChunkClocks>, 4> exponent;
    std::array<std::array<std::uint8_t, kChunkClocks>, 4> eni;
    std::array<std::uint16_t, kChunkClocks> upWord;
    // The uP source has exponent 0 on every clock and ENI only on clock 0 (the pulse), which run()
    // sets and clears per chunk.
    std::array<std::uint8_t, kChunkClocks> upExponent{};
    std::array<std::uint8_t, kChunkClocks> upEni{};
    std::array<std::uint8_t, kChunkClocks> pn;
    // Front end outputs of channel c, each tagged with its clock index within the chunk; only the
    // first feCount[c] are valid.
    std::array<std::array<FrontEnd::Output, kChunkClocks>, 4> fe;
    std::array<unsigned, 4> feCount{};
    // Exponent 0 and ENI 1, as every block leaves them, stand in the first
    // blockPins[p] clocks of port p: the next blocks need not write them.
    std::array<unsigned, 4> blockPins{};
};

namespace {

// Serial clock code 1..5 gives 1, 2, 4, 8 or 16 board clocks per bit period (code 3 gives 4); 0, 6
// and 7 give 0, no serial clock.
unsigned clocksPerPeriod(std::uint32_t serialClock) {
    unsigned code = serialClock & 7u;
    return code >= 1 && code <= 5 ? 1u << (code - 1) : 0u;
}

// Bits 14-12 of reg 10 pick the width of the timing offset: codes 0-3 give none, 4-7 give 8, 16,
// 24 or 32 bits.
unsigned timingOffsetWidth(std::uint32_t reg10) {
    static const unsigned kWidth[] = {0, 0, 0, 0, 8, 16, 24, 32};
    return kWidth[(reg10 >> 12) & 7u];
}

}  // namespace

// Shared context of noiseJob and portJob; job index i works on pieces[i].
struct SignalPath::PortJob {
    SignalPath* self;
    Chunk* chunk;
    std::int64_t start;
    unsigned count;
    double clkHz;
    // A port and a piece of its block (terms, sums and words of that range,
    // on one core); piece kTermPieces stands for the whole port when it is
    // not blockable, and for its noise in noise rounds.
    struct Piece {
        unsigned port, piece;
    };
    // At most four term pieces plus one extra (draw-ahead piece, or whole-port piece) per port,
    // which is 4 * 5 entries.
    std::array<Piece, 4 * (kTermPieces + 1)> pieces;
    unsigned pieceCount;
    unsigned nextCount;      // clocks of the next chunk, for kDrawPiece
    // Bit p is set when port p's blocks must also write the exponent and ENI arrays.
    unsigned writePins = 0;  // ports whose blocks write exponent and ENI
};

// Context of channelJob: indices 0-3 are the channels' front ends, 4 is the level detector and 5
// onwards are noise parts.
struct SignalPath::ChannelJob {
    SignalPath* self;
    Chunk* chunk;
    const Configs* cfg;
    unsigned count;
    // Jobs after the channels and the detector: parts of the next chunk's
    // noise (port, part).
    struct NoisePart {
        unsigned port, part;
    };
    // Four ports times kNoiseParts parts.
    std::array<NoisePart, 4 * kNoiseParts> noiseParts;
    unsigned noiseCount;
    // Channels that take no input from another channel run their events in
    // their own job, right after their front end.
    bool independent;
    std::int64_t start;
    bool upPulse;
    std::uint16_t upWord;
    const std::array<const EngineProgram*, 4>* programs;
};

// Per-run settings read once from the registers in run(), then only read by every job and by
// processEvents.
struct SignalPath::Configs {
    std::array<FrontEndConfig, 4> fe;
    std::array<EngineConfig, 4> engine;
    std::array<AgcConfig, 4> agc;
    std::array<FormatterConfig, 4> fmt;
    std::array<std::uint32_t, 4> fifoPeriod{};
    std::uint32_t routing = 0;
    bool pnRuns = false;
    DetectorConfig detector;
    // Bit p set when a front end or the detector reads port p; unread ports get no port jobs and
    // their Chunk arrays go stale.
    unsigned readMask = 0;
    // Clocks per bit period (0: no serial clock), passed to the formatter.
    unsigned q = 0;
    // Channels whose NCO MSB a pin shows while the pins are traced.
    std::array<bool, 4> traceNcoMsb{};
};

SignalPath::SignalPath(Chip& chip, InputGenerator& inputs)
    : chip_(chip),
      inputs_(inputs),
      state_(std::make_unique<SignalPathState>()),
      chunk_(std::make_unique<Chunk>()),
      jobs_(std::make_unique<ParallelJobs>()) {
    // Written by the channels' jobs on different cores.
    for (auto& list : eoScratch_) list.reserve(FilterEngine::kListRoom);
}

SignalPath::~SignalPath() = default;

SerialPins& SignalPath::pins() {
    return state_->pins;
}

void SignalPath::powerUp(std::int64_t boardTime) {
    resetRelease(boardTime);
}

// The fresh state keeps only the serial clock period. Each FIFO's first tick is one clock after
// the release.
void SignalPath::resetRelease(std::int64_t boardTime) {
    auto fresh = std::make_unique<SignalPathState>();
    fresh->pins.clocksPerPeriod = state_->pins.clocksPerPeriod;
    state_ = std::move(fresh);
    for (auto& r : state_->ch) r.fifo.nextTick = boardTime + 1;
}

void SignalPath::memoryChanged(unsigned c) {
    state_->ch[c].programDirty = true;
}

// Decoded lazily: memoryChanged only marks the channel dirty, and the next call decodes it from
// chip memory.
const EngineProgram& SignalPath::program(unsigned c) {
    ChannelRuntime& r = state_->ch[c];
    if (r.programDirty) {
        r.program = EngineProgram::decode(chip_, c);
        r.programDirty = false;
    }
    return r.program;
}

void SignalPath::resetEngine(unsigned c) {
    state_->ch[c].engine.reset(chip_.channel(c));
}

// The next FIFO tick is one FIFO period away: for reg 10 low bits 0x00F, 16 clocks after
// boardTime. It also drops the channel's scheduled pin frames.
void SignalPath::resetOutput(unsigned c, std::int64_t boardTime) {
    ChannelRuntime& r = state_->ch[c];
    r.fifo.empty();
    r.fifo.nextTick = boardTime + (chip_.channel(c).reg[10] & 0xFFFu) + 1;
    r.formatter.idleSerializer();
    state_->pins.clear(c);
}

void SignalPath::resetAgc(unsigned c) {
    const auto& reg = chip_.channel(c).reg;
    state_->ch[c].agc.reset(AgcConfig::fromRegisters(reg[16], reg[17], reg[18], reg[19]));
}

// Resets every stage of channel c: front end (NCO word, phase and CICs), engine and timing step,
// FIFO and serializer, AGC and formatter.
void SignalPath::softReset(unsigned c, std::int64_t boardTime) {
    ChannelRuntime& r = state_->ch[c];
    loadNcoWord(c);
    r.frontEnd.ncoPhase = 0;
    loadTimingStep(c);
    r.frontEnd.cic.clear();
    r.frontEnd.cicQ.clear();
    r.frontEnd.resetPairs();
    resetEngine(c);
    resetOutput(c, boardTime);
    resetAgc(c);
    r.formatter.reset();
}

void SignalPath::loadNcoWord(unsigned c) {
    state_->ch[c].frontEnd.ncoActive = chip_.channel(c).reg[5];
}

void SignalPath::loadTimingStep(unsigned c) {
    const auto& reg = chip_.channel(c).reg;
    state_->ch[c].engine.loadTimingStep((std::uint64_t{reg[7]} << 32) | reg[8]);
}

void SignalPath::snapshotAgcGain(unsigned c) {
    const auto& reg = chip_.channel(c).reg;
    ChannelRuntime& r = state_->ch[c];
    r.agcSnapshot =
        r.agc.currentCode(AgcConfig::fromRegisters(reg[16], reg[17], reg[18], reg[19])).readBack();
}

std::uint32_t SignalPath::activeNcoWord(unsigned c) const {
    return state_->ch[c].frontEnd.ncoActive;
}
std::uint32_t SignalPath::agcSnapshot(unsigned c) const {
    return state_->ch[c].agcSnapshot;
}
void SignalPath::restartDetector() {
    state_->detector.restart();
}
std::uint32_t SignalPath::detectorResult() const {
    return state_->detector.result();
}
void SignalPath::upInputWritten() {
    state_->upPulsePending = true;
}

const SerialPins& SignalPath::serialPins() const {
    return state_->pins;
}
bool SignalPath::detectorInterrupt() const {
    return state_->detector.intrpt();
}
std::uint32_t SignalPath::ncoAccumulator(unsigned c) const {
    return state_->ch[c].frontEnd.ncoPhase;
}

void SignalPath::softwareSync(std::int64_t boardTime, bool syncIn) {
    ++syncOutPulses_;
    lastSyncOut_ = boardTime;
    if (syncIn) syncInPin(boardTime);
}

// Channel c's byte of the sync control word sits at bits 31-24 for c = 0 down to 7-0 for c = 3.
// Bit 0x40 arms the channel; the other bits pick what this pin pulse reloads or clears. The NCO
// word loads only when reg 4 bit 3 also allows it, and the phase clears on reg 4 bit 4 alone.
void SignalPath::syncInPin(std::int64_t boardTime) {
    std::uint32_t control = chip_.chipWide(kSyncControl);
    for (unsigned c = 0; c < 4; ++c) {
        unsigned bits = (control >> (8 * (3 - c))) & 0xFFu;
        if (!(bits & 0x40u)) continue;
        ChannelRuntime& r = state_->ch[c];
        std::uint32_t reg4 = chip_.channel(c).reg[4];
        if ((bits & 0x20u) && (reg4 & 0x08u)) loadNcoWord(c);
        if (reg4 & 0x10u) r.frontEnd.ncoPhase = 0;
        if (bits & 0x02u) {
            r.frontEnd.cic.clear();
            r.frontEnd.cicQ.clear();
        }
        if (bits & 0x10u) resetEngine(c);
        if (bits & 0x04u) loadTimingStep(c);
        if (bits & 0x08u) resetAgc(c);
        if (bits & 0x01u) resetOutput(c, boardTime);
    }
}

// Eight monitor items per channel: channel c fills items 8c .. 8c + 7.
void SignalPath::monitorItems(std::array<std::uint16_t, 32>& items) const {
    for (unsigned c = 0; c < 4; ++c) {
        auto m = state_->ch[c].formatter.monitor();
        for (unsigned j = 0; j < 8; ++j) items[8 * c + j] = m[j];
    }
}

void SignalPath::toFormatter(unsigned c, const FormatterInput& in, std::int64_t t, unsigned q,
                             const FormatterConfig& cfg) {
    state_->ch[c].formatter.sample(cfg, in, t, q, state_->pins.frames[c]);
}

void SignalPath::run(std::int64_t from, std::int64_t to, double clkHz, bool framesWatched) {
    SignalPathState& st = *state_;
    const SignalSettings& settings = inputs_.settings();
    bool qrv = chip_.isQrv();
    Configs cfg;
    cfg.routing = chip_.chipWide(kRouting);
    // The PN generator runs only when pin test bits 3-1 are all set.
    cfg.pnRuns = (chip_.chipWide(kPinTest) & 0xEu) == 0xEu;
    cfg.q = clocksPerPeriod(chip_.chipWide(kSerialClock));
    cfg.detector = DetectorConfig::fromRegisters(chip_.chipWide(kDetectorInput),
                                                 chip_.chipWide(kDetectorControl), qrv);
    // Sources 0-3 are ports; 4 is the uP register, which needs no port job.
    if (cfg.detector.source < 4) cfg.readMask |= 1u << cfg.detector.source;
    std::array<const EngineProgram*, 4> programs{};
    for (unsigned c = 0; c < 4; ++c) {
        const auto& reg = chip_.channel(c).reg;
        cfg.fe[c] = FrontEndConfig::fromChip(chip_, c, settings.carrierOffset[c]);
        if (cfg.fe[c].source < 4) cfg.readMask |= 1u << cfg.fe[c].source;
        EngineConfig& e = cfg.engine[c];
        e.held = (reg[10] >> 31) & 1u;
        // A period field of 0 means 1024.
        e.period = (reg[12] & 0x3FFu) == 0 ? 1024u : (reg[12] & 0x3FFu);
        e.startOffsetEnabled = (reg[11] >> 9) & 1u;
        // A 9-bit two's complement value: 0x1FF becomes 511 - 512 = -1.
        e.startOffset = static_cast<int>(reg[11] & 0x1FFu);
        if (e.startOffset >= 256) e.startOffset -= 512;
        unsigned w = timingOffsetWidth(reg[10]);
        // With reg 0 bit 1 set, the settings' offset is cut to w bits and moved to the top of the
        // 64-bit word: w = 8 and 0x1234 give 0x34 << 56.
        if (((reg[0] >> 1) & 1u) && w > 0) {
            std::uint64_t o = static_cast<std::uint64_t>(settings.timingOffset[c]);
            if (w < 64) o &= (std::uint64_t{1} << w) - 1;
            e.timingOffset = o << (64 - w);
        }
        cfg.agc[c] = AgcConfig::fromRegisters(reg[16], reg[17], reg[18], reg[19]);
        cfg.fmt[c] = FormatterConfig::fromRegisters(reg.data());
        // 1 .. 4096 clocks between FIFO ticks.
        cfg.fifoPeriod[c] = (reg[10] & 0xFFFu) + 1;
        programs[c] = &program(c);
        std::uint32_t r20 = reg[20];
        // Reg 20: SD1 routing mask in bits 19-16, SD2 mask in bits 15-12, sync polarity in bit 28.
        st.pins.sd1Mask[c] = (r20 >> 16) & 0xFu;
        st.pins.sd2Mask[c] = (r20 >> 12) & 0xFu;
        st.pins.syncActiveLow[c] = (r20 >> 28) & 1u;
    }
    std::uint32_t pinTest = chip_.chipWide(kPinTest);
    for (unsigned c = 0; c < 4; ++c)
        cfg.traceNcoMsb[c] = trace_.enabled && qrv && ((pinTest >> (4 + c)) & 1u);
    st.pins.clocksPerPeriod = cfg.q;
    // When no one watches the frames and a serial clock runs, frames ending at or before the run's
    // last whole period need not be built. For to = 1000 and q = 4 that is period 249.
    for (auto& frames : st.pins.frames)
        frames.unwatchedThrough =
            framesWatched || cfg.q == 0 ? std::numeric_limits<std::int64_t>::min() : to / cfg.q - 1;
    st.pins.overrideEnabled = (pinTest >> 16) & 1u;
    // The SD2 override only applies to non-QRV chips with pin test bit 0 set.
    st.pins.overrideSd2 = !qrv && (pinTest & 1u);
    st.pins.overrideWord = pinTest;

    std::uint16_t upWord = static_cast<std::uint16_t>(chip_.chipWide(kUpInput));
    Chunk& b = *chunk_;
    // The uP register stays fixed through the run, so one fill serves every chunk.
    b.upWord.fill(upWord);

    // The last chunk may be shorter than kChunkClocks.
    for (std::int64_t start = from; start < to; start += kChunkClocks) {
        unsigned count = static_cast<unsigned>(std::min<std::int64_t>(kChunkClocks, to - start));
        // The ENI pulse of a 0xF807 write is on the first clock after it.
        bool upPulse = st.upPulsePending;
        st.upPulsePending = false;
        // Cleared again after the channel round, so only this chunk's first clock carries the
        // pulse.
        b.upEni[0] = upPulse;
        // Ports, then channels: each independent of the others of its kind.
        // A port's noise is one sequence: its words are drawn a chunk ahead
        // beside the ports' pieces and its normals computed in parts beside
        // the channels; a run's first chunk draws it in a round of its own.
        std::int64_t next = start + count;
        // Zero on the last chunk, so no noise is drawn ahead past `to`.
        unsigned nextCount =
            next < to ? static_cast<unsigned>(std::min<std::int64_t>(kChunkClocks, to - next)) : 0;
        PortJob portJob{this, &b, start, count, clkHz, {}, 0, nextCount};
        // Runs the noise of ports whose words for this chunk were not drawn ahead.
        PortJob noiseJob{this, &b, start, count, clkHz, {}, 0, 0};
        std::array<unsigned, 4> drawnAhead{};
        unsigned drawnCount = 0;
        for (unsigned p = 0; p < 4; ++p) {
            if (!(cfg.readMask & (1u << p))) continue;
            // The port is generated whole in one job. blockPins is reset because those clocks may
            // no longer hold exponent 0 and ENI 1.
            if (!inputs_.blockable(p, start)) {
                portJob.pieces[portJob.pieceCount++] = {p, kTermPieces};
                b.blockPins[p] = 0;
                continue;
            }
            // Only a chunk longer than any before it has clocks whose exponent and ENI are not yet
            // set.
            if (b.blockPins[p] < count) {
                portJob.writePins |= 1u << p;
                b.blockPins[p] = count;
            }
            inputs_.beginBlock(p, start, count, clkHz);
            if (!inputs_.blockHasNoise(p)) continue;
            // noiseDrawnFor_ records the chunk start whose words a previous chunk already drew;
            // otherwise this chunk draws them in the noise round.
            if (noiseDrawnFor_[p] != start)
                noiseJob.pieces[noiseJob.pieceCount++] = {p, kTermPieces};
            // The next chunk's words are drawn in this round beside the pieces, and next is marked
            // as drawn.
            if (nextCount > 0 && inputs_.blockable(p, next)) {
                portJob.pieces[portJob.pieceCount++] = {p, kDrawPiece};
                drawnAhead[drawnCount++] = p;
                noiseDrawnFor_[p] = next;
            }
        }
        // Term pieces go last in the job list.
        for (unsigned p = 0; p < 4; ++p) {
            if (!(cfg.readMask & (1u << p)) || !inputs_.blockable(p, start)) continue;
            for (unsigned piece = 0; piece < kTermPieces; ++piece)
                portJob.pieces[portJob.pieceCount++] = {p, piece};
        }
        // A few clocks (a host access's worth) are done sooner here than
        // handed over: the hand-over costs more than the half it saves.
        const bool share = count >= kMinSharedClocks;
        // Each run returns only when all its jobs are done, so the noise round ends before any
        // port piece starts, and port pieces end before the channel round.
        jobs_->run(&SignalPath::noiseJob, &noiseJob, noiseJob.pieceCount, share);
        jobs_->run(&SignalPath::portJob, &portJob, portJob.pieceCount, share);
        for (unsigned k = 0; k < count; ++k) {
            // A 23-bit shift register with feedback from bits 22 and 17. It is computed serially
            // here because each bit depends on the previous state; when not running, the last bit
            // is held.
            if (cfg.pnRuns) {
                std::uint32_t fb = ((st.pn >> 22) ^ (st.pn >> 17)) & 1u;
                st.pn = ((st.pn << 1) | fb) & 0x7FFFFFu;
                st.pnBit = fb;
            }
            b.pn[k] = st.pnBit;
        }
        // Routing bits 10-8 clear: no channel takes another's output, so each channel runs its
        // events in its own job.
        bool independent = ((cfg.routing >> 8) & 7u) == 0;
        ChannelJob channelJob{this,        &b,    &cfg,    count,  {},       0,
                              independent, start, upPulse, upWord, &programs};
        // Starts the next chunk's block for the ports drawn ahead and queues their normals as
        // parts of the channel round.
        for (unsigned x = 0; x < drawnCount; ++x) {
            unsigned p = drawnAhead[x];
            inputs_.beginBlock(p, next, nextCount, clkHz);
            inputs_.startNoise(p);
            for (unsigned part = 0; part < kNoiseParts; ++part)
                channelJob.noiseParts[channelJob.noiseCount++] = {p, part};
        }
        // Four front ends, the detector and the noise parts.
        jobs_->run(&SignalPath::channelJob, &channelJob, 5 + channelJob.noiseCount, share);
        b.upEni[0] = 0;
        // Chained channels run together after the round, so a feeding channel's outputs exist
        // before the fed one reads them on the same clock.
        if (!independent) processEvents(0xFu, start, count, upPulse, upWord, cfg, programs);
    }
    // Writes out what the formatters still hold, up to the run's end.
    for (unsigned c = 0; c < 4; ++c)
        st.ch[c].formatter.flush(cfg.fmt[c], to, cfg.q, st.pins.frames[c]);
}

namespace {

// Near-equal split of [0, count): count 10 in 4 pieces gives [0,2), [2,5), [5,7), [7,10). The
// 64-bit product keeps count * piece from overflowing.
void pieceRange(unsigned count, unsigned piece, unsigned pieces, unsigned& k0, unsigned& k1) {
    k0 = static_cast<unsigned>(std::uint64_t{count} * piece / pieces);
    k1 = static_cast<unsigned>(std::uint64_t{count} * (piece + 1) / pieces);
}

}  // namespace

void SignalPath::noiseJob(void* context, unsigned index) {
    auto& j = *static_cast<PortJob*>(context);
    j.self->inputs_.blockNoise(j.pieces[index].port);
}

void SignalPath::portJob(void* context, unsigned index) {
    auto& j = *static_cast<PortJob*>(context);
    auto [p, piece] = j.pieces[index];
    // Draws the next chunk's noise words.
    if (piece == kDrawPiece) {
        j.self->inputs_.drawNoiseWords(p, j.nextCount);
        return;
    }
    // A port that is not blockable is generated whole, pins included.
    if (piece == kTermPieces) {
        j.self->inputs_.generate(p, j.start, j.count, j.clkHz, j.chunk->word[p].data(),
                                 j.chunk->exponent[p].data(), j.chunk->eni[p].data());
        return;
    }
    unsigned k0, k1;
    pieceRange(j.count, piece, kTermPieces, k0, k1);
    j.self->inputs_.blockTerms(p, k0, k1);
    // Exponent and ENI are written only for ports flagged in writePins; otherwise the earlier
    // values stand.
    const bool pins = (j.writePins >> p) & 1u;
    j.self->inputs_.finishBlock(p, k0, k1, j.chunk->word[p].data(),
                                pins ? j.chunk->exponent[p].data() : nullptr,
                                pins ? j.chunk->eni[p].data() : nullptr);
}

void SignalPath::channelJob(void* context, unsigned index) {
    auto& j = *static_cast<ChannelJob*>(context);
    Chunk& b = *j.chunk;
    SignalPathState& st = *j.self->state_;
    // Indices 5 and up are noise parts of ports drawn ahead.
    if (index >= 5) {
        const auto& n = j.noiseParts[index - 5];
        j.self->inputs_.noisePairs(n.port, n.part, kNoiseParts);
        return;
    }
    if (index < 4) {
        const FrontEndConfig& f = j.cfg->fe[index];
        bool up = f.source >= 4;
        b.feCount[index] = st.ch[index].frontEnd.runChunk(
            f, j.count, up ? b.upWord.data() : b.word[f.source].data(),
            up ? b.upExponent.data() : b.exponent[f.source].data(),
            up ? b.upEni.data() : b.eni[f.source].data(), b.pn.data(), b.fe[index].data(),
            j.cfg->traceNcoMsb[index] ? &j.self->trace_.ncoMsbChanges[index] : nullptr, j.start);
        // An independent channel's events need only its own front end output, which is complete by
        // now.
        if (j.independent)
            j.self->processEvents(1u << index, j.start, j.count, j.upPulse, j.upWord, *j.cfg,
                                  *j.programs);
        return;
    }
    // For the uP source, clocks 1 .. count-1 all see the same word, exponent 0 and ENI 0, so the
    // detector may stop once it settles.
    unsigned p = j.cfg->detector.source;
    bool up = p >= 4;
    const std::uint16_t* w = up ? b.upWord.data() : b.word[p].data();
    const std::uint8_t* x = up ? b.upExponent.data() : b.exponent[p].data();
    const std::uint8_t* e = up ? b.upEni.data() : b.eni[p].data();
    PinTrace& trace = j.self->trace_;
    st.detector.run(j.cfg->detector, w, x, e, j.count, up, trace.enabled ? &trace.intrpt : nullptr,
                    j.start);
}

// The events of the channels in `channels` (a channel feeding another must
// be in the same call) over one chunk, clock by clock in time order.
void SignalPath::processEvents(unsigned channels, std::int64_t start, unsigned count, bool upPulse,
                               std::uint16_t upWord, const Configs& cfg,
                               const std::array<const EngineProgram*, 4>& programs) {
    // One channel (each independent channel in its own job) is the hot
    // case: its loops over the channels take a single turn.
    if (std::has_single_bit(channels))
        processEventsOf<true>(channels, start, count, upPulse, upWord, cfg, programs);
    else
        processEventsOf<false>(channels, start, count, upPulse, upWord, cfg, programs);
}

template <bool OneChannel>
void SignalPath::processEventsOf(unsigned channels, std::int64_t start, unsigned count,
                                 bool upPulse, std::uint16_t upWord, const Configs& cfg,
                                 const std::array<const EngineProgram*, 4>& programs) {
    // With one channel, the loops run over just that channel and skip the mask test.
    const unsigned first = OneChannel ? static_cast<unsigned>(std::countr_zero(channels)) : 0;
    const unsigned last = OneChannel ? first + 1 : 4;
    auto in = [channels](unsigned c) { return OneChannel || ((channels >> c) & 1u) != 0; };
    SignalPathState& st = *state_;
    Chunk& b = *chunk_;
    std::uint32_t routing = cfg.routing;
    bool testInput = (routing >> 11) & 1u;
    std::int64_t end = start + count;
    // Per channel, the next unread front end output.
    std::array<unsigned, 4> feNext{};
    std::int64_t n = start;
    // Jumps from event to event rather than visiting every clock.
    while (n < end) {
        // Next clock on which anything but the front ends happens.
        std::int64_t t = end;
        // The uP test pulse enters channel 0 on the chunk's first clock.
        if (upPulse && testInput && (channels & 1u)) t = start;
        for (unsigned c = first; c < last; ++c) {
            if (!in(c)) continue;
            if (feNext[c] < b.feCount[c])
                t = std::min<std::int64_t>(t, start + b.fe[c][feNext[c]].index);
            const ChannelRuntime& r = st.ch[c];
            if (r.engine.pendingDelivery()) t = std::min(t, r.engine.deliveryTime());
            // An empty FIFO's ticks do nothing; its tick grid is caught up when
            // something is pushed or the chunk ends.
            if (!r.fifo.isEmpty()) t = std::min(t, r.fifo.nextTick);
        }
        // An event already due, such as an overdue FIFO tick, happens at the current clock.
        if (t < n) t = n;
        if (t >= end) break;
        n = t;
        std::array<bool, 4> feValid{};
        std::array<EngineSample, 4> fe{};
        for (unsigned c = first; c < last; ++c) {
            if (!in(c)) continue;
            // Front end outputs are consumed in order, one per event clock at most.
            if (feNext[c] < b.feCount[c] && start + b.fe[c][feNext[c]].index == n) {
                fe[c] = {b.fe[c][feNext[c]].i, b.fe[c][feNext[c]].q};
                feValid[c] = true;
                ++feNext[c];
            }
        }
        // The uP pulse applies only on the chunk's first clock.
        bool pulseNow = upPulse && n == start;
        std::array<std::vector<EngineSample>, 4>& eoBuf = eoScratch_;
        // Channels go in ascending order, so eoBuf of a lower channel already holds this clock's
        // outputs when a higher channel reads it.
        for (unsigned k = first; k < last; ++k) {
            if (!in(k)) continue;
            ChannelRuntime& r = st.ch[k];
            ChannelMemory& mem = chip_.channel(k);
            eoBuf[k].clear();
            // (1) outputs of a run completing now
            if (r.engine.deliveryDue(n)) {
                if (!cfg.engine[k].held) {
                    for (const EngineOutput& o : r.engine.delivery()) {
                        if (o.dest == 1) {
                            pushFifo(k, n, cfg.fifoPeriod[k], o, *programs[k]);
                        } else if (o.dest == 2) {
                            eoBuf[k].push_back(o.sample);
                            GainCode code = r.agc.currentCode(cfg.agc[k]);
                            toFormatter(k,
                                        {o.sample.i, o.sample.q, o.sample.i, o.sample.q,
                                         code.readBack(), o.serial},
                                        n, cfg.q, cfg.fmt[k]);
                        }
                    }
                }
                r.engine.deliveryDone();
            }
            // (2) upper input
            auto feed = [&](const EngineSample& x) {
                r.engine.input(x, n, cfg.engine[k], *programs[k], mem);
            };
            auto feedAll = [&](const std::vector<EngineSample>& v) {
                for (const auto& x : v) feed(x);
            };
            // Bus A carries channel 0's engine outputs when routing bit 12 is set, and otherwise
            // channel 0's front end output.
            auto busA = [&]() {
                if ((routing >> 12) & 1u)
                    feedAll(eoBuf[0]);
                else if (feValid[0])
                    feed(fe[0]);
            };
            // Bus B carries channel 1's engine outputs when routing bit 13 is set, and otherwise
            // falls back to bus A.
            auto busB = [&]() {
                if ((routing >> 13) & 1u)
                    feedAll(eoBuf[1]);
                else
                    busA();
            };
            // In test input mode, channel 0 ignores its front end and takes the uP word times 256
            // on the pulse clock.
            if (k == 0) {
                if (testInput) {
                    if (pulseNow)
                        feed({static_cast<std::int32_t>(static_cast<std::int16_t>(upWord)) * 256,
                              0});
                } else if (feValid[0]) {
                    feed(fe[0]);
                }
            } else if ((routing >> (11 - k)) & 1u) {
                if (k == 1) {
                    busA();
                } else if (k == 2) {
                    busB();
                } else {
                    // Bits 15-14: 1 takes channel 2's engine outputs, 2 takes channel 2's front
                    // end, and others take bus B.
                    unsigned sel = (routing >> 14) & 3u;
                    if (sel == 1)
                        feedAll(eoBuf[2]);
                    else if (sel == 2) {
                        if (feValid[2]) feed(fe[2]);
                    } else {
                        busB();
                    }
                }
            } else if (feValid[k]) {
                feed(fe[k]);
            }
            // (3) FIFO tick
            if (!r.fifo.isEmpty() && n >= r.fifo.nextTick) {
                r.fifo.nextTick = n + cfg.fifoPeriod[k];
                popFifo(k, n, *programs[k], cfg.agc[k], cfg.fmt[k], cfg.q);
            }
        }
        ++n;
    }
    // Empty FIFOs' tick grids are brought up to the chunk's end, since their ticks were skipped.
    for (unsigned c = first; c < last; ++c)
        if (in(c) && st.ch[c].fifo.isEmpty()) st.ch[c].fifo.catchUp(end, cfg.fifoPeriod[c]);
}

void SignalPath::pushFifo(unsigned c, std::int64_t n, std::uint32_t period, const EngineOutput& o,
                          const EngineProgram& program) {
    OutputFifo& f = state_->ch[c].fifo;
    unsigned size = program.fifoSize;
    // The entry count is capped at 64 even when the program's FIFO is bigger; the addresses still
    // wrap at fifoSize.
    unsigned capacity = size < kFifoEntries ? size : kFifoEntries;
    // A push into a full FIFO is dropped; pushes - pops counts the entries held.
    if (f.pushes - f.pops >= capacity) return;  // full: dropped
    // An empty FIFO skipped its ticks, so its tick grid is brought up to n before it holds
    // anything.
    if (f.isEmpty()) f.catchUp(n, period);
    // Entries live in the channel's data memory from fifoAddress on, wrapping at fifoSize and then
    // at the memory size.
    unsigned w = (program.fifoAddress + f.pushes % size) % kDataWords;
    ChannelMemory& mem = chip_.channel(c);
    mem.data[0][w] = o.sample.i;
    mem.data[1][w] = o.sample.q;
    f.serial[f.pushes % kFifoEntries] = o.serial;
    ++f.pushes;
}

void SignalPath::popFifo(unsigned c, std::int64_t n, const EngineProgram& program,
                         const AgcConfig& agc, const FormatterConfig& fmt, unsigned q) {
    ChannelRuntime& r = state_->ch[c];
    OutputFifo& f = r.fifo;
    // An empty FIFO has nothing to pop.
    if (f.pops == f.pushes) return;
    unsigned size = program.fifoSize;
    unsigned w = (program.fifoAddress + f.pops % size) % kDataWords;
    const ChannelMemory& mem = chip_.channel(c);
    std::int32_t i = mem.data[0][w], qv = mem.data[1][w];
    bool serial = f.serial[f.pops % kFifoEntries];
    ++f.pops;
    // Popping the last entry empties the FIFO state, so its ticks are skipped until the next push.
    if (f.pops == f.pushes) f.empty();
    std::int32_t i2 = i, q2 = qv;
    GainCode used;
    // AGC gain is applied to i and qv; i2 and q2 keep the values before the gain for the
    // formatter.
    r.agc.apply(agc, i, qv, used);
    toFormatter(c, {i, qv, i2, q2, used.readBack(), serial}, n, q, fmt);
}

}  // namespace qrx::sim
