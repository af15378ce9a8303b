/*
 * Produces each port's input sample words from its configured components: tones, complex tones,
 * chirps, DC, impulses and Gaussian noise. setSettings precomputes every component and a per-port
 * error bound. The per-clock path (clockPort) sums the components with libm and encodes the sum as
 * fixed or floating point, queuing the Q word of a complex signal for a later clock. generate uses
 * a block path for ports read every clock, real and fixed point. Fast kernels fill per-term
 * arrays, encodeSumWithin encodes them, and clocks it cannot settle within the bound are redone
 * exactly. Noise draws keep normal()'s order in both paths.
 */
#include "sim/signal/input_generator.h"

#include <algorithm>
#include <cmath>

#include "sim/signal/vector_math.h"

namespace qrx::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mantissa width and exponent limit of a float format code; legacy codes 1-3 use a fixed exponent
// range.
struct FloatShape {
    int mantissaBits;
    int maxExponent;  // R for codes 1-3, the largest K otherwise
    bool legacy;
};

FloatShape floatShape(int code) {
    static const int kMb[] = {11, 12, 13, 14, 11, 12, 13, 14, 15, 16};
    int mb = kMb[(code - 1) % 10];
    // E.g. code 2 gives 12 mantissa bits and R = 16 - 12 = 4.
    if (code <= 3) return {mb, 16 - mb, true};
    // E.g. code 9 gives 15 bits with K up to 3, code 10 gives 16 bits with K up to 1, and codes
    // 5-8 allow K up to 7.
    int maxK = (code == 4 || code == 9) ? 3 : code == 10 ? 1 : 7;
    return {mb, maxK, false};
}

}  // namespace

InputGenerator::InputGenerator(const SignalSettings& settings) {
    setSettings(settings);
}

void InputGenerator::setSettings(const SignalSettings& settings) {
    settings_ = settings;
    for (unsigned p = 0; p < 4; ++p) {
        seed(p);
        prepared_[p].clear();
        for (const SignalComponent& c : settings.ports[p].components) {
            Prepared q{};
            q.kind = c.kind;
            // Level is in dB: 0 dB gives a tone amplitude of 1 and a noise sigma of 1/sqrt(2),
            // about 0.707.
            q.amplitude = c.kind == SignalComponent::Kind::Noise
                              ? std::pow(10.0, c.level / 20.0) / std::sqrt(2.0)
                              : std::pow(10.0, c.level / 20.0);
            q.omega = 2.0 * kPi * c.frequency;
            // Degrees to radians.
            q.phase = c.phase * (kPi / 180.0);
            q.value = c.value;
            q.every = c.every;
            q.f0 = c.frequency;
            q.df = c.frequency1 - c.frequency;
            q.period = c.period;
            q.twoPeriod = 2.0 * c.period;
            prepared_[p].push_back(q);
        }
        // Terms: |term| <= magnitude; the fast kernels add at most their stated
        // error per unit amplitude (|z| < 8.6 for noise); each of the
        // products and sums rounds differently in the two evaluations.
        double magnitude = 0, fastError = 0;
        for (const Prepared& q : prepared_[p]) {
            switch (q.kind) {
                case SignalComponent::Kind::Noise:
                    magnitude += 8.6 * std::fabs(q.amplitude);
                    fastError += 8.6 * std::fabs(q.amplitude) * (kFastTrigError + kFastRadiusError);
                    break;
                case SignalComponent::Kind::Dc:
                case SignalComponent::Kind::Impulse:
                    magnitude += std::fabs(q.value);
                    break;
                case SignalComponent::Kind::Tone:
                case SignalComponent::Kind::ComplexTone:
                    magnitude += std::fabs(q.amplitude);
                    fastError += std::fabs(q.amplitude) * kFastToneError;
                    break;
                default:  // chirp
                    magnitude += std::fabs(q.amplitude);
                    fastError += std::fabs(q.amplitude) * kFastTrigError;
            }
        }
        hasNoise_[p] = false;
        for (const Prepared& q : prepared_[p])
            hasNoise_[p] |= q.kind == SignalComponent::Kind::Noise;
        // Example: one tone of amplitude 1 gives magnitude 1 and rounding 3 * 2^-50, so the bound
        // is 2 * (kFastToneError + 3 * 2^-50). The factor 2 covers error in both evaluations.
        double rounding = static_cast<double>(prepared_[p].size() + 2) * 0x1p-50 * magnitude;
        errorBound_[p] = 2 * (fastError + rounding);
    }
}

