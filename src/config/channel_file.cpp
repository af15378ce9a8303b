/*
 * Maps each field of a channel record to one line of its channel file, and uses that one mapping
 * for both writing and reading. channelFileLines builds the ordered list of value lines that point
 * into the record. saveChannelFile formats a copy through that list and replaces the file in one
 * step. loadChannelFile resets the record to the channel's defaults and then lets the same list
 * overwrite the fields the file supplies. Because save and load share the list, changing its order
 * changes the file layout for both.
 */
#include "config/channel_file.h"

#include "base/atomic_file.h"
#include "config/config_set_paths.h"

namespace qrx {

// The returned lines point into c, so c must outlive the vector. List order is the file order,
// which differs from the record's field order: exponentRange, complexInput and phaseOffsetFine sit
// at the end of the file.
std::vector<ValueLine> channelFileLines(ChannelConfig& c) {
    std::vector<ValueLine> lines = {
        realLine(c.sampleRate),           //   1
        shortLine(c.inputMode),           //   2
        shortLine(c.inputFloatFormat),    //   3
        shortLine(c.inputOffsetBinary),   //   4
        shortLine(c.inputSource),         //   5
        shortLine(c.eniBitMode),          //   6
        shortLine(c.eniEnabled),          //   7
        shortLine(c.demuxDelay),          //   8
        shortLine(c.pnEnable),            //   9
        realLine(c.pnLevel),              //  10
        realLine(c.ncoCenterFrequency),   //  11
        shortLine(c.phaseOffsetCoarse),   //  12
        shortLine(c.carrierOffsetInput),  //  13
        shortLine(c.cicOrder),            //  14
        longLine(c.cicDecimation),        //  15
        shortLine(c.filterSpec),          //  16
        textLine(c.filterProgramFile),    //  17
        shortLine(c.fir1Source),          //  18
        shortLine(c.fir2Source),          //  19
        shortLine(c.fir3Source),          //  20
        textLine(c.fir1CoefFile),         //  21
        textLine(c.fir2CoefFile),         //  22
        textLine(c.fir3CoefFile),         //  23
        shortLine(c.fir1Decimation),      //  24
        shortLine(c.fir2Decimation),      //  25
        shortLine(c.fir3Decimation),      //  26
        shortLine(c.resamplerEnable),     //  27
        realLine(c.resamplerRate),        //  28
        shortLine(c.timingOffsetInput),   //  29
        shortLine(c.interpHalfbands),     //  30
        shortLine(c.outputPath),          //  31
        shortLine(c.fifoDelay),           //  32
        shortLine(c.phaseOutput),         //  33
        shortLine(c.magGain),             //  34
        shortLine(c.dpdtDelay),           //  35
        shortLine(c.phaseGain),           //  36
        realLine(c.agcThreshold),         //  37
        realLine(c.agcMinGain),           //  38
        realLine(c.agcMaxGain),           //  39
        realLine(c.agcAttack0),           //  40
        realLine(c.agcDecay0),            //  41
        realLine(c.agcAttack1),           //  42
        realLine(c.agcDecay1),            //  43
        shortLine(c.agcSettleMode),       //  44
        shortLine(c.syncPosition),        //  45
        shortLine(c.syncPolarity),        //  46
        shortLine(c.outputDelay),         //  47
    };
    // Each slot array has kSlotCount (7) entries, so the five arrays give 35 lines. All three out1
    // arrays are written before the two out2 arrays.
    for (auto* slots :
         {&c.out1SlotType, &c.out1SlotFormat, &c.out1SlotSync, &c.out2SlotType, &c.out2SlotFormat})
        for (auto& slot : *slots) lines.push_back(shortLine(slot));  // 48 to 82
    // There are nine sync fields, and reserved is among them. Dropping reserved would shift every
    // later line by one, and older files would then load into the wrong fields.
    for (std::int16_t* f : {&c.syncLoadCarrierNco, &c.syncResetCic, &c.syncResetFir,
                            &c.syncResetAgc, &c.syncResetOutput, &c.syncLoadTimingNco, &c.reserved,
                            &c.syncClearCarrierNco, &c.syncClearTimingNco})
        lines.push_back(shortLine(*f));                             // 83 to 91
    // Each routing array is kChannelCount (4) long, one line per output pin. All of routeOut1
    // comes before routeOut2.
    for (auto& pin : c.routeOut1) lines.push_back(shortLine(pin));  // 92 to 95
    for (auto& pin : c.routeOut2) lines.push_back(shortLine(pin));  // 96 to 99
    lines.push_back(shortLine(c.fir1StartOffset));                  // 100
    lines.push_back(fixedRealLine(c.importedDecimation));           // 101
    // Fields added after the first layout come last, so older files still load.
    lines.push_back(shortLine(c.exponentRange));    // 102
    lines.push_back(shortLine(c.complexInput));     // 103
    lines.push_back(shortLine(c.phaseOffsetFine));  // 104
    return lines;
}

// Returns the status instead of throwing, so the caller decides what a failed save means.
int saveChannelFile(Console& console, const ChannelConfig& config, const std::string& base,
                    int channel) {
    const std::string path = channelFileName(base, channel);
    // channelFileLines needs a non-const record, so a copy is passed and the caller's config is
    // never touched.
    ChannelConfig copy = config;
    // Success returns at once. A failed replace falls through to the message and key wait and
    // returns 1.
    if (replaceFileAtomically(path, formatValueFile(channelFileLines(copy)))) return 0;
    console.print("COULD NOT OPEN FILE %s \n", path.c_str());
    console.print("PRESS A KEY\n");
    console.readKey();
    return 1;
}

void loadChannelFile(Console& console, ChannelConfig& config, const std::string& base,
                     int channel) {
    // Defaults come first, so a field that a short or older file does not list keeps its default
    // for this channel, including the routing defaults that depend on the channel.
    setChannelDefaults(config, channel);
    // An empty base returns with the defaults before any file name is formed.
    if (base.empty()) return;
    const std::string path = channelFileName(base, channel);
    // The lines are built after the defaults are set, so they point at the defaulted record, and
    // loadValueFile overwrites only what the file supplies. If no content comes back, config stays
    // at its defaults.
    if (auto content = readConfigFileOrReport(console, path))
        loadValueFile(console, path, *content, channelFileLines(config));
}

}  // namespace qrx
