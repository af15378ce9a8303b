/*
 * Turns one channel's configuration into the chip's register image and writes it as a register
 * value file. computeChannelImage first fills the instructions, coefficients and engine registers,
 * from a compiled basic chain or an imported program, and then computeControlRegisters writes the
 * control registers on top. formatChannelRegisterFile renders the image as address and value
 * lines. computeChannelRegisters writes that file and adds the resource report for a basic chain.
 * Each helper in the unnamed namespace packs one setting into a bit field and zeroes or clamps
 * values out of range.
 */
#include "regcalc/channel_registers.h"

#include <cmath>
#include <cstdio>

#include "regcalc/engine_program.h"
#include "regcalc/fixed_width.h"
#include "regcalc/resource_report.h"
#include "regcalc/signal_path.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

std::uint32_t flag(bool condition, int bit) {
    return condition ? 1u << bit : 0u;
}

// Converts dB to a linear amplitude times 262144, rounds half up and caps the result at 0xFFFF:
// -20 dB gives 26214.4 + 0.5, so 26214, and 0 dB would give 262144, so it is capped.
std::uint32_t pnLevelWord(double pnLevel) {
    std::int64_t v = floorToInt64(std::pow(10.0, pnLevel / 20.0) * 262144.0 + 0.5);
    if (v > 0xFFFF) v = 0xFFFF;
    return wrapToU32(v) & 0xFFFF;
}

// Nearest integer, the lower one exactly halfway; the chip takes it negated.
std::uint32_t ncoFrequencyWord(double frequency, double sampleRate) {
    // With frequency 1 and sampleRate 4, v is 2^30 and the word is 0 - 0x40000000 = 0xC0000000; v
    // = 2.5 rounds down to 2.
    const double v = 4294967296.0 * frequency / sampleRate;
    const std::uint32_t nearest = wrapToU32(truncToInt64(std::ceil(v - 0.5)));
    return 0u - nearest;
}

std::uint32_t carrierOffsetCode(std::int16_t width) {
    static constexpr std::uint32_t kCodes[] = {0, 1, 3, 5, 7};
    return width >= 0 && width <= 4 ? kCodes[width] : 0;
}

std::uint32_t cicBypassMask(std::int16_t order) {
    // Order 0 gives 0x3E00, and each higher order clears the next bit down; order 2 gives 0x0E00.
    // Order 5, or any order out of range, gives 0.
    static constexpr std::uint32_t kMasks[] = {0x3E00, 0x1E00, 0x0E00, 0x0600, 0x0200, 0};
    return order >= 0 && order <= 5 ? kMasks[order] : 0;
}

std::uint32_t agcSlewCode(double rate, std::int16_t settleMode) {
    if (!(rate > 0.0)) return 0;
    const double k = settleMode == 1 ? 1.0 : 3.0;
    double e = std::ceil(std::log2(rate / k + 1e-8));
    if (e > 0.0) e = 0.0;
    double m = rate / k / std::ldexp(1.0, static_cast<int>(e));
    if (m > 0.9375) m = 0.9375;
    const std::int64_t exponent = truncToInt64(e);
    return wrapToU32(((exponent + 15) & 0xF) * 16 + (truncToInt64(m * 16.0) & 0xF));
}

// Packs a 4-bit count of 6.020599913 dB steps (at most 15) with a 12-bit mantissa holding the
// remaining linear ratio minus 1, in 4096ths. Gain 10 gives exponent 1 and a remainder of about
// 1.5811, so the mantissa is 2380 and the code is 0x194C.
std::uint32_t agcGainCode(double gain) {
    std::int64_t e = floorToInt64(gain * 0.1660964047520824);
    if (e > 15) e = 15;
    const double rest = std::pow(10.0, (gain - static_cast<double>(e) * 6.020599913) / 20.0);
    std::int64_t m = floorToInt64((rest - 1.0) * 4096.0 + 0.5);
    if (m > 0xFFF) m = 0xFFF;
    return wrapToU32((e & 0xF) * 4096 + (m & 0xFFF));
}

