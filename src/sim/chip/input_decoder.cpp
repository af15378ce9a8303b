/*
 * Builds an input decoder from an input register: the offset-binary flag and, when bit 9 is set, a
 * floating format chosen by code c (bits 7 and 8) and, on QRV, e2 (bits 16 and 17). Combinations
 * with no floating format stay fixed point. DetectorConfig reads the same input fields plus a
 * control word holding the level detector's mode, leak, interval and rectification.
 */
#include "sim/chip/input_decoder.h"

namespace qrx::sim {

InputDecoder InputDecoder::fromRegister(std::uint32_t reg0, bool qrv) {
    InputDecoder d;
    d.offsetBinary = (reg0 >> 10) & 1u;
    if (!((reg0 >> 9) & 1u)) return d;
    unsigned c = (reg0 >> 7) & 3u;
    unsigned e2 = qrv ? (reg0 >> 16) & 3u : 0u;
    unsigned mb = 0, eb = 0;
    bool extended = false;
    switch (e2) {
        case 0:
            // For example, c = 1 gives 12 mantissa bits and exponent mask 7, and c = 3 keeps only
            // 2 exponent bits.
            mb = 11 + c;
            eb = c == 3 ? 2 : 3;
            extended = qrv && c == 3;
            break;
        case 2:
            mb = 11 + c;
            eb = 3;
            extended = true;
            break;
        case 3:
            if (c >= 2) return d;  // fixed point
            mb = 15 + c;
            eb = c == 0 ? 2 : 1;
            extended = true;
            break;
        default:
            return d;  // fixed point
    }
    d.floating = true;
    d.mantissaBits = mb;
    d.exponentMask = (1u << eb) - 1;
    if (extended) {
        // k is clamped to the largest exponent this mantissa and exponent pair allows.
        unsigned maxK = (mb == 14 && eb == 2) || mb == 15 ? 3 : mb == 16 ? 1 : 7;
        unsigned k = (reg0 >> 18) & 7u;
        d.k = k > maxK ? maxK : k;
        d.expShift = 16 - mb;
        d.expLimit = d.k;
    } else {
        // For example, 12 mantissa bits give an exponent limit of 4.
        d.expLimit = 16 - mb;
    }
    return d;
}

}  // namespace qrx::sim

#include "sim/chip/level_detector.h"

namespace qrx::sim {

DetectorConfig DetectorConfig::fromRegisters(std::uint32_t input, std::uint32_t control, bool qrv) {
    DetectorConfig d;
    unsigned src = (input >> 13) & 7u;
    d.source = src >= 4 ? 4 : src;
    d.eniBit = !((input >> 11) & 1u);
    d.eniBitMode = (input >> 12) & 1u;
    d.demuxDelay = (input >> 4) & 7u;
    d.decoder = InputDecoder::fromRegister(input, qrv);
    unsigned mb = (control >> 16) & 3u;
    bool notLeaky = (input >> 3) & 1u;
    d.sampleMonitor = mb == 1;
    // Input bit 3 clear selects Leaky whatever the control bits say.
    d.mode = !notLeaky ? Mode::Leaky : mb == 2 ? Mode::Peak : Mode::Integrator;
    static const unsigned kLeak[] = {0, 8, 12, 16};
    d.leak = kLeak[(control >> 18) & 3u];
    // A zero interval field means 65536.
    d.interval = (control & 0xFFFFu) == 0 ? 65536u : (control & 0xFFFFu);
    d.freeRun = (control >> 20) & 1u;
    d.rectify = (control >> 21) & 1u;
    return d;
}

}  // namespace qrx::sim
