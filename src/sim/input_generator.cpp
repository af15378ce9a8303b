/*
 * Turns per-port signal settings into the 16-bit sample words and exponents fed to the four input
 * ports, one per clock. setSettings precomputes each component (linear amplitude from a dB level,
 * angular frequency, phase in radians) and reseeds every port, so it also restarts noise and drops
 * queued Q words. clockPort evaluates and encodes one clock, holding the Q half of a complex pair
 * until its delayed clock. generate fills a run of clocks, taking a block path when blockable
 * allows, which precomputes the deterministic terms and adds noise per clock in the same order.
 * Each port's noise comes from its own PortState generator, so the values depend on the order of
 * calls per port.
 */
#include "sim/input_generator.h"

#include <cmath>

namespace qrx::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// mantissaBits is the signed mantissa width; legacy shapes always use the fixed range 16 -
// mantissaBits, the others cap the port's exponentRange at maxExponent.
struct FloatShape {
    int mantissaBits;
    int maxExponent;  // R for codes 1-3, the largest K otherwise
    bool legacy;
};

// Codes 1 to 10 each pick a table entry. For example, code 2 gives 12 bits, legacy, range 4, and
// code 5 gives 11 bits with K up to 7.
FloatShape floatShape(int code) {
    static const int kMb[] = {11, 12, 13, 14, 11, 12, 13, 14, 15, 16};
    int mb = kMb[(code - 1) % 10];
    if (code <= 3) return {mb, 16 - mb, true};
    int maxK = (code == 4 || code == 9) ? 3 : code == 10 ? 1 : 7;
    return {mb, maxK, false};
}

// round(32768 s) saturated to 16 bits. Inside the range the floor is taken
// by truncation (exact there); outside it, and for NaN, as before.
inline std::uint16_t encodeFixed(double s) {
    // The window covers every value that can round into the 16-bit range. Truncation goes toward
    // zero, so negatives are pulled down by one: s = -0.5 gives v = -16383.5, then r = -16383 > v,
    // so r becomes -16384. s = 1.0 gives 32768, which is clamped to 32767.
    double v = s * 32768.0 + 0.5;
    if (v > -40000.0 && v < 40000.0) {
        std::int32_t r = static_cast<std::int32_t>(v);
        if (static_cast<double>(r) > v) --r;
        if (r > 32767) r = 32767;
        if (r < -32768) r = -32768;
        return static_cast<std::uint16_t>(r);
    }
    double r = std::floor(v);
    if (r > 32767.0) r = 32767.0;
    if (r < -32768.0) r = -32768.0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(r));
}

}  // namespace

InputGenerator::InputGenerator(const SignalSettings& settings) {
    setSettings(settings);
}

// The noise amplitude is further divided by sqrt(2). A level of -20 gives 0.1 for a tone and about
// 0.0707 for noise. Chirp constants are kept so that evaluate only needs a multiply and a divide
// per clock.
void InputGenerator::setSettings(const SignalSettings& settings) {
    settings_ = settings;
    for (unsigned p = 0; p < 4; ++p) {
        seed(p);
        prepared_[p].clear();
        for (const SignalComponent& c : settings.ports[p].components) {
            Prepared q{};
            q.kind = c.kind;
            q.amplitude = c.kind == SignalComponent::Kind::Noise
                              ? std::pow(10.0, c.level / 20.0) / std::sqrt(2.0)
                              : std::pow(10.0, c.level / 20.0);
            q.omega = 2.0 * kPi * c.frequency;
            q.phase = c.phase * (kPi / 180.0);
            q.value = c.value;
            q.every = c.every;
            q.f0 = c.frequency;
            q.df = c.frequency1 - c.frequency;
            q.period = c.period;
            q.twoPeriod = 2.0 * c.period;
            prepared_[p].push_back(q);
        }
    }
}

void InputGenerator::seed(unsigned p) {
    PortState& s = ports_[p];
    s.rng.initByArray({settings_.ports[p].seed});
    s.pendingQ = {};
    s.haveSpare = false;
}

// For Rate, this is true on the clocks where n * rate / clkHz crosses an integer. With rate =
// clkHz / 4 that is n = 3, 7, 11, and so on. Every is true when n - phase is a multiple of every.
bool InputGenerator::eni(unsigned p, std::int64_t n, double clkHz) const {
    const EniPattern& e = settings_.ports[p].eni;
    switch (e.kind) {
        case EniPattern::Kind::Always:
            return true;
        case EniPattern::Kind::Off:
            return false;
        case EniPattern::Kind::Every: {
            std::int64_t r = (n - e.phase) % e.every;
            return r == 0;
        }
        case EniPattern::Kind::Rate:
            return std::floor(static_cast<double>(n + 1) * e.rate / clkHz) >
                   std::floor(static_cast<double>(n) * e.rate / clkHz);
    }
    return false;
}