// Restarts the port's noise sequence from its configured seed and drops queued Q words and the
// spare, so setSettings resets every port's stream.
void InputGenerator::seed(unsigned p) {
    PortState& s = ports_[p];
    s.rng.initByArray({settings_.ports[p].seed});
    s.pendingQ = {};
    s.haveSpare = false;
}

// Every: true when n - phase is a multiple of every, e.g. every 4 and phase 1 give n = 1, 5, 9.
// Rate: true when floor(n * rate / clkHz) steps up, e.g. rate = clkHz / 4 gives n = 3, 7, 11.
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

double InputGenerator::exactRadius(double u2) {
    // The Box-Muller radius sqrt(-2 ln(1 - u2)); u2 = 0 gives radius 0.
    return std::sqrt(-2.0 * std::log(1.0 - u2));
}

// A normal of a pair's four words by libm: the cosine's, handed out first,
// or the sine's.
double InputGenerator::exactNormal(const std::uint32_t* w, bool sine) {
    const double angle = pairAngle(w);
    return (sine ? std::sin(angle) : std::cos(angle)) * exactRadius(pairUniform(w));
}

// Each four words give two normals: the cosine one is returned now and the sine one is kept as
// spare. The next call returns that spare without drawing.
double InputGenerator::normal(PortState& s) {
    if (s.haveSpare) {
        s.haveSpare = false;
        return s.spare;
    }
    std::uint32_t w[4];
    s.rng.fill(w, 4);
    s.spare = exactNormal(w, true);
    s.haveSpare = true;
    return exactNormal(w, false);
}

// libm value of a non-noise component at clock n; noise gives 0 here because its draw changes
// state and is made by the callers.
double InputGenerator::exactTerm(const Prepared& c, std::int64_t n, double t) {
    switch (c.kind) {
        case SignalComponent::Kind::Tone:
        case SignalComponent::Kind::ComplexTone:
            return c.amplitude * std::cos(c.omega * t + c.phase);
        case SignalComponent::Kind::Chirp: {
            // tau restarts each period, and the phase derivative f0 + df * tau / period sweeps
            // linearly from frequency at tau = 0 to frequency1 at tau = period.
            double tau = std::fmod(t, c.period);
            return c.amplitude *
                   std::cos(2.0 * kPi * (c.f0 * tau + c.df * tau * tau / c.twoPeriod));
        }
        case SignalComponent::Kind::Dc:
            return c.value;
        case SignalComponent::Kind::Impulse:
            // Adding 0 instead of nothing can only turn -0 into +0, which
            // encodes the same.
            return n % c.every == 0 ? c.value : 0.0;
        case SignalComponent::Kind::Noise:
            break;
    }
    return 0;
}

// Sums the components at clock n in their listed order: re gets every term, im only the complex
// tones' sines.
void InputGenerator::evaluate(unsigned p, std::int64_t n, double clkHz, double& re, double& im) {
    double t = static_cast<double>(n) / clkHz;
    re = 0;
    im = 0;
    bool drewNoise = false;
    double z = 0;
    for (const Prepared& c : prepared_[p]) {
        switch (c.kind) {
            case SignalComponent::Kind::ComplexTone: {
                double arg = c.omega * t + c.phase;
                re += c.amplitude * std::cos(arg);
                im += c.amplitude * std::sin(arg);
                break;
            }
            case SignalComponent::Kind::Noise:
                // All noise components of a port share one z per clock, so normal() is called once
                // per evaluation however many noise entries there are.
                if (!drewNoise) {
                    z = normal(ports_[p]);
                    drewNoise = true;
                }
                re += c.amplitude * z;
                break;
            case SignalComponent::Kind::Impulse:
                if (n % c.every == 0) re += c.value;
                break;
            default:
                re += exactTerm(c, n, t);
        }
    }
}

