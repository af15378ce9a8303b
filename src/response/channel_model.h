// The signal path of one channel read from the register images register
// computation produces: the front end that feeds it (carrier mixer, coarse
// rotation, CIC with its shift), every filter engine on the way in program
// order, and the output gain. Only the rates of the input samples come from
// the configuration; everything else is what the chip is given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "regcalc/channel_image.h"
#include "regcalc/register_files.h"
#include "response/response_stage.h"

namespace qrx {

// What the model is built from: the images of the four channels, the
// chip-wide registers and the input sample rates the chip cannot know.
struct ResponseInputs {
    std::int16_t targetDevice = 1;
    std::array<ChannelRegisterImage, kChannelCount> images{};
    std::array<bool, kChannelCount> hasImage{};
    std::array<std::uint32_t, kCommonRegisters> commonRegisters{};
    std::array<double, kChannelCount> sampleRates{};  // gated input rate, Hz
    double inputClockRate = 0;                        // Hz, the rate of interpolated input
    // The place in its channel's chain and the filter of each stage an
    // engine's program runs, in program order ("FIR1 HB5", "IHB2"); empty
    // for an imported program, whose stages are named by what they do.
    std::array<std::vector<std::string>, kChannelCount> stagePlaces{};
};

ResponseInputs responseInputs(const SetComputation& set);

struct ChannelModel {
    int channel = 0;
    // The front end whose mixer and CIC feed the path; -1 for engine 0's
    // test input (one sample per write, no mixer and no CIC).
    int sourceChannel = 0;
    // Engines the signal passes, in order, the channel's own last.
    std::vector<int> engines;
    std::vector<ResponseStage> stages;
    double inputRate = 0;
    double outputRate = 0;
    // The input's samples are complex pairs (QRV7431's complex input); a
    // real input's tone at f has half its amplitude at +f and half at -f.
    bool complexInput = false;
    // False when a channel on the path has no image (its program file could
    // not be read): the stages then stop before it.
    bool complete = true;
};

ChannelModel modelChannel(const ResponseInputs& inputs, int channel);

// True when the channel's serial outputs drive at least one pin.
bool channelEnabled(const ResponseInputs& inputs, int channel);

}  // namespace qrx
