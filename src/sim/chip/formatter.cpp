#include "sim/chip/formatter.h"

#include <cstring>

#include "sim/chip/agc.h"

namespace qrx::sim {

namespace {

// Indexed by the 4-bit format code. Only codes 1 to 9 are read, so entry 0 is never used.
constexpr unsigned kWidths[] = {0, 4, 6, 8, 10, 12, 16, 20, 24, 32};

// Swaps adjacent bits, then pairs, then nibbles, and the byte swap finishes a full 32-bit
// reversal. For example, 1 becomes 0x80000000.
std::uint32_t reverseBits(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

// The low w bits of value, MSB first, as stream bits at .. at + w - 1 (stream
// bit k is bit k % 64 of word k / 64).
void putBits(std::array<std::uint64_t, 4>& bits, unsigned at, std::uint32_t value, unsigned w) {
    if (w == 0) return;
    // After reversal, bit j of value sits at bit 31 - j, and the shift moves it to bit w - 1 - j.
    // The MSB (j = w - 1) therefore lands on stream bit `at`. The w == 0 return above avoids a
    // shift by 32.
    std::uint64_t r = reverseBits(value) >> (32 - w);
    unsigned word = at >> 6, offset = at & 63;
    bits[word] |= r << offset;
    // This runs only when the field straddles a word. With w <= 32, offset is then above 32, so
    // the shift of 64 - offset is below 32. Seven slots of at most 32 bits need 224 bits, so word
    // + 1 stays inside the four words.
    if (offset + w > 64) bits[word + 1] |= r >> (64 - offset);
}

void setBit(std::array<std::uint64_t, 4>& bits, unsigned k) {
    bits[k >> 6] |= std::uint64_t{1} << (k & 63);
}

// Width of a slot byte's format (0 = not sent); output 2 has no float.
unsigned slotWidth(std::uint8_t slot, bool output1) {
    // Bits 3 to 6 hold the format, bits 0 to 2 the source type read by startFrame, and bit 7 is
    // the sync flag.
    unsigned format = (slot >> 3) & 15u;
    if (format >= 1 && format <= 9) return kWidths[format];
    // Format 10 is the IEEE float slot. It is 32 bits wide and counted only on output 1.
    if (format == 10 && output1) return 32;
    return 0;
}

}  // namespace

// A source of 32 or more bits passes through unchanged. Otherwise half is half an LSB of the
// result, and shifting by 32 - width keeps the rounded top bits. Types 1, 2, 5 and 6 are signed.
// Rounding can only overflow upward, so they are clipped at 2^(w-1)-1 and masked to two's
// complement. For example, width 8 with 0x7FFFFFFF gives 128, clipped to 0x7F. Type 4 wraps: at
// width 8, 0xFFFFFFFF gives 256 & 255 = 0. Any other type saturates unsigned, so the same input
// gives 255.
std::uint32_t slotValue(unsigned type, unsigned width, std::uint32_t src) {
    if (width >= 32) return src;
    std::uint64_t half = std::uint64_t{1} << (31 - width);
    unsigned shift = 32 - width;
    switch (type) {
        case 1:
        case 2:
        case 5:
        case 6: {
            std::int64_t v = (static_cast<std::int64_t>(static_cast<std::int32_t>(src)) +
                              static_cast<std::int64_t>(half)) >>
                             shift;
            std::int64_t hi = (std::int64_t{1} << (width - 1)) - 1;
            if (v > hi) v = hi;
            return static_cast<std::uint32_t>(v) & ((1u << width) - 1);
        }
        case 4:
            return static_cast<std::uint32_t>((std::uint64_t{src} + half) >> shift) &
                   ((1u << width) - 1);
        default: {
            std::uint64_t v = (std::uint64_t{src} + half) >> shift;
            std::uint64_t hi = (std::uint64_t{1} << width) - 1;
            return static_cast<std::uint32_t>(v > hi ? hi : v);
        }
    }
}

// Reads registers 19 to 24. dpdtDelay is 1 to 8 from three bits. The slot bytes are taken low byte
// first: slots 0 to 3 from reg 21 or 23, and slots 4 to 6 from bytes 0 to 2 of reg 22 or 24. bits1
// and bits2 sum the widths of the sent slots; they start at zero because `c` is freshly
// constructed.
FormatterConfig FormatterConfig::fromRegisters(const std::uint32_t* reg) {
    FormatterConfig c;
    std::uint32_t r19 = reg[19], r20 = reg[20];
    c.dpdtDelay = (r19 & 7u) + 1;
    c.phaseGain = (r19 >> 3) & 3u;
    c.dpdt = (r19 >> 5) & 1u;
    c.outputDelay = r20 & 0xFFFu;
    c.magGain = (r20 >> 20) & 3u;
    c.late = (r20 >> 24) & 1u;
    c.coincident = (r20 >> 25) & 1u;
    for (unsigned j = 0; j < 7; ++j) {
        c.slots1[j] = static_cast<std::uint8_t>((j < 4 ? reg[21] : reg[22]) >> (8 * (j % 4)));
        c.slots2[j] = static_cast<std::uint8_t>((j < 4 ? reg[23] : reg[24]) >> (8 * (j % 4)));
        c.bits1 += slotWidth(c.slots1[j], true);
        c.bits2 += slotWidth(c.slots2[j], false);
    }
    return c;
}

// Zeroing formed_ makes dp/dt wait for dpdtDelay new samples again. The ring contents are left in
// place but are not read until then.
void Formatter::reset() {
    formed_ = 0;
    idleSerializer();
}

void Formatter::idleSerializer() {
    busyUntil_ = 0;
    haveHeld_ = false;
}

void Formatter::sample(const FormatterConfig& cfg, const FormatterInput& in, std::int64_t t,
                       unsigned clocksPerPeriod, FrameQueue& frames) {
    Pending p;
    p.i = in.i;
    p.q = in.q;
    // dpdt has an older sample only once at least dpdtDelay samples have been formed.
    p.hasOlder = formed_ >= cfg.dpdtDelay;
    if (p.hasOlder) {
        // This is the ring slot written dpdtDelay samples ago. For example, formed_ = 10 and delay
        // 3 give slot 7, written when formed_ was 7. With a delay of 8 it is the slot about to be
        // overwritten below, so the read must come before the write.
        unsigned k = (formed_ - cfg.dpdtDelay) & 7u;
        p.olderI = historyI_[k];
        p.olderQ = historyQ_[k];
    }
    p.dpdt = cfg.dpdt;
    p.phaseGain = cfg.phaseGain;
    p.magGain = cfg.magGain;
    historyI_[formed_ & 7u] = in.i;
    historyQ_[formed_ & 7u] = in.q;
    ++formed_;
    // Keeping the low three bits keeps the ring position. Adding 8 keeps formed_ at or above every
    // possible dpdtDelay, so hasOlder stays true after the wrap.
    if (formed_ >= 1u << 30) formed_ = (formed_ & 7u) + 8;  // keeps the ring index, stays >= 8
    haveLast_ = true;
    lastI_ = in.i;
    lastQ_ = in.q;

    // The samples are moved up by 8 bits so that slotValue takes its top bits. Monitor words 0 to
    // 3 are the high and low halves of these words. Words 4 to 6 are filled in by monitor(), and
    // word 7 is the AGC code.
    std::uint32_t iw = static_cast<std::uint32_t>(in.i) << 8, qw = static_cast<std::uint32_t>(in.q)
                                                                   << 8;
    monitor_ = {static_cast<std::uint16_t>(iw >> 16),
                static_cast<std::uint16_t>(iw),
                static_cast<std::uint16_t>(qw >> 16),
                static_cast<std::uint16_t>(qw),
                0,
                0,
                0,
                in.agcCode};
    // History and monitor are updated even when no frame can be formed.
    if (!in.serial || clocksPerPeriod == 0) return;
    p.source = {0,
                iw,
                qw,
                0,
                0,
                static_cast<std::uint32_t>(in.i2) << 8,
                static_cast<std::uint32_t>(in.q2) << 8,
                std::uint32_t{in.agcCode} << 16};
    // A held sample whose start has come is framed first. The busy check below then sees the
    // serializer time it leaves.
    flush(cfg, t, clocksPerPeriod, frames);
    if (t < busyUntil_) {
        held_ = p;  // a second waiting sample overwrites the first
        haveHeld_ = true;
        return;
    }
    startFrame(cfg, p, t, clocksPerPeriod, frames);
}

// The CORDIC is run on read, only once a sample exists. It fills magnitude halves in words 4 and 5
// and the phase's upper half in word 6.
std::array<std::uint16_t, 8> Formatter::monitor() const {
    std::array<std::uint16_t, 8> m = monitor_;
    if (haveLast_) {
        std::uint32_t mag, phase;
        cordic(lastI_, lastQ_, mag, phase);
        m[4] = static_cast<std::uint16_t>(mag >> 16);
        m[5] = static_cast<std::uint16_t>(mag);
        m[6] = static_cast<std::uint16_t>(phase >> 16);
    }
    return m;
}

// With no older sample, older stays 0 and dp/dt gives the phase itself. The phase difference and
// its gain shift wrap modulo 2^32, while the magnitude after its gain saturates at 0xFFFFFFFF.
void Formatter::polarSlots(const Pending& p, std::uint32_t& magSlot, std::uint32_t& phaseSlot) {
    std::uint32_t mag, phase, olderMag, older = 0;
    cordic(p.i, p.q, mag, phase);
    if (p.hasOlder) cordic(p.olderI, p.olderQ, olderMag, older);
    phaseSlot = (p.dpdt ? phase - older : phase) << p.phaseGain;
    std::uint64_t m = std::uint64_t{mag} << p.magGain;
    magSlot = m > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m);
}

void Formatter::flush(const FormatterConfig& cfg, std::int64_t to, unsigned clocksPerPeriod,
                      FrameQueue& frames) {
    if (!haveHeld_ || busyUntil_ > to || clocksPerPeriod == 0) return;
    haveHeld_ = false;
    // The held frame starts where the previous one ended, not at `to`, so frames run back to back.
    startFrame(cfg, held_, busyUntil_, clocksPerPeriod, frames);
}

void Formatter::startFrame(const FormatterConfig& cfg, const Pending& p, std::int64_t t,
                           unsigned clocksPerPeriod, FrameQueue& frames) {
    // A local copy, because the polar slots write entries 3 and 4. The lambda runs the CORDIC at
    // most once per frame, at the first type 3 or 4 slot.
    std::array<std::uint32_t, 8> source = p.source;
    bool polar = false;
    auto sourceOf = [&](unsigned type) {
        if ((type == 3 || type == 4) && !polar) {
            polarSlots(p, source[3], source[4]);
            polar = true;
        }
        return source[type];
    };
    SerialFrame f;
    std::int64_t q = clocksPerPeriod;
    // Rounds t up to whole periods, then adds the output delay plus one. For example, t = 10 and q
    // = 4 with delay 0 give 3 + 1 = 4.
    f.firstPeriod = (t + q - 1) / q + cfg.outputDelay + 1;
    // The frame's length first: a frame nobody will look at only keeps the
    // serializer busy.
    f.bits1 = cfg.bits1;
    f.bits2 = cfg.bits2;
    // With no slots sent, no frame exists and busyUntil_ is left as it was.
    if (f.bits1 == 0 && f.bits2 == 0) return;
    busyUntil_ = f.endPeriod() * q;
    if (!frames.wanted(f.endPeriod())) return;
    unsigned at = 0;
    for (std::uint8_t slot : cfg.slots1) {
        unsigned w = slotWidth(slot, true);
        if (w == 0) continue;
        unsigned type = slot & 7u;
        std::uint32_t v;
        if (((slot >> 3) & 15u) == 10) {
            // The signed source is read as a fraction of 2^31, in the range [-1, 1), and its float
            // bits are copied out. For example, 0x40000000 gives 0.5.
            float fl = static_cast<float>(static_cast<std::int32_t>(sourceOf(type)) / 2147483648.0);
            std::memcpy(&v, &fl, sizeof v);
        } else {
            v = slotValue(type, w, sourceOf(type));
        }
        putBits(f.sd1, at, v, w);
        if (slot & 0x80u) {
            // The sync bit falls on the slot's second bit when coincident, on the bit after the
            // slot when late, and on its first bit otherwise. For example, at = 8 and w = 16 give
            // 9, 24 or 8. syncPeriods tracks the highest such bit plus one.
            unsigned k = cfg.coincident ? at + 1 : cfg.late ? at + w : at;
            setBit(f.sync, k);
            if (k + 1 > f.syncPeriods) f.syncPeriods = k + 1;
        }
        at += w;
    }
    at = 0;
    for (std::uint8_t slot : cfg.slots2) {
        // Float slots give width 0 here, so output 2 skips them, and its slots never set sync.
        unsigned w = slotWidth(slot, false);
        if (w == 0) continue;
        putBits(f.sd2, at, slotValue(slot & 7u, w, sourceOf(slot & 7u)), w);
        at += w;
    }
    frames.push(f);
}

}  // namespace qrx::sim
