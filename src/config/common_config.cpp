/*
 * Gives the common record its start values and its lower and upper bounds, field by field.
 * setCommonDefaults first resets the whole record to its zero-initialised state and then assigns
 * each default, so no earlier value carries over. The two limit functions assign only the bounded
 * fields. detectorExtraBits and captureBytesPerSample are left as they were in the record passed
 * in.
 */
#include "config/common_config.h"

namespace qrx {

void setCommonDefaults(CommonConfig& c) {
    // This reset clears every field, including any that none of the assignments below touch.
    c = CommonConfig{};
    // 65 MHz lies inside the lower bound of 1 kHz and the upper bound of 100 MHz set below.
    c.inputClockRate = 65000000.0;
    c.serialClockRate = 1;
    c.serialClockPolarity = 1;
    c.spare4 = 0;
    c.spare5 = 0;
    c.spare6 = 0;
    c.detectorMode = 0;
    c.detectorFloatFormat = 0;
    c.detectorExponentRange = 1;
    c.detectorOffsetBinary = 1;
    c.detectorExtraBits = 0;
    // Source 4 lies in the 4 to 6 range, a microprocessor input, so both of the ENI fields that
    // follow it default to 1.
    c.detectorSource = 4;
    c.detectorEniBitMode = 1;
    c.detectorEniOff = 1;
    c.detectorDemuxDelay = 0;
    c.detectorModeBits = 2;
    c.detectorLeakFactor = 2;
    c.detectorRectify = 1;
    // 65537 is the free-run code. It is also the upper bound, one past the largest interval of
    // 65536 samples.
    c.detectorInterval = 65537;
    // The table starts as 0, 1, ..., 31, so every entry sits inside its 0 to 31 bounds.
    for (std::size_t i = 0; i < c.spareTable.size(); ++i)
        c.spareTable[i] = static_cast<std::int16_t>(i);
    c.spareWord = 0;
    // 888 is positive, so the default reaches the board through the parallel port at the LPT1 base
    // rather than over USB.
    c.boardPort = 888;
    c.boardSelect = 0;
    c.fir0Input = 0;
    c.fir1Input = 0;
    c.fir2Input = 0;
    c.fir3Input = 0;
    c.cascadeASource = 0;
    c.cascadeBSource = 0;
    c.cascadeCSource = 0;
    c.fir0ReturnSource = 0;
    c.fir1ReturnEnable = 0;
    c.fir2ReturnEnable = 0;
    c.inputClockSource = 2;
    // 16384 is half of the positive int16 range allowed by the bounds below.
    c.upInputInit = 16384;
    // captureBytesPerSample has no bound in either limit function, so nothing here keeps it in 1
    // to 4.
    c.captureBytesPerSample = 3;
    c.polyphaseMode = 0;
    c.targetDevice = 1;
}

void fillCommonLowerLimits(CommonLimits& l) {
    l.inputClockRate = 1000.0;
    l.serialClockRate = 0;
    l.serialClockPolarity = 0;
    l.spare4 = 0;
    l.spare5 = 0;
    l.spare6 = 0;
    l.detectorMode = 0;
    l.detectorFloatFormat = 0;
    l.detectorExponentRange = 0;
    l.detectorOffsetBinary = 0;
    l.detectorSource = 0;
    l.detectorEniBitMode = 0;
    l.detectorEniOff = 0;
    l.detectorDemuxDelay = 0;
    l.detectorModeBits = 0;
    l.detectorLeakFactor = 0;
    l.detectorRectify = 0;
    l.detectorInterval = 1;
    l.spareTable.fill(0);
    l.spareWord = 0;
    // A lower bound of 1 excludes the zero and negative codes that the record uses for USB board
    // numbers.
    l.boardPort = 1;
    l.boardSelect = 0;
    l.fir0Input = 0;
    l.fir1Input = 0;
    l.fir2Input = 0;
    l.fir3Input = 0;
    l.cascadeASource = 0;
    l.cascadeBSource = 0;
    l.cascadeCSource = 0;
    l.fir0ReturnSource = 0;
    l.fir1ReturnEnable = 0;
    l.fir2ReturnEnable = 0;
    l.inputClockSource = 0;
    // The bounds for upInputInit span the full int16 range, -32768 to 32767.
    l.upInputInit = -32768;
    l.polyphaseMode = 0;
    l.targetDevice = 0;
}

void fillCommonUpperLimits(CommonLimits& u) {
    u.inputClockRate = 100000000.0;
    u.serialClockRate = 5;
    u.serialClockPolarity = 1;
    u.spare4 = 7;
    u.spare5 = 1;
    u.spare6 = 1;
    u.detectorMode = 2;
    u.detectorFloatFormat = 10;
    u.detectorExponentRange = 7;
    u.detectorOffsetBinary = 1;
    u.detectorSource = 6;
    u.detectorEniBitMode = 1;
    u.detectorEniOff = 1;
    u.detectorDemuxDelay = 7;
    u.detectorModeBits = 2;
    u.detectorLeakFactor = 3;
    u.detectorRectify = 1;
    u.detectorInterval = 65537;
    u.spareTable.fill(31);
    // This upper bound is the full uint32 range, so any spareWord value passes.
    u.spareWord = 4294967295u;
    // 32767 is the int16 maximum, so only the lower bound restricts boardPort.
    u.boardPort = 32767;
    u.boardSelect = 7;
    u.fir0Input = 1;
    u.fir1Input = 1;
    u.fir2Input = 1;
    u.fir3Input = 1;
    u.cascadeASource = 1;
    u.cascadeBSource = 1;
    u.cascadeCSource = 2;
    u.fir0ReturnSource = 2;
    u.fir1ReturnEnable = 1;
    u.fir2ReturnEnable = 1;
    u.inputClockSource = 2;
    u.upInputInit = 32767;
    u.polyphaseMode = 6;
    u.targetDevice = 1;
}

}  // namespace qrx