// Box-Muller gives two independent normals per pair of uniforms. The cosine one is returned now
// and the sine one is cached as the spare for the next call on this port.
double InputGenerator::normal(PortState& s) {
    if (s.haveSpare) {
        s.haveSpare = false;
        return s.spare;
    }
    double u1 = s.rng.uniform53();
    double u2 = s.rng.uniform53();
    double r = std::sqrt(-2.0 * std::log(1.0 - u2));
    s.spare = std::sin(u1 * 2.0 * kPi) * r;
    s.haveSpare = true;
    return std::cos(u1 * 2.0 * kPi) * r;
}

// Every Noise component on a port reuses the one draw z for this clock, so they add coherently.
// Only ComplexTone contributes to im.
void InputGenerator::evaluate(unsigned p, std::int64_t n, double clkHz, double& re, double& im) {
    double t = static_cast<double>(n) / clkHz;
    re = 0;
    im = 0;
    bool drewNoise = false;
    double z = 0;
    for (const Prepared& c : prepared_[p]) {
        switch (c.kind) {
            case SignalComponent::Kind::Tone:
                re += c.amplitude * std::cos(c.omega * t + c.phase);
                break;
            case SignalComponent::Kind::ComplexTone: {
                double arg = c.omega * t + c.phase;
                re += c.amplitude * std::cos(arg);
                im += c.amplitude * std::sin(arg);
                break;
            }
            case SignalComponent::Kind::Noise:
                if (!drewNoise) {
                    z = normal(ports_[p]);
                    drewNoise = true;
                }
                re += c.amplitude * z;
                break;
            case SignalComponent::Kind::Chirp: {
                // Within each period, the phase 2*pi*(f0*tau + df*tau^2/(2*period)) sweeps the
                // frequency linearly from frequency to frequency1, then restarts.
                double tau = std::fmod(t, c.period);
                re += c.amplitude *
                      std::cos(2.0 * kPi * (c.f0 * tau + c.df * tau * tau / c.twoPeriod));
                break;
            }
            case SignalComponent::Kind::Dc:
                re += c.value;
                break;
            case SignalComponent::Kind::Impulse:
                if (n % c.every == 0) re += c.value;
                break;
        }
    }
}

// For floating formats, exponents are tried from 0 up, and the first one whose rounded mantissa
// fits wins. With mb = 12 and r = 4, s = 0.5 fails at e = 0..3 (3 gives 2048 > 2047) and fits at e
// = 4 with 1024. The mantissa is left-justified in the 16-bit word.
void InputGenerator::encode(const PortFormat& format, double s, std::uint16_t& word,
                            std::uint8_t& exponent) {
    if (!format.floating) {
        word = encodeFixed(s);
        exponent = 0;
    } else {
        FloatShape f = floatShape(format.code);
        int r = f.legacy
                    ? f.maxExponent
                    : (format.exponentRange < f.maxExponent ? format.exponentRange : f.maxExponent);
        int mb = f.mantissaBits;
        double lo = -std::ldexp(1.0, mb - 1), hi = std::ldexp(1.0, mb - 1) - 1;
        double mt = 0;
        int e = r;
        bool fits = false;
        for (e = 0; e <= r; ++e) {
            mt = std::floor(std::ldexp(s, mb - 1 + r - e) + 0.5);
            if (mt >= lo && mt <= hi) {
                fits = true;
                break;
            }
        }
        // Values too large even at e = r are saturated at the largest exponent.
        if (!fits) {
            e = r;
            mt = std::floor(std::ldexp(s, mb - 1) + 0.5);
            mt = mt < lo ? lo : mt > hi ? hi : mt;
        }
        std::uint32_t m =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(mt)) & ((1u << mb) - 1);
        word = static_cast<std::uint16_t>(m << (16 - mb));
        exponent = static_cast<std::uint8_t>(e);
    }
    // Offset binary is formed by flipping the sign bit after either encoding.
    if (format.offsetBinary) word ^= 0x8000;
}

void InputGenerator::clockPort(unsigned p, std::int64_t n, double clkHz, bool enabled) {
    PortState& st = ports_[p];
    const PortSignal& sig = settings_.ports[p];
    // A Q clock belongs to its pair: the Q word goes out and no new
    // evaluation starts on it, so "eni always" gives I, Q, I, Q, ...
    for (auto& q : st.pendingQ) {
        if (q.clock != n) continue;
        st.word = q.word;
        st.exponent = q.exponent;
        q.clock = -1;
        return;
    }
    // With no Q due and enable low, word and exponent hold their previous values.
    if (!enabled) return;
    double re, im;
    evaluate(p, n, clkHz, re, im);
    encode(sig.format, re, st.word, st.exponent);
    if (sig.complexDelay > 0) {
        // Slot 0 is used when free, otherwise slot 1. This lets a second pair start before the
        // first Q word is out, as when eni is always high and complexDelay is 2.
        auto& q = st.pendingQ[st.pendingQ[0].clock < 0 ? 0 : 1];
        encode(sig.format, im, q.word, q.exponent);
        q.clock = n + sig.complexDelay;
    }
}

// Ports outside readMask are not clocked at all, so their noise and Q queue do not advance.
void InputGenerator::clock(std::int64_t n, double clkHz, unsigned readMask) {
    for (unsigned p = 0; p < 4; ++p)
        if (readMask & (1u << p)) clockPort(p, n, clkHz, eni(p, n, clkHz));
}

