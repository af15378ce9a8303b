/*
 * Traces a channel's signal backwards through the engine input muxes and the cascade buses to the
 * front end feeding it. It then multiplies up the decimation along that path. resolveSignalPath
 * gives the source channel and the engines passed, and compositeDecimation combines that walk with
 * the channel records. outputCascaded answers, for one channel, whether a bus takes its engine
 * output.
 */
#include "regcalc/signal_path.h"

namespace qrx {

namespace {

bool validChannel(int channel) {
    return channel >= 0 && channel < kChannelCount;
}

// Any engine other than 0..2 reads fir3Input.
const std::int16_t& engineInput(const CommonConfig& common, int engine) {
    switch (engine) {
        case 0:
            return common.fir0Input;
        case 1:
            return common.fir1Input;
        case 2:
            return common.fir2Input;
        default:
            return common.fir3Input;
    }
}

}  // namespace

SignalPath resolveSignalPath(Console& console, int channel, const CommonConfig& common) {
    SignalPath path;
    if (!validChannel(channel)) return path;

    // Points of the routing network: an engine 0..3 or a cascade bus A..C.
    enum class Point { Engine, BusA, BusB, BusC };
    Point point = Point::Engine;
    int engine = channel;
    // Each step either ends the walk or moves to a lower engine or bus, so
    // eight steps are more than any walk can take; the bound only guards the
    // loop against a future table change.
    for (int step = 0; step < 16; ++step) {
        switch (point) {
            case Point::Engine: {
                // Coming back to a visited engine ends the walk there, so a routing loop cannot
                // cycle.
                if (path.inPath[engine]) {
                    path.sourceChannel = static_cast<std::int16_t>(engine);
                    return path;
                }
                path.inPath[engine] = true;
                const std::int16_t input = engineInput(common, engine);
                // Input code 1 reads a cascade bus: engine 1 reads A, engine 2 reads B, engine 3
                // reads C. On engine 0 it is the test input instead. Any other code ends the walk
                // at the engine's own front end.
                if (input == 1 && engine == 0) {
                    console.print("firmux0 using input 1 (test input).  press a key\n");
                    console.readKey();
                    path.sourceChannel = 0;
                    return path;
                }
                if (input == 1) {
                    point = engine == 1 ? Point::BusA : engine == 2 ? Point::BusB : Point::BusC;
                    continue;
                }
                path.sourceChannel = static_cast<std::int16_t>(engine);
                return path;
            }
            case Point::BusA:
                // Bus A code 1 carries engine 0's output; code 0 ends at channel 0's front end.
                if (common.cascadeASource == 1) {
                    point = Point::Engine;
                    engine = 0;
                    continue;
                }
                if (common.cascadeASource == 0) {
                    path.sourceChannel = 0;
                    return path;
                }
                break;
            case Point::BusB:
                // For example, channel 3 with fir3Input 1 reaches bus C; cascadeCSource 1 leads to
                // engine 2, and fir2Input 0 gives source 2 with engines 2 and 3 in the path.
                if (common.cascadeBSource == 0) {
                    point = Point::BusA;
                    continue;
                }
                if (common.cascadeBSource == 1) {
                    point = Point::Engine;
                    engine = 1;
                    continue;
                }
                break;
            case Point::BusC:
                if (common.cascadeCSource == 0) {
                    point = Point::BusB;
                    continue;
                }
                if (common.cascadeCSource == 1) {
                    point = Point::Engine;
                    engine = 2;
                    continue;
                }
                if (common.cascadeCSource == 2) {
                    path.sourceChannel = 2;
                    return path;
                }
                break;
        }
        // A code outside the table: end at the front end of the engine last
        // visited.
        path.sourceChannel = static_cast<std::int16_t>(engine);
        return path;
    }
    path.sourceChannel = static_cast<std::int16_t>(engine);
    return path;
}

CompositeDecimation compositeDecimation(Console& console, int channel, const CommonConfig& common,
                                        const std::array<ChannelConfig, kChannelCount>& channels,
                                        bool excludeOwn, bool ownResamplerOff) {
    CompositeDecimation result;
    if (!validChannel(channel)) return result;
    const SignalPath path = resolveSignalPath(console, channel, common);
    const int s = path.sourceChannel;
    result.sourceChannel = path.sourceChannel;

    double d = 1.0;
    // The starting value is the source front end's CIC decimation when its CIC order is nonzero,
    // otherwise 1.
    if (channels[s].cicOrder != 0) d = channels[s].cicDecimation;

    const int last = excludeOwn ? channel - 1 : channel;
    for (int k = 0; k <= last; ++k) {
        if (!path.inPath[k]) continue;
        const ChannelConfig& c = channels[k];
        // A record with filterSpec 0 contributes only its importedDecimation; FIR sources coded 6
        // are skipped.
        if (c.filterSpec == 0) {
            d *= c.importedDecimation;
            continue;
        }
        if (c.fir1Source != 6) d *= c.fir1Decimation;
        if (c.fir2Source != 6) d *= c.fir2Decimation;
        if (c.fir3Source != 6) d *= c.fir3Decimation;
        const bool own = k == channel && ownResamplerOff;
        const std::int16_t resamplerEnable = own ? 0 : c.resamplerEnable;
        const std::int16_t interpHalfbands = own ? 0 : c.interpHalfbands;
        if (resamplerEnable != 0) {
            // A resampler that would raise the rate does not decimate.
            const double r = channels[s].sampleRate / d;
            if (r > c.resamplerRate) d *= r / c.resamplerRate;
        }
        // Halfbands raise the rate, so they shrink the decimation: one halves it and two quarter
        // it.
        if (interpHalfbands == 1) d *= 0.5;
        if (interpHalfbands == 2) d *= 0.25;
    }
    result.decimation = d;
    return result;
}

bool outputCascaded(int channel, const CommonConfig& common) {
    switch (channel) {
        case 0:
            return common.cascadeASource == 1;
        case 1:
            return common.cascadeBSource == 1;
        case 2:
            return common.cascadeCSource == 1;
        // No bus takes channel 3's output.
        default:
            return false;
    }
}

}  // namespace qrx
