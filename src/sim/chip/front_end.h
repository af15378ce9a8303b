// The front end of a channel: input selection and enable (gated,
// interpolated, complex pairs), format decoding, PN, carrier NCO and mixer,
// QRX coarse phase rotation and CIC decimation.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip/cic.h"
#include "sim/chip/input_decoder.h"
#include "sim/chip/nco.h"

namespace qrx::sim {

class Chip;

// A channel's registers as the front end uses them, taken once per run of
// clocks (registers only change between clocks).
struct FrontEndConfig {
    unsigned source = 0;  // 0-3 port A-D, 4 the uP register
    bool eniBitMode = false;
    bool eniBit = false;
    unsigned demuxDelay = 0;
    bool interpolated = false;
    bool complexInput = false;
    unsigned pairDelay = 2;
    bool conjugate = false;
    bool pnEnabled = false;
    std::int64_t pnLevel = 0;  // L * 2^k
    InputDecoder decoder;
    std::uint32_t ncoStepOffset = 0;  // carrier offset word * 2^(32-w)
    std::uint32_t phaseOffset = 0;    // QRV reg 28 word * 2^16
    bool coarseRotation = false;
    std::int64_t rotCos = 0, rotSin = 0;
    unsigned cicOrder = 5;
    std::uint32_t cicDecimation = 1;
    unsigned cicShift = 0;

    static FrontEndConfig fromChip(const Chip& chip, unsigned c, std::int64_t carrierOffset);
};

// What the board and the chip-wide blocks put on a channel's inputs this clock.
struct ClockInputs {
    std::uint16_t word;
    std::uint8_t exponent;
    bool eniPin;
    bool pnBit;
};

struct FrontEnd {
    std::uint8_t enableHistory = 0;  // bit i = EN of clock n - i
    bool pairOpen = false;
    unsigned pairWait = 0;
    std::int64_t pairI = 0;
    std::uint32_t ncoActive = 0;
    std::uint32_t ncoPhase = 0;
    Cic cic;
    Cic cicQ;
    // Last CIC output, for the monitor of an unobserved front end.
    std::int32_t outI = 0, outQ = 0;

    void resetPairs() {
        pairOpen = false;
        pairWait = 0;
    }

    // One clock. Returns true with (i, q) when the CIC forms an output.
    bool clock(const FrontEndConfig& cfg, const ClockInputs& in, std::int32_t& i, std::int32_t& q);

    struct Output {
        std::uint32_t index;  // clock within the chunk
        std::int32_t i, q;
    };
    // A chunk of clocks; inputs per clock from arrays. Returns outputs written.
    // With `ncoMsbChanges`, the clock from which NCO accumulator bit 31 shows
    // each new level (first clock of the chunk `start`) is added to it.
    unsigned runChunk(const FrontEndConfig& cfg, unsigned count, const std::uint16_t* word,
                      const std::uint8_t* exponent, const std::uint8_t* eniPin,
                      const std::uint8_t* pnBits, Output* out,
                      std::vector<std::int64_t>* ncoMsbChanges = nullptr, std::int64_t start = 0);

  private:
    template <unsigned Order, bool Coarse, bool Narrow>
    unsigned runReal(const FrontEndConfig& cfg, unsigned count, const std::uint16_t* word,
                     const std::uint8_t* exponent, const std::uint8_t* eniPin,
                     const std::uint8_t* pnBits, Output* out);
    bool step(const FrontEndConfig& cfg, std::int64_t ui, std::int64_t uq, bool complex,
              unsigned cicSteps, std::int32_t& i, std::int32_t& q);
};

}  // namespace qrx::sim