// Sync goes in bit 7, format in bits 3..6 and type in bits 0..2: type 2, format 5 with sync gives
// 0xAA.
std::uint32_t slotByte(std::int16_t type, std::int16_t format, bool sync) {
    return flag(sync, 7) | (wrapToU32(format) & 0xF) << 3 | (wrapToU32(type) & 7);
}

// The shift is 45 minus the bit growth: order 5 at decimation 16 grows 20 bits, so the shift is
// 25. The QRX74310 caps it at 31 in 5 bits. The QRV7431 subtracts the exponent range for float
// formats 4 and up and keeps 6 bits.
std::uint32_t cicShift(const ChannelConfig& c, std::int64_t effectiveDecimation, bool qrv) {
    const double growth =
        std::ceil(c.cicOrder * std::log2(static_cast<double>(effectiveDecimation)));
    // Within 0 to 45 as the other hand-edited values are kept in range: a
    // CIC never shrinks its signal, and a decimation of 0 (growth -inf)
    // would otherwise overflow the shift below.
    std::int64_t b = std::isnan(growth) ? 0 : truncToInt64(growth);
    if (b > 45) b = 45;
    if (b < 0) b = 0;
    if (!qrv) {
        std::int64_t shift = 45 - b;
        if (shift > 31) shift = 31;
        return wrapToU32(shift) & 0x1F;
    }
    std::int64_t shift = 45 - b;
    if (c.inputFloatFormat >= 4) shift -= c.exponentRange;
    return wrapToU32(shift) & 0x3F;
}

}  // namespace

