// The chip-wide and board record, its bounds records and the functions that
// give them their start values.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

// Fields in record order (the .top file uses its own line order).
struct CommonConfig {
    double inputClockRate = 0;         // board CLKIN, Hz
    std::int16_t serialClockRate = 0;  // 0 disabled, 1 CLK, 2 CLK/2 .. 5 CLK/16
    std::int16_t serialClockPolarity = 0;
    std::int16_t spare4 = 0;  // spares: carried from file to file only
    std::int16_t spare5 = 0;
    std::int16_t spare6 = 0;
    std::int16_t detectorMode = 0;  // 0 leaky integrator, 1 peak, 2 integrator
    std::int16_t detectorFloatFormat = 0;
    std::int16_t detectorExponentRange = 0;
    std::int16_t detectorOffsetBinary = 0;
    std::int16_t detectorExtraBits = 0;   // no bounds; no menu edits it
    std::int16_t detectorSource = 0;      // 0..3 AIN..DIN, 4..6 microprocessor input
    std::int16_t detectorEniBitMode = 0;  // follows detectorSource
    std::int16_t detectorEniOff = 0;      // follows detectorSource
    std::int16_t detectorDemuxDelay = 0;
    std::int16_t detectorModeBits = 0;
    std::int16_t detectorLeakFactor = 0;
    std::int16_t detectorRectify = 0;
    std::int32_t detectorInterval = 0;  // 1..65536 samples, 65537 free run
    std::array<std::int16_t, 32> spareTable{};
    std::uint32_t spareWord = 0;
    // >= 1: parallel-port I/O base (888 LPT1, 632 LPT2, 956 LPT3);
    // <= 0: USB interface board number -boardPort.
    std::int16_t boardPort = 0;
    std::int16_t boardSelect = 0;
    std::int16_t fir0Input = 0;
    std::int16_t fir1Input = 0;
    std::int16_t fir2Input = 0;
    std::int16_t fir3Input = 0;
    std::int16_t cascadeASource = 0;
    std::int16_t cascadeBSource = 0;
    std::int16_t cascadeCSource = 0;
    std::int16_t fir0ReturnSource = 0;
    std::int16_t fir1ReturnEnable = 0;
    std::int16_t fir2ReturnEnable = 0;
    std::int16_t inputClockSource = 0;  // 0 J2 LVDS, 1 J4 parallel, 2 oscillator
    std::int16_t upInputInit = 0;
    std::int16_t captureBytesPerSample = 0;  // 1..4; no bounds
    std::int16_t polyphaseMode = 0;
    std::int16_t targetDevice = 0;  // 0 QRX74310, 1 QRV7431

    bool operator==(const CommonConfig&) const = default;
};

// Lower and upper bound records are of the record's own type; fields without
// bounds are never consulted.
using CommonLimits = CommonConfig;

void setCommonDefaults(CommonConfig& common);
void fillCommonLowerLimits(CommonLimits& lower);
void fillCommonUpperLimits(CommonLimits& upper);

}  // namespace qrx