void InputGenerator::encode(const PortFormat& format, double s, std::uint16_t& word,
                            std::uint8_t& exponent) {
    if (!format.floating) {
        word = encodeFixed(s);
        exponent = 0;
    } else {
        if (std::isnan(s)) s = 0;  // as encodeFixed: the cast below would be undefined
        FloatShape f = floatShape(format.code);
        // Legacy codes use their fixed R; other codes clamp the configured exponentRange to the
        // format's largest K.
        int r = f.legacy
                    ? f.maxExponent
                    : (format.exponentRange < f.maxExponent ? format.exponentRange : f.maxExponent);
        int mb = f.mantissaBits;
        double lo = -std::ldexp(1.0, mb - 1), hi = std::ldexp(1.0, mb - 1) - 1;
        double mt = 0;
        int e = r;
        bool fits = false;
        // Tries exponents from 0 up and keeps the first whose rounded mantissa fits. E.g. mb 12, r
        // 4, s 0.5: scales 2^15 down to 2^12 give mantissas 16384 to 2048, all above 2047. e = 4
        // gives 1024, which fits.
        for (e = 0; e <= r; ++e) {
            mt = std::floor(std::ldexp(s, mb - 1 + r - e) + 0.5);
            if (mt >= lo && mt <= hi) {
                fits = true;
                break;
            }
        }
        // Too large even at e = r: the mantissa is clamped at the coarsest scale, e.g. mb 12 and s
        // 2 give 4096, stored as 2047.
        if (!fits) {
            e = r;
            mt = std::floor(std::ldexp(s, mb - 1) + 0.5);
            mt = mt < lo ? lo : mt > hi ? hi : mt;
        }
        // The two's-complement mantissa is masked to mb bits and left-aligned, e.g. mb 12 with -1
        // gives 0xFFF0 and with 1024 gives 0x4000.
        std::uint32_t m =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(mt)) & ((1u << mb) - 1);
        word = static_cast<std::uint16_t>(m << (16 - mb));
        exponent = static_cast<std::uint8_t>(e);
    }
    // Offset binary flips the sign bit in both fixed and float words.
    if (format.offsetBinary) word ^= 0x8000;
}

void InputGenerator::clockPort(unsigned p, std::int64_t n, double clkHz, bool enabled) {
    PortState& st = ports_[p];
    const PortSignal& sig = settings_.ports[p];
    // A Q clock belongs to its pair: the Q word goes out and no new
    // evaluation starts on it, so "eni always" gives I, Q, I, Q, ...
    for (auto& q : st.pendingQ) {
        // A queued Q word takes its clock before the enable test below, so it goes out even when
        // eni is low; clock -1 frees the slot.
        if (q.clock != n) continue;
        st.word = q.word;
        st.exponent = q.exponent;
        q.clock = -1;
        return;
    }
    // Without an enable the port holds its last word and exponent and draws no noise.
    if (!enabled) return;
    double re, im;
    evaluate(p, n, clkHz, re, im);
    encode(sig.format, re, st.word, st.exponent);
    if (sig.complexDelay > 0) {
        // Slot 0 is used if it is free (clock < 0), otherwise slot 1. With complexDelay 1 the Q
        // word goes out at n + 1.
        auto& q = st.pendingQ[st.pendingQ[0].clock < 0 ? 0 : 1];
        encode(sig.format, im, q.word, q.exponent);
        q.clock = n + sig.complexDelay;
    }
}

// Only ports whose bit is set in readMask advance; the others keep their state and their noise
// sequence.
void InputGenerator::clock(std::int64_t n, double clkHz, unsigned readMask) {
    for (unsigned p = 0; p < 4; ++p)
        if (readMask & (1u << p)) clockPort(p, n, clkHz, eni(p, n, clkHz));
}