// The block path gives the same words and the same noise sequence as the per-clock loop below. It
// also leaves ports_[p].word where the loop would.
void InputGenerator::generate(unsigned p, std::int64_t n0, unsigned count, double clkHz,
                              std::uint16_t* word, std::uint8_t* exponent, std::uint8_t* eniPin) {
    if (blockable(p, n0)) {
        beginBlock(p, count);
        blockTerms(p, n0, 0, count, clkHz);
        finishBlock(p, count, word, exponent, eniPin);
        return;
    }
    for (unsigned k = 0; k < count; ++k) {
        std::int64_t n = n0 + k;
        bool e = eni(p, n, clkHz);
        clockPort(p, n, clkHz, e);
        word[k] = ports_[p].word;
        exponent[k] = ports_[p].exponent;
        eniPin[k] = e;
    }
}

// The common case (read every clock, real, fixed point) without the
// per-clock branching; the same arithmetic as clockPort and evaluate, the
// terms added in the same order.
bool InputGenerator::blockable(unsigned p, std::int64_t n0) const {
    // A Q word due at or after n0 would be lost by the block path, which never checks the queue.
    // Slots that are cleared (-1) or past are ignored.
    const PortSignal& sig = settings_.ports[p];
    if (sig.eni.kind != EniPattern::Kind::Always || sig.complexDelay != 0 || sig.format.floating)
        return false;
    for (const auto& q : ports_[p].pendingQ)
        if (q.clock >= n0) return false;
    return true;
}

void InputGenerator::beginBlock(unsigned p, unsigned count) {
    // The per-component buffers only grow, so they are reused across calls without reallocating.
    auto& terms = terms_[p];
    terms.resize(prepared_[p].size());
    for (auto& t : terms)
        if (t.size() < count) t.resize(count);
}

void InputGenerator::blockTerms(unsigned p, std::int64_t n0, unsigned k0, unsigned k1,
                                double clkHz) {
    const auto& prepared = prepared_[p];
    for (std::size_t ci = 0; ci < prepared.size(); ++ci) {
        const Prepared& c = prepared[ci];
        double* out = terms_[p][ci].data();
        // Noise is left out here because its draws must stay in per-clock order, interleaved with
        // the generator's spare. finishBlock draws it.
        switch (c.kind) {
            case SignalComponent::Kind::Tone:
            // With complexDelay 0, evaluate's imaginary part is never encoded, so the real part is
            // all that matters.
            case SignalComponent::Kind::ComplexTone:  // the real part only
                for (unsigned k = k0; k < k1; ++k) {
                    double t = static_cast<double>(n0 + k) / clkHz;
                    out[k] = c.amplitude * std::cos(c.omega * t + c.phase);
                }
                break;
            case SignalComponent::Kind::Chirp:
                for (unsigned k = k0; k < k1; ++k) {
                    double t = static_cast<double>(n0 + k) / clkHz;
                    double tau = std::fmod(t, c.period);
                    out[k] = c.amplitude *
                             std::cos(2.0 * kPi * (c.f0 * tau + c.df * tau * tau / c.twoPeriod));
                }
                break;
            case SignalComponent::Kind::Dc:
                for (unsigned k = k0; k < k1; ++k) out[k] = c.value;
                break;
            case SignalComponent::Kind::Impulse:
                // Adding 0 instead of nothing can only turn -0 into +0, which
                // encodes the same in fixed point.
                for (unsigned k = k0; k < k1; ++k) out[k] = (n0 + k) % c.every == 0 ? c.value : 0.0;
                break;
            case SignalComponent::Kind::Noise:
                break;
        }
    }
}

void InputGenerator::finishBlock(unsigned p, unsigned count, std::uint16_t* word,
                                 std::uint8_t* exponent, std::uint8_t* eniPin) {
    const auto& prepared = prepared_[p];
    const auto& terms = terms_[p];
    const PortSignal& sig = settings_.ports[p];
    const std::uint16_t flip = sig.format.offsetBinary ? 0x8000 : 0;
    PortState& st = ports_[p];
    // Terms are summed in component order, starting from 0, so floating-point rounding matches
    // evaluate exactly.
    for (unsigned k = 0; k < count; ++k) {
        double re = 0;
        bool drewNoise = false;
        double z = 0;
        for (std::size_t ci = 0; ci < prepared.size(); ++ci) {
            const Prepared& c = prepared[ci];
            if (c.kind == SignalComponent::Kind::Noise) {
                if (!drewNoise) {
                    z = normal(st);
                    drewNoise = true;
                }
                re += c.amplitude * z;
            } else {
                re += terms[ci][k];
            }
        }
        word[k] = static_cast<std::uint16_t>(encodeFixed(re) ^ flip);
        exponent[k] = 0;
        eniPin[k] = 1;
    }
    // Leaving the last word in the port state lets a later per-clock call with enable low hold the
    // same value.
    if (count > 0) {
        st.word = word[count - 1];
        st.exponent = 0;
    }
}

}  // namespace qrx::sim
