// One receive channel's configuration record, its bounds records and the
// functions that give them their start values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qrx {

inline constexpr int kChannelCount = 4;
inline constexpr int kSlotCount = 7;

// Fields in record order. Codes are the stored integers; the menus show
// their texts. Text fields are paths as the menus store them.
struct ChannelConfig {
    double sampleRate = 0;               // CLKIN rate of the channel, Hz
    std::int16_t inputMode = 0;          // 0 gated, 1 interpolated
    std::int16_t inputFloatFormat = 0;   // 0 fixed, 1..10 floating-point formats
    std::int16_t exponentRange = 0;      // k means 6k dB; no bounds
    std::int16_t inputOffsetBinary = 0;  // 0 twos complement, 1 offset binary
    std::int16_t complexInput =
        0;  // bit 0 complex, bit 1 Q 1 clock after I, bit 2 USB/LSB; no bounds
    std::int16_t inputSource =
        0;  // 0..3 AIN..DIN, 4 ENI bit enabled, 5 ENI bit disabled, 6 ENI pulse
    std::int16_t eniBitMode = 0;
    std::int16_t eniEnabled = 0;
    std::int16_t demuxDelay = 0;
    std::int16_t pnEnable = 0;            // 1 exactly when pnLevel > -108.37
    double pnLevel = 0;                   // dBFS
    double ncoCenterFrequency = 0;        // Hz, signed
    std::int16_t phaseOffsetCoarse = 0;   // 45 degree steps (QRX74310)
    std::int16_t phaseOffsetFine = 0;     // 16-bit phase word (QRV7431); no bounds
    std::int16_t carrierOffsetInput = 0;  // 0 disabled, 1 8 bit, 2 16, 3 24, 4 32 bit
    std::int16_t cicOrder = 0;            // 0 bypasses the CIC
    std::int32_t cicDecimation = 0;
    std::int16_t filterSpec = 0;    // 0 imported program, 1 basic chain
    std::string filterProgramFile;  // with extension; no bounds
    std::int16_t fir1Source = 0;    // 0 coefficient file, 1..5 HB1..HB5, 6 bypassed
    std::int16_t fir2Source = 0;
    std::int16_t fir3Source = 0;
    std::string fir1CoefFile;  // without extension (.imp implied); no bounds
    std::string fir2CoefFile;
    std::string fir3CoefFile;
    std::int16_t fir1Decimation = 0;
    std::int16_t fir2Decimation = 0;
    std::int16_t fir3Decimation = 0;
    std::int16_t resamplerEnable = 0;
    double resamplerRate = 0;            // Hz
    std::int16_t timingOffsetInput = 0;  // codes as carrierOffsetInput
    std::int16_t interpHalfbands = 0;
    std::int16_t outputPath = 0;   // 0 direct, 1 direct with serial output, 2 FIFO and AGC
    std::int16_t fifoDelay = 0;    // -1 automatic
    std::int16_t phaseOutput = 0;  // 0 dp/dt, 1 phase
    std::int16_t magGain = 0;
    std::int16_t dpdtDelay = 0;
    std::int16_t phaseGain = 0;
    double agcThreshold = 0;  // dBFS
    double agcMinGain = 0;    // dB
    double agcMaxGain = 0;    // dB
    double agcAttack0 = 0;    // dB per output sample
    double agcDecay0 = 0;
    double agcAttack1 = 0;
    double agcDecay1 = 0;
    std::int16_t agcSettleMode = 0;  // 0 median, 1 mean
    std::int16_t syncPosition = 0;   // 0 early, 1 late, 2 with the first bit
    std::int16_t syncPolarity = 0;   // 0 active low, 1 active high
    std::int16_t outputDelay = 0;
    std::array<std::int16_t, kSlotCount> out1SlotType{};
    std::array<std::int16_t, kSlotCount> out1SlotFormat{};
    std::array<std::int16_t, kSlotCount> out1SlotSync{};
    std::array<std::int16_t, kSlotCount> out2SlotType{};
    std::array<std::int16_t, kSlotCount> out2SlotFormat{};
    std::int16_t syncLoadCarrierNco = 0;
    std::int16_t syncResetCic = 0;
    std::int16_t syncResetFir = 0;
    std::int16_t syncResetAgc = 0;
    std::int16_t syncResetOutput = 0;
    std::int16_t syncLoadTimingNco = 0;
    std::int16_t reserved = 0;  // kept in the file only
    std::int16_t syncClearCarrierNco = 0;
    std::int16_t syncClearTimingNco = 0;
    std::array<std::int16_t, kChannelCount> routeOut1{};  // pins SD1A..SD1D
    std::array<std::int16_t, kChannelCount> routeOut2{};  // pins SD2A..SD2D
    std::int16_t fir1StartOffset = 0;
    double importedDecimation = 0;  // no bounds (the menu uses 1.0 to 1.0e8)

    bool operator==(const ChannelConfig&) const = default;
};

// The lower and the upper bound record have exactly the fields of the
// configuration record; fields without bounds stay zero and are never read.
using ChannelLimits = ChannelConfig;

// Every default of the record; routing depends on the channel (0 to 3).
void setChannelDefaults(ChannelConfig& config, int channel);
void fillChannelLowerLimits(ChannelLimits& lower);
void fillChannelUpperLimits(ChannelLimits& upper);

}  // namespace qrx