// Format 6 takes kLow 1 and kHigh 2, which gives 0x20080. A negative code gives 0, as does a code
// above the target's largest, such as 6 when qrxLargestCode is 4.
std::uint32_t numberFormatBits(std::int16_t format, std::int16_t targetDevice, int qrxLargestCode) {
    // Bits 8,7 then 17,16 for the codes 0..10.
    static constexpr std::uint32_t kLow[] = {0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    static constexpr std::uint32_t kHigh[] = {0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3};
    const int largest = targetDevice == kTargetQrv7431 ? 10 : qrxLargestCode;
    if (format < 0 || format > largest) return 0;
    return kLow[format] << 7 | kHigh[format] << 16;
}

// Call this only after the program is in the image: registers 4 and 16..20 are ORed onto what the
// image holds, and registers 7..13 are left as they are.
void computeControlRegisters(ChannelConfig& c, const CommonConfig& common,
                             ChannelRegisterImage& image) {
    const bool qrv = common.targetDevice == kTargetQrv7431;
    auto& reg = image.registers;

    // This is read before the reset below, so on the QRX74310 a format above 4 still sets bit 9
    // while its format bits come from code 0.
    const bool floating = c.inputFloatFormat != 0;
    if (!qrv && c.inputFloatFormat > 4) c.inputFloatFormat = 0;
    const std::int16_t source = c.inputSource > 4 ? 4 : c.inputSource;
    reg[0] = flag(c.pnEnable != 0, 0) | flag(c.timingOffsetInput != 0, 1) |
             flag(c.carrierOffsetInput != 0, 2) | flag(c.inputMode != 0, 3) |
             (wrapToU32(c.demuxDelay) & 7) << 4 |
             numberFormatBits(c.inputFloatFormat, common.targetDevice, 4) | flag(floating, 9) |
             flag(c.inputOffsetBinary != 0, 10) | flag(c.eniEnabled == 0, 11) |
             flag(c.eniBitMode != 0, 12) | (wrapToU32(source) & 7) << 13;
    if (qrv) {
        const std::int16_t range = c.inputFloatFormat < 4 ? 7 : c.exponentRange;
        reg[0] |= (wrapToU32(range) & 7) << 18 | (wrapToU32(c.complexInput) & 7) << 22;
    }

    reg[1] = pnLevelWord(c.pnLevel);

    // On the QRV7431 an odd complexInput doubles the decimation: 8 becomes 16, so register 2 holds
    // 15, and the CIC shift uses 16 too.
    const std::int64_t m =
        qrv && (c.complexInput & 1) ? 2 * std::int64_t{c.cicDecimation} : c.cicDecimation;
    reg[2] = wrapToU32(m - 1);
    reg[3] = 3;

    reg[4] |= carrierOffsetCode(c.carrierOffsetInput) | flag(c.syncLoadCarrierNco != 0, 3) |
              flag(c.syncClearCarrierNco != 0, 4) | cicBypassMask(c.cicOrder) |
              cicShift(c, m, qrv) << 14;
    if (!qrv) reg[4] |= (wrapToU32(c.phaseOffsetCoarse) & 7) << 6;

    reg[5] = ncoFrequencyWord(c.ncoCenterFrequency, c.sampleRate);
    reg[6] = 0;
    reg[14] = 0;
    reg[15] = 0;

    reg[16] |= agcSlewCode(c.agcAttack0, c.agcSettleMode) |
               agcSlewCode(c.agcAttack1, c.agcSettleMode) << 8 |
               agcSlewCode(c.agcDecay0, c.agcSettleMode) << 16 |
               agcSlewCode(c.agcDecay1, c.agcSettleMode) << 24;
    reg[17] |= agcGainCode(c.agcMaxGain) << 16 | agcGainCode(c.agcMinGain);
    // 0 dB gives 13490.76, which rounds down to 13490 (0x34B2) and fits the 15 bits.
    reg[18] |=
        wrapToU32(floorToInt64(std::pow(10.0, c.agcThreshold / 20.0) * 13490.260033536 + 0.5)) &
        0x7FFF;
    // The delay is stored minus one, so a delay of 1 is written as 0; bit 7 is always set.
    reg[19] |= (wrapToU32(c.dpdtDelay - 1) & 7) | (wrapToU32(c.phaseGain) & 3) << 3 |
               flag(c.phaseOutput != 1, 5) | flag(true, 7) | flag(c.agcSettleMode == 1, 8);

    std::uint32_t r20 = wrapToU32(c.outputDelay) & 0xFFF;
    for (int p = 0; p < kChannelCount; ++p) {
        r20 |= flag(c.routeOut2[p] == 1, 12 + p) | flag(c.routeOut1[p] == 1, 16 + p);
    }
    // syncPosition 1 sets bit 24, any other nonzero value sets bit 25, and 0 sets neither.
    r20 |= (wrapToU32(c.magGain) & 3) << 20 | flag(c.syncPosition == 1, 24) |
           flag(c.syncPosition != 0 && c.syncPosition != 1, 25) | flag(c.syncPolarity != 1, 28);
    reg[20] |= r20;

    // These are cleared because the slot loop ORs into them; words from an imported program would
    // otherwise mix in.
    for (int reg21 = 0; reg21 < 4; ++reg21) reg[21 + reg21] = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        // Slots 0..3 fill registers 21 (output 1) and 23 (output 2) from the low byte up, and
        // later slots go to 22 and 24; output 2 never carries sync.
        const int shift = 8 * (i % 4);
        const int offset = i < 4 ? 0 : 1;
        reg[21 + offset] |= slotByte(c.out1SlotType[i], c.out1SlotFormat[i], c.out1SlotSync[i] != 0)
                            << shift;
        reg[23 + offset] |= slotByte(c.out2SlotType[i], c.out2SlotFormat[i], false) << shift;
    }
    reg[25] = 0;
    reg[26] = 0;
    reg[27] = 0;
    // The value is sign-extended, so a fine offset of -1 is written as 0xFFFFFFFF.
    reg[28] = qrv ? static_cast<std::uint32_t>(static_cast<std::int32_t>(c.phaseOffsetFine)) : 0;
}