// Fills count samples for clocks n0 to n0 + count - 1, through the block path when blockable
// allows it, otherwise clock by clock through clockPort.
void InputGenerator::generate(unsigned p, std::int64_t n0, unsigned count, double clkHz,
                              std::uint16_t* word, std::uint8_t* exponent, std::uint8_t* eniPin) {
    if (blockable(p, n0)) {
        beginBlock(p, n0, count, clkHz);
        blockTerms(p, 0, count);
        if (blockHasNoise(p)) blockNoise(p);
        finishBlock(p, 0, count, word, exponent, eniPin);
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
    const PortSignal& sig = settings_.ports[p];
    if (sig.eni.kind != EniPattern::Kind::Always || sig.complexDelay != 0 || sig.format.floating)
        return false;
    // A Q word still queued for this block would have to be interleaved, which the block path does
    // not do.
    for (const auto& q : ports_[p].pendingQ)
        if (q.clock >= n0) return false;
    return true;
}

// Buffers only grow, so they are reused across blocks. z has count + 2 entries because pairs write
// two values at a time after the spare's slot.
void InputGenerator::beginBlock(unsigned p, std::int64_t n0, unsigned count, double clkHz) {
    Block& b = blocks_[p];
    b.start = n0;
    b.count = count;
    b.clkHz = clkHz;
    if (b.unsure.size() < count) b.unsure.resize(count);
    if (b.z.size() < count + 2) b.z.resize(count + 2);  // the last pair may run past
    b.terms.resize(prepared_[p].size());
    for (auto& t : b.terms)
        if (t.size() < count) t.resize(count);
    if (b.args.size() < count) b.args.resize(count);
    // The terms in the listed order: each component's own, sigma z for noise.
    b.termBase.clear();
    b.termScale.clear();
    for (std::size_t ci = 0; ci < prepared_[p].size(); ++ci) {
        bool noise = prepared_[p][ci].kind == SignalComponent::Kind::Noise;
        b.termBase.push_back(noise ? b.z.data() : b.terms[ci].data());
        b.termScale.push_back(noise ? prepared_[p][ci].amplitude : 1.0);
    }
}

// Fills entries k0 up to, but not including, k1 of every non-noise term's array.
void InputGenerator::blockTerms(unsigned p, unsigned k0, unsigned k1) {
    const auto& prepared = prepared_[p];
    Block& b = blocks_[p];
    const std::int64_t n0 = b.start;
    const double clkHz = b.clkHz;
    double* args = b.args.data();
    for (std::size_t ci = 0; ci < prepared.size(); ++ci) {
        const Prepared& c = prepared[ci];
        double* out = b.terms[ci].data();
        switch (c.kind) {
            case SignalComponent::Kind::Tone:
            case SignalComponent::Kind::ComplexTone:  // the real part only
                toneCosines(n0 + k0, clkHz, c.omega, c.phase, c.amplitude, out + k0, k1 - k0);
                break;
            case SignalComponent::Kind::Chirp:
                // Only a positive period uses chirpArguments; any other period takes exactTerm's
                // fmod formula clock by clock.
                if (c.period > 0) {
                    chirpArguments(n0 + k0, clkHz, c.period, c.f0, c.df, c.twoPeriod, args + k0,
                                   k1 - k0);
                } else {
                    for (unsigned k = k0; k < k1; ++k) {
                        double t = static_cast<double>(n0 + k) / clkHz;
                        double tau = std::fmod(t, c.period);
                        args[k] = 2.0 * kPi * (c.f0 * tau + c.df * tau * tau / c.twoPeriod);
                    }
                }
                fastCosines(args + k0, c.amplitude, out + k0, k1 - k0);
                break;
            case SignalComponent::Kind::Dc:
            case SignalComponent::Kind::Impulse:
                // DC and impulse values are already exact and ignore t, so 0.0 is passed for it.
                for (unsigned k = k0; k < k1; ++k) out[k] = exactTerm(c, n0 + k, 0.0);
                break;
            case SignalComponent::Kind::Noise:
                break;
        }
    }
}

// One z per clock, as normal() would hand them out: the spare left by the
// previous block first, then pairs (cos part, sin part). Angles and radii
// are kept for exactValue(); an odd end leaves the last sine as the spare.
void InputGenerator::blockNoise(unsigned p) {
    PortState& st = ports_[p];
    Block& b = blocks_[p];
    const unsigned count = b.count;
    // The spare is used only when there is at least one clock to take it.
    b.startSpare = st.haveSpare && count > 0;
    b.spare = st.spare;
    unsigned first = b.startSpare ? 1 : 0;
    if (b.startSpare) {
        b.z[0] = st.spare;
        st.haveSpare = false;
    }
    unsigned fresh = count - first;
    // E.g. count 5 with a spare: first 1, fresh 4, 2 pairs filling z[1..4]. Without a spare: fresh
    // 5, 3 pairs filling z[0..5], and the sine at z[5] becomes the next spare instead.
    unsigned pairs = (fresh + 1) / 2;
    // Two uniforms of two words each per pair, u1 first; the pairs' z go
    // after the spare.
    if (b.words.size() < 4 * pairs) b.words.resize(4 * pairs);
    st.rng.fill(b.words.data(), 4 * pairs);
    fastNormalPairs(b.words.data(), pairs, b.z.data() + first);
    if (fresh % 2 == 1) {
        // The spare is recomputed with libm rather than taken from the fast kernel, so it equals
        // what normal() would hand out.
        st.spare = exactNormal(&b.words[4 * (pairs - 1)], true);
        st.haveSpare = true;
    }
}

// Draws the words for the next block as blockNoise would, but stores them in the next* fields
// without computing any z. startNoise then moves them into place, and noisePairs turns them into z
// part by part.
void InputGenerator::drawNoiseWords(unsigned p, unsigned count) {
    PortState& st = ports_[p];
    Block& b = blocks_[p];
    b.nextStartSpare = st.haveSpare && count > 0;
    b.nextSpare = st.spare;
    unsigned first = b.nextStartSpare ? 1 : 0;
    if (b.nextStartSpare) st.haveSpare = false;
    unsigned fresh = count - first;
    unsigned pairs = (fresh + 1) / 2;
    b.nextPairs = pairs;
    if (b.nextWords.size() < 4 * pairs) b.nextWords.resize(4 * pairs);
    st.rng.fill(b.nextWords.data(), 4 * pairs);
    if (fresh % 2 == 1) {
        // The last pair's sine is left over for the block after.
        st.spare = exactNormal(&b.nextWords[4 * (pairs - 1)], true);
        st.haveSpare = true;
    }
}

void InputGenerator::startNoise(unsigned p) {
    Block& b = blocks_[p];
    b.startSpare = b.nextStartSpare;
    b.spare = b.nextSpare;
    // z[0] gets the spare here because noisePairs writes only from index first onward.
    if (b.startSpare) b.z[0] = b.spare;
    std::swap(b.words, b.nextWords);
    b.pairs = b.nextPairs;
}

void InputGenerator::noisePairs(unsigned p, unsigned part, unsigned parts) {
    Block& b = blocks_[p];
    // Splits the pairs evenly, e.g. 10 pairs in 3 parts give 0-3, 3-6 and 6-10; the 64-bit product
    // keeps pairs * part from overflowing.
    unsigned j0 = static_cast<unsigned>(std::uint64_t{b.pairs} * part / parts);
    unsigned j1 = static_cast<unsigned>(std::uint64_t{b.pairs} * (part + 1) / parts);
    unsigned first = b.startSpare ? 1 : 0;
    fastNormalPairs(b.words.data() + 4 * j0, j1 - j0, b.z.data() + first + 2 * j0);
}

// Clock k of the block, summed from libm's values in the listed order.
double InputGenerator::exactValue(unsigned p, unsigned k) const {
    const Block& b = blocks_[p];
    std::int64_t n = b.start + k;
    double t = static_cast<double>(n) / b.clkHz;
    double re = 0;
    for (const Prepared& c : prepared_[p]) {
        if (c.kind != SignalComponent::Kind::Noise) {
            re += exactTerm(c, n, t);
            continue;
        }
        double z;
        unsigned first = b.startSpare ? 1 : 0;
        if (k < first) {
            z = b.spare;
        } else {
            // Clock k uses z index k - first, pair (k - first) / 2, and takes the sine when that
            // index is odd. E.g. with a spare, k = 4 gives pair 1, sine.
            const std::uint32_t* w = &b.words[4 * ((k - first) / 2)];
            z = exactNormal(w, (k - first) % 2 == 1);
        }
        re += c.amplitude * z;
    }
    return re;
}

void InputGenerator::finishBlock(unsigned p, unsigned k0, unsigned k1, std::uint16_t* word,
                                 std::uint8_t* exponent, std::uint8_t* eniPin) {
    Block& b = blocks_[p];
    const PortSignal& sig = settings_.ports[p];
    const std::uint16_t flip = sig.format.offsetBinary ? 0x8000 : 0;
    // A port with no components gives zero words (offset binary then flips them to 0x8000).
    if (b.termBase.empty()) {
        std::fill(word + k0, word + k1, std::uint16_t{0});  // silence
    } else {
        std::uint32_t* unsure = b.unsure.data() + k0;
        const unsigned n = encodeSumWithin(b.termBase.data(), b.termScale.data(),
                                           static_cast<unsigned>(b.termBase.size()), k0, k1,
                                           errorBound_[p], word, unsure);
        // Each clock that encodeSumWithin could not settle within errorBound_ is re-encoded from
        // the libm sum, so the result matches the per-clock path.
        for (unsigned j = 0; j < n; ++j) word[unsure[j]] = encodeFixed(exactValue(p, unsure[j]));
    }
    if (flip)
        for (unsigned k = k0; k < k1; ++k) word[k] ^= flip;
    // The block path is always fixed point with eni high; exponent and eniPin may be null.
    if (exponent) std::fill(exponent + k0, exponent + k1, std::uint8_t{0});
    if (eniPin) std::fill(eniPin + k0, eniPin + k1, std::uint8_t{1});
    // Once the block's last clock is written, the port keeps that word, the same as clockPort
    // would leave it.
    if (k1 == b.count && k1 > 0) {
        ports_[p].word = word[k1 - 1];
        ports_[p].exponent = 0;
    }
}

}  // namespace qrx::sim
