#include "sim/chip/front_end.h"

#include "sim/chip/chip_model.h"
#include "sim/signal/vector_math.h"

namespace qrx::sim {

namespace {

// Code 0 means no carrier offset. For example, code 3 gives a 16-bit offset field.
unsigned offsetWidth(unsigned code) {
    static const unsigned kWidth[] = {0, 8, 8, 16, 16, 24, 24, 32};
    return kWidth[code & 7];
}

}  // namespace

FrontEndConfig FrontEndConfig::fromChip(const Chip& chip, unsigned c, std::int64_t carrierOffset) {
    const auto& r = chip.channel(c).reg;
    bool qrv = chip.isQrv();
    FrontEndConfig f;
    std::uint32_t r0 = r[0], r4 = r[4];
    unsigned src = (r0 >> 13) & 7u;
    // Source codes 4 to 7 all select the register input.
    f.source = src >= 4 ? 4 : src;
    f.eniBit = !((r0 >> 11) & 1u);
    f.eniBitMode = (r0 >> 12) & 1u;
    f.demuxDelay = (r0 >> 4) & 7u;
    f.interpolated = (r0 >> 3) & 1u;
    f.complexInput = qrv && ((r0 >> 22) & 1u);
    // This is the countdown from a pair's first word to the clock whose word is taken as Q.
    f.pairDelay = ((r0 >> 23) & 1u) ? 1 : 2;
    f.conjugate = (r0 >> 24) & 1u;
    f.decoder = InputDecoder::fromRegister(r0, qrv);
    f.pnEnabled = r0 & 1u;
    // The PN amplitude is scaled by the decoder's extended exponent k.
    f.pnLevel = static_cast<std::int64_t>(r[1] & 0xFFFFu) << f.decoder.k;
    unsigned w = offsetWidth(r4 & 7u);
    if (((r0 >> 2) & 1u) && w > 0) {
        // Only when reg0 bit 2 is set. The low w bits of the offset go to the top of the 32-bit
        // step. For example, w = 8 and offset 0x1FF give 0xFF000000. w = 32 is handled apart
        // because both 1u << 32 and a shift by 0 from 32 - w would need it.
        std::uint32_t low = w == 32 ? static_cast<std::uint32_t>(carrierOffset)
                                    : static_cast<std::uint32_t>(carrierOffset) & ((1u << w) - 1);
        f.ncoStepOffset = w == 32 ? low : low << (32 - w);
    }
    // On QRV, reg 28's low 16 bits become the upper half of a fixed phase added before the lookup.
    f.phaseOffset = qrv ? (r[28] & 0xFFFFu) << 16 : 0;
    unsigned coarse = (r4 >> 6) & 7u;
    if (!qrv && coarse != 0) {
        f.coarseRotation = true;
        // For coarse codes 1 to 7, the cosines are coefficient words 50, 52, … 62 and the sines
        // 51, 53, … 63. The arithmetic shift keeps their upper 24 bits signed; step() and mix()
        // later scale the products back with a rounded >> 23.
        f.rotCos = static_cast<std::int32_t>(chip.coefficientWord(c, 48 + 2 * coarse)) >> 8;
        f.rotSin = static_cast<std::int32_t>(chip.coefficientWord(c, 49 + 2 * coarse)) >> 8;
    }
    // Each set bit among reg4 bits 9 to 13 lowers the order from 5. For example, 0b00011 gives
    // order 3.
    f.cicOrder = 5 - static_cast<unsigned>(__builtin_popcount((r4 >> 9) & 0x1Fu));
    // The stored field is one less than the decimation, so 0 means every sample.
    f.cicDecimation = (r[2] & 0x1FFFFu) + 1;
    f.cicShift = qrv ? (r4 >> 14) & 0x3Fu : (r4 >> 14) & 0x1Fu;
    return f;
}

bool FrontEnd::step(const FrontEndConfig& cfg, std::int64_t ui, std::int64_t uq, bool complex,
                    unsigned cicSteps, std::int32_t& i, std::int32_t& q) {
    // The phasor uses the accumulator before this clock's advance. The sum wraps modulo 2^32.
    Phasor p = ncoPhasor(ncoPhase + cfg.phaseOffset);
    ncoPhase += ncoActive + cfg.ncoStepOffset;
    std::int64_t mi, mq;
    if (complex)
        mixComplex(ui, uq, p, mi, mq);
    else
        mixReal(ui, p, mi, mq);
    if (cfg.coarseRotation) {
        std::int64_t ri = roundShift(mi * cfg.rotCos - mq * cfg.rotSin, 23);
        std::int64_t rq = roundShift(mi * cfg.rotSin + mq * cfg.rotCos, 23);
        mi = ri;
        mq = rq;
    }
    bool out = false;
    // A complex pair passes the same mixed sample to the CIC twice. If both steps form an output,
    // the later one is returned.
    for (unsigned s = 0; s < cicSteps; ++s) {
        std::int32_t yi = 0, yq = 0;
        // I and Q run the same integrator schedule; Q's call mirrors I's count.
        bool formed = cic.step(mi, cfg.cicOrder, cfg.cicDecimation, cfg.cicShift, yi);
        cicQ.step(mq, cfg.cicOrder, cfg.cicDecimation, cfg.cicShift, yq);
        if (formed) {
            i = yi;
            q = yq;
            out = true;
        }
    }
    // outI and outQ change only when an output is formed.
    if (out) {
        outI = i;
        outQ = q;
    }
    return out;
}

bool FrontEnd::clock(const FrontEndConfig& cfg, const ClockInputs& in, std::int32_t& i,
                     std::int32_t& q) {
    // The register bit overrides the pin in bit mode. enD reads the enable from demuxDelay clocks
    // back (0 to 7), which fits the 8-bit history.
    bool en = cfg.eniBitMode ? cfg.eniBit : in.eniPin;
    enableHistory = static_cast<std::uint8_t>((enableHistory << 1) | (en ? 1u : 0u));
    bool enD = (enableHistory >> cfg.demuxDelay) & 1u;
    std::int64_t pn = cfg.pnEnabled ? (in.pnBit ? cfg.pnLevel : -cfg.pnLevel) : 0;

    if (cfg.complexInput) {
        bool out = false;
        // A countdown started by an earlier pair's first word takes this clock's word as Q, with
        // no PN. It is checked before the enable so that a pair opened on this clock completes no
        // sooner than the next clock.
        if (pairWait > 0 && --pairWait == 0) {
            std::int64_t uq = cfg.decoder.decode(in.word, in.exponent) * 8;
            if (cfg.conjugate) uq = -uq;
            out = step(cfg, pairI, uq, true, 2, i, q);
        }
        if (enD) {
            if (!pairOpen) {
                pairI = cfg.decoder.decode(in.word, in.exponent) * 8 + pn;
                pairWait = cfg.pairDelay;
                pairOpen = true;
            } else {
                pairOpen = false;
            }
        }
        return out;
    }
    // Disabled clocks still feed the CIC with PN alone (zero when PN is off) when interpolated;
    // otherwise they leave the NCO and CIC untouched.
    if (enD) return step(cfg, cfg.decoder.decode(in.word, in.exponent) * 8 + pn, 0, false, 1, i, q);
    if (cfg.interpolated) return step(cfg, pn, 0, false, 1, i, q);
    return false;
}

// The real-input path of clock() and step() for one chunk, with the CIC
// order and the coarse rotation fixed and the per-clock branching hoisted.
template <unsigned Order, bool Coarse, bool Narrow>
unsigned FrontEnd::runReal(const FrontEndConfig& cfg, unsigned count, const std::uint16_t* word,
                           const std::uint8_t* exponent, const std::uint8_t* eniPin,
                           const std::uint8_t* pnBits, Output* out) {
    // Looked up once for all calls.
    static const NcoQuarter& quarter = ncoQuarterTable();
    const InputDecoder& dec = cfg.decoder;
    const std::int64_t pnLevel = cfg.pnEnabled ? cfg.pnLevel : 0;
    const bool pnEnabled = cfg.pnEnabled;
    const unsigned delay = cfg.demuxDelay;
    const bool interpolated = cfg.interpolated;
    const bool bitMode = cfg.eniBitMode, bit = cfg.eniBit;
    const std::uint32_t phaseOffset = cfg.phaseOffset;
    const std::uint32_t stepOffset = cfg.ncoStepOffset;
    const std::uint32_t decimation = cfg.cicDecimation;
    const unsigned shift = cfg.cicShift;
    // The enable history and NCO phase are worked on in locals and written back at the end, so the
    // members are stale during the loop.
    std::uint8_t history = enableHistory;
    std::uint32_t phase = ncoPhase;
    const std::uint32_t advance = ncoActive + stepOffset;
    unsigned produced = 0;
    // Order 0 would name NarrowCic<0>, so it is built as NarrowCic<1>. The Order 0 table entries
    // always have Narrow false, so it is never used there.
    [[maybe_unused]] NarrowCic<Order == 0 ? 1 : Order> narrowI, narrowQ;
    if constexpr (Narrow) {
        narrowI.load(cic, shift);
        narrowQ.load(cicQ, shift);
    }
    // The table reads miss the cache at most carrier frequencies; fetch the
    // entries a few enabled clocks ahead.
    constexpr unsigned kAhead = 8;
    // The phase advance over kAhead enabled clocks, used only for the prefetch index.
    const std::uint32_t aheadPhase = advance * kAhead;
    // In pieces small enough for the first-level cache: the mixer over the
    // piece, then the CIC over its mixed samples.
    constexpr unsigned kPiece = 1024;
    // Inputs of the enabled clocks, then the mixer's I, Q pairs.
    std::int64_t input[kPiece];
    alignas(16) std::int64_t mixed[2 * kPiece];
    unsigned at[kPiece];
    static const bool computedNco = ncoComputedExact();
    // Fixed-point words without PN can be mixed straight from the word array.
    const bool plainInputs = !dec.floating && !pnEnabled;
    // ANDs over all n bytes without an early exit.
    auto allSet = [](const std::uint8_t* v, unsigned n) {
        unsigned all = 1;
        for (unsigned k = 0; k < n; ++k) all &= v[k] != 0;
        return all != 0;
    };
    std::uint32_t ncoIndex[kPiece];
    double ncoC[kPiece], ncoS[kPiece];
    // The input of clock k, false when the clock is not enabled.
    auto nextInput = [&](unsigned k, std::int64_t& u) {
        bool en = bitMode ? bit : eniPin[k] != 0;
        history = static_cast<std::uint8_t>((history << 1) | (en ? 1u : 0u));
        bool enD = (history >> delay) & 1u;
        std::int64_t pn = pnEnabled ? (pnBits[k] ? pnLevel : -pnLevel) : 0;
        if (enD)
            u = dec.decode(word[k], exponent[k]) * 8 + pn;
        else if (interpolated)
            u = pn;
        else
            return false;
        return true;
    };
    auto mix = [&](std::int64_t u, std::int32_t pc, std::int32_t ps, std::int64_t& mi,
                   std::int64_t& mq) {
        mi = roundShift(u * pc, 17);
        mq = roundShift(u * ps, 17);
        if constexpr (Coarse) {
            std::int64_t ri = roundShift(mi * cfg.rotCos - mq * cfg.rotSin, 23);
            std::int64_t rq = roundShift(mi * cfg.rotSin + mq * cfg.rotCos, 23);
            mi = ri;
            mq = rq;
        }
    };
    for (unsigned k0 = 0; k0 < count; k0 += kPiece) {
        // Ends at count when less than a full piece remains. For example, count 2500 gives
        // [0,1024), [1024,2048) and [2048,2500).
        unsigned k1 = count - k0 < kPiece ? count : k0 + kPiece;
        unsigned m = 0;
        bool everyClock = false;  // input j is clock k0 + j (at[] not filled)
        bool resting = false;     // silent words into a CIC at rest: nothing mixed
        if (computedNco) {
            // Inputs and table indices of the enabled clocks, the NCO values
            // of the whole piece at once, then the mixer.
            bool inRange = true, mixedDone = false;
            // A history of 0xFF plus every enable set means each delayed enable in the piece is 1,
            // for any demux delay. The history stays 0xFF, so it needs no update in this branch.
            if (plainInputs && history == 0xFF && (bitMode ? bit : allSet(eniPin + k0, k1 - k0))) {
                // Every clock enabled, fixed point without PN: clock k0 + j is
                // input j.
                const std::uint16_t flip = dec.offsetBinary ? 0x8000 : 0;
                m = k1 - k0;
                const std::uint32_t first = phase + phaseOffset;
                // Resting needs both CICs at rest and every word in the piece to be zero after the
                // flip. The mixer is then skipped and restingPair runs instead of runPair.
                if constexpr (Narrow && !Coarse) {
                    // A CIC that carries a signal is never at rest: the
                    // words are looked at only for one that is.
                    if (narrowI.atRest() && narrowQ.atRest()) {
                        std::uint16_t any = 0;
                        for (unsigned j = 0; j < m; ++j)
                            any |= static_cast<std::uint16_t>(word[k0 + j] ^ flip);
                        resting = any == 0;
                    }
                }
                if (!Coarse) {
                    if (!resting) ncoMixWords(word + k0, flip, first, advance, m, mixed);
                    mixedDone = true;
                } else {
                    for (unsigned j = 0; j < m; ++j)
                        input[j] = static_cast<std::int16_t>(word[k0 + j] ^ flip) * 8;
                    // The NCO table index is the phase's top 20 bits. j * advance wraps modulo
                    // 2^32 like the stepped accumulator.
                    for (unsigned j = 0; j < m; ++j) ncoIndex[j] = (first + j * advance) >> 12;
                }
                // One multiply gives the same wrapped phase as m single steps.
                phase += m * advance;
                everyClock = true;
            } else {
                for (unsigned k = k0; k < k1; ++k) {
                    std::int64_t u;
                    if (!nextInput(k, u)) continue;
                    // The fused ncoMixComputed runs only when every input of the piece is inside
                    // kMixInputLimit. Otherwise the values are computed and mixed one by one.
                    inRange &= u < kMixInputLimit && u > -kMixInputLimit;
                    input[m] = u;
                    // The phase advances only on clocks that reach the mixer, matching step().
                    ncoIndex[m] = (phase + phaseOffset) >> 12;
                    phase += advance;
                    // Records which clock of the chunk each mixed input came from, to index the
                    // outputs.
                    at[m++] = k;
                }
            }
            if (!mixedDone && !Coarse && inRange) {
                ncoMixComputed(ncoIndex, input, m, mixed);
            } else if (!mixedDone) {
                ncoComputed(ncoIndex, m, ncoC, ncoS);
                for (unsigned j = 0; j < m; ++j)
                    mix(input[j], static_cast<std::int32_t>(ncoC[j]),
                        static_cast<std::int32_t>(ncoS[j]), mixed[2 * j], mixed[2 * j + 1]);
            }
        } else {
            for (unsigned k = k0; k < k1; ++k) {
                std::int64_t u;
                if (!nextInput(k, u)) continue;
                unsigned idx = (phase + phaseOffset) >> 12;
                // Prefetches two entries for the phase kAhead clocks ahead: its index in the
                // quarter and the mirror 2^18 - ahead.
                unsigned ahead = ((phase + phaseOffset + aheadPhase) >> 12) & ((1u << 18) - 1);
                __builtin_prefetch(quarter.low + ahead);
                __builtin_prefetch(quarter.low + (1u << 18) - ahead);
                std::int32_t pc = ncoCos(quarter, idx);
                // Sine is the cosine a quarter turn (2^18 of 2^20) earlier, masked back to 20
                // bits.
                std::int32_t ps = ncoCos(quarter, (idx - (1u << 18)) & 0xFFFFFu);
                phase += advance;
                mix(u, pc, ps, mixed[2 * m], mixed[2 * m + 1]);
                at[m++] = k;
            }
        }
        if constexpr (Narrow) {
            unsigned formedAt[kPiece];
            std::int32_t yi[kPiece], yq[kPiece];
            unsigned outputs =
                resting ? narrowI.restingPair(narrowQ, m, decimation, formedAt, yi, yq)
                        : narrowI.runPair(narrowQ, mixed, m, decimation, formedAt, yi, yq);
            for (unsigned o = 0; o < outputs; ++o)
                out[produced++] = {everyClock ? k0 + formedAt[o] : at[formedAt[o]], yi[o], yq[o]};
        } else {
            // I, then Q over the piece: one side's 128-bit registers fit the
            // processor's registers, both sides' did not. They form their
            // outputs on the same clocks.
            const unsigned first = produced;
            // The CIC is copied into a local for the loop and written back after.
            Cic i = cic;
            for (unsigned j = 0; j < m; ++j) {
                std::int32_t yi = 0;
                if (i.stepOrder<Order>(mixed[2 * j], decimation, shift, yi))
                    out[produced++] = {everyClock ? k0 + j : at[j], yi, 0};
            }
            cic = i;
            Cic q = cicQ;
            unsigned o = first;
            for (unsigned j = 0; j < m; ++j) {
                std::int32_t yq = 0;
                if (q.stepOrder<Order>(mixed[2 * j + 1], decimation, shift, yq)) out[o++].q = yq;
            }
            cicQ = q;
        }
    }
    if constexpr (Narrow) {
        // Writes the narrow state back so that any later path continues from it.
        narrowI.store(cic);
        narrowQ.store(cicQ);
    }
    // Keeps the last output for the monitor, as step() does.
    if (produced > 0) {
        outI = out[produced - 1].i;
        outQ = out[produced - 1].q;
    }
    enableHistory = history;
    ncoPhase = phase;
    return produced;
}

unsigned FrontEnd::runChunk(const FrontEndConfig& cfg, unsigned count, const std::uint16_t* word,
                            const std::uint8_t* exponent, const std::uint8_t* eniPin,
                            const std::uint8_t* pnBits, Output* out,
                            std::vector<std::int64_t>* ncoMsbChanges, std::int64_t start) {
    if (!cfg.complexInput && cfg.eniBitMode && !cfg.eniBit && !cfg.interpolated) {
        // A channel switched off: no clock is enabled, only the history moves.
        enableHistory = count >= 8 ? 0 : static_cast<std::uint8_t>(enableHistory << count);
        return 0;
    }
    // runReal handles only real input, orders up to 5 (the table has six columns), and no bit 31
    // tracking, since it does not look at the accumulator clock by clock.
    if (!cfg.complexInput && cfg.cicOrder <= 5 && !ncoMsbChanges) {
        using Run = unsigned (FrontEnd::*)(const FrontEndConfig&, unsigned, const std::uint16_t*,
                                           const std::uint8_t*, const std::uint8_t*,
                                           const std::uint8_t*, Output*);
#define QRX_RUNS(coarse, narrow)                                                          \
    {                                                                                     \
        &FrontEnd::runReal<0, coarse, false>, &FrontEnd::runReal<1, coarse, narrow>,      \
            &FrontEnd::runReal<2, coarse, narrow>, &FrontEnd::runReal<3, coarse, narrow>, \
            &FrontEnd::runReal<4, coarse, narrow>, &FrontEnd::runReal<5, coarse, narrow>  \
    }
        // Indexed by [coarse rotation][narrow][order]. Order 0 is never narrow.
        static constexpr Run kRuns[2][2][6] = {{QRX_RUNS(false, false), QRX_RUNS(false, true)},
                                               {QRX_RUNS(true, false), QRX_RUNS(true, true)}};
#undef QRX_RUNS
        NarrowCic<1> probe;
        // Narrow is chosen only when both CIC states load into the narrow form at this shift.
        bool narrow = probe.load(cic, cfg.cicShift) && probe.load(cicQ, cfg.cicShift);
        return (this->*kRuns[cfg.coarseRotation][narrow][cfg.cicOrder])(cfg, count, word, exponent,
                                                                        eniPin, pnBits, out);
    }
    // Clock by clock: the general path, and the one that sees the
    // accumulator after every clock.
    unsigned produced = 0;
    // Each chunk starts from the accumulator's current bit 31. A change on clock k is recorded as
    // start + k + 1; for example, start 1000 and k 4 give 1005.
    bool msb = ncoPhase >> 31;
    for (unsigned k = 0; k < count; ++k) {
        ClockInputs in{word[k], exponent[k], eniPin[k] != 0, pnBits[k] != 0};
        std::int32_t i, q;
        if (clock(cfg, in, i, q)) out[produced++] = {k, i, q};
        if (ncoMsbChanges && (ncoPhase >> 31) != msb) {
            msb = !msb;
            ncoMsbChanges->push_back(start + k + 1);
        }
    }
    return produced;
}

}  // namespace qrx::sim