// Each line is 16 characters: (0x1005, 3) gives "1005  00000003 \n".
std::string registerLine(std::uint32_t address, std::uint32_t value) {
    char line[32];
    std::snprintf(line, sizeof line, "%04X  %08lX \n", static_cast<unsigned>(address),
                  static_cast<unsigned long>(value));
    return line;
}

std::string formatChannelRegisterFile(const ChannelRegisterImage& image, int channel,
                                      std::int16_t targetDevice) {
    // Channel 2 writes its registers from 0x2000, its instructions from 0x2100 and its
    // coefficients from 0x2440.
    const std::uint32_t base = static_cast<std::uint32_t>(channel) * 0x1000;
    const int registers = targetDevice == kTargetQrv7431 ? 29 : 28;
    std::string text;
    text.reserve(349 * 16);
    for (int k = 0; k < registers; ++k) text += registerLine(base + k, image.registers[k]);
    for (int j = 0; j < kInstructionWords; ++j) {
        text += registerLine(base + 0x100 + j, image.instructions[j]);
    }
    for (int j = 0; j < kCoefficientWords; ++j) {
        text += registerLine(base + 0x440 + j, image.coefficients[j]);
    }
    return text;
}

ChannelComputation computeChannelImage(Console& console,
                                       std::array<ChannelConfig, kChannelCount>& channels,
                                       const CommonConfig& common, double inputClockRate,
                                       int cascadeMode, int channel) {
    ChannelComputation out;
    if (channel < 0 || channel >= kChannelCount) {
        out.hasImage = false;
        out.status = 1;
        return out;
    }
    ChannelConfig& config = channels[channel];
    // A failed coefficient load only sets status; a program file that cannot be opened leaves no
    // image at all.
    out.basicChain = config.filterSpec == 1;
    if (out.basicChain) {
        out.status |= buildFilterProgram(console, channels, common, channel, cascadeMode,
                                         inputClockRate, out.image, out.chain);
    } else if (loadImportedProgram(console, config.filterProgramFile, out.image) != 0) {
        out.hasImage = false;
        out.status = 1;
        return out;
    }
    // This runs last, so the control registers land on top of the compiled or imported words.
    computeControlRegisters(config, common, out.image);
    return out;
}

ResourceReportInputs resourceReportInputs(Console& console,
                                          const std::array<ChannelConfig, kChannelCount>& channels,
                                          const CommonConfig& common, double inputClockRate,
                                          int channel) {
    const CompositeDecimation d0 = compositeDecimation(console, channel, common, channels, true);
    double serialClock = 0.0;
    // Codes 1..5 divide the input clock by 1, 2, 4, 8 or 16, so code 3 gives a quarter of it; any
    // other code gives 0.
    if (common.serialClockRate >= 1 && common.serialClockRate <= 5) {
        serialClock = inputClockRate / std::ldexp(1.0, common.serialClockRate - 1);
    }
    return ResourceReportInputs{inputClockRate,   channels[d0.sourceChannel].sampleRate,
                                d0.sourceChannel, channel,
                                d0.decimation,    serialClock};
}

int computeChannelRegisters(Console& console, std::array<ChannelConfig, kChannelCount>& channels,
                            const CommonConfig& common, double inputClockRate, int cascadeMode,
                            const std::string& baseName, int channel) {
    const ChannelComputation computed =
        computeChannelImage(console, channels, common, inputClockRate, cascadeMode, channel);
    if (!computed.hasImage) return 1;
    int status = computed.status;
    const ChannelConfig& config = channels[channel];

    const std::string path = baseName + ".r" + std::to_string(channel);
    if (!writeFileAtomically(
            path, formatChannelRegisterFile(computed.image, channel, common.targetDevice))) {
        reportFileNotOpened(console, path);
        return 1;
    }
    // An imported program has no chain to report on, so it stops here with the image step's
    // status.
    if (!computed.basicChain) return status;

    const ResourceReportInputs in =
        resourceReportInputs(console, channels, common, inputClockRate, channel);
    status |= writeResourceReport(console, in, config, baseName, computed.chain);
    return status;
}

}  // namespace qrx
