/*
 * Turns the common and channel configurations into register values and writes them as a file set:
 * a register file per channel, the common .rtp file and the .sta resource report. computeSetImages
 * works on copies of the records, resolves set-relative coefficient file names, computes each
 * channel's image and then the common registers. formatRegisterFileSet renders those results as
 * texts. computeRegisterFileSet writes nothing unless every channel computed with status 0, then
 * writes each file atomically with the report last, and hands back the records with the names as
 * entered.
 */
#include "regcalc/register_files.h"

#include <utility>
#include <vector>

#include "regcalc/channel_registers.h"
#include "regcalc/configuration_warnings.h"
#include "regcalc/filter_stage.h"
#include "regcalc/fixed_width.h"
#include "regcalc/resource_report.h"
#include "regcalc/set_relative_names.h"
#include "regcalc/signal_path.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

// Returned by computeRegisterValueFiles whatever the compute's outcome.
constexpr int kMainMenuState = 100;

// Mask with only `bit` set when the condition holds, else 0; flag(true, 5) is 0x20.
std::uint32_t flag(bool condition, int bit) {
    return condition ? 1u << bit : 0u;
}

// Six sync flags of one channel in bits 5 to 0 of a byte; all six set give 0x3F.
std::uint32_t syncByte(const ChannelConfig& c) {
    return flag(c.syncLoadCarrierNco != 0, 5) | flag(c.syncResetFir != 0, 4) |
           flag(c.syncResetAgc != 0, 3) | flag(c.syncLoadTimingNco != 0, 2) |
           flag(c.syncResetCic != 0, 1) | flag(c.syncResetOutput != 0, 0);
}

// Mode bits 1 give code 2 and 2 give code 3; any other value, 0 included, gives 0.
std::uint32_t detectorModeCode(std::int16_t modeBits) {
    switch (modeBits) {
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
    }
}

// Takes common by non-const reference because, for any target but QRV7431, a float format outside
// 0 to 3 is reset to 0 and that reset stays in the caller's record.
std::uint32_t detectorInputConfig(CommonConfig& common) {
    const bool qrv = common.targetDevice == kTargetQrv7431;
    const bool floating = common.detectorFloatFormat != 0;
    if (!qrv && (common.detectorFloatFormat < 0 || common.detectorFloatFormat > 3)) {
        common.detectorFloatFormat = 0;
    }
    std::uint32_t v =
        flag(common.detectorMode != 0, 3) | (wrapToU32(common.detectorDemuxDelay) & 7) << 4 |
        numberFormatBits(common.detectorFloatFormat, common.targetDevice, 3) | flag(floating, 9) |
        flag(common.detectorOffsetBinary != 0, 10) | flag(common.detectorEniOff == 0, 11) |
        flag(common.detectorEniBitMode != 0, 12) | (wrapToU32(common.detectorSource) & 7) << 13;
    // Only the QRV7431 target takes the exponent range (bits 18 to 20) and extra bits (22 to 24);
    // a format below 4 sends range 7 whatever was set.
    if (qrv) {
        const std::int16_t range =
            common.detectorFloatFormat < 4 ? 7 : common.detectorExponentRange;
        v |= (wrapToU32(range) & 7) << 18 | (wrapToU32(common.detectorExtraBits) & 7) << 22;
    }
    return v;
}

}  // namespace

std::array<std::uint32_t, kCommonRegisters> computeCommonRegisters(
    CommonConfig& common, const std::array<ChannelConfig, kChannelCount>& channels) {
    std::array<std::uint32_t, kCommonRegisters> reg{};
    bool pn = false;
    for (const ChannelConfig& c : channels) pn = pn || c.pnEnable != 0;
    // 14 when any channel enables PN, else 0.
    reg[0] = pn ? 14 : 0;

    // The fir0 return source sets two bits: 7 when it is not 0 and 16 when it is not 1, so source
    // 0 gives bit 16 alone, 1 gives bit 7 alone and 2 gives both.
    reg[1] = 0x0088000F | flag(common.fir2ReturnEnable != 0, 5) |
             flag(common.fir1ReturnEnable != 0, 6) | flag(common.fir0ReturnSource != 0, 7) |
             flag(common.fir3Input != 0, 8) | flag(common.fir2Input != 0, 9) |
             flag(common.fir1Input != 0, 10) | flag(common.fir0Input != 0, 11) |
             flag(common.cascadeASource != 0, 12) | flag(common.cascadeBSource != 0, 13) |
             (wrapToU32(common.cascadeCSource) & 3) << 14 | flag(common.fir0ReturnSource != 1, 16);

    reg[2] = 0x404040C0;
    // Channel n's sync byte goes into byte 3 - n, channel 0 in the top byte; sync bytes use bits 0
    // to 5, so they never overlap the fixed 0x40 and 0xC0 bits.
    for (int n = 0; n < kChannelCount; ++n) reg[2] |= syncByte(channels[n]) << (8 * (3 - n));

    reg[3] = (wrapToU32(common.serialClockRate) & 7) | flag(common.serialClockPolarity != 0, 3);
    reg[4] = detectorInputConfig(common);
    // Low 16 bits of the interval plus bit 20 when it exceeds 65536; an interval of 70000 gives
    // field 4464 with bit 20 set.
    reg[5] = (wrapToU32(common.detectorInterval) & 0xFFFF) |
             detectorModeCode(common.detectorModeBits) << 16 |
             (wrapToU32(common.detectorLeakFactor) & 3) << 18 |
             flag(common.detectorInterval > 65536, 20) | flag(common.detectorRectify != 0, 21);
    reg[6] = 0;
    // The cast keeps only the low 16 bits of upInputInit.
    reg[7] = static_cast<std::uint16_t>(common.upInputInit);
    reg[8] = 0;
    reg[9] = 0;
    return reg;
}

std::string formatCommonRegisterFile(const std::array<std::uint32_t, kCommonRegisters>& registers) {
    std::string text;
    for (int i = 0; i < kCommonRegisters; ++i) text += registerLine(0xF800 + i, registers[i]);
    // Table entries follow at 0xF820, each holding its own index.
    for (int i = 0; i < kCommonTableEntries; ++i) text += registerLine(0xF820 + i, i);
    return text;
}

int writeCommonRegisterFile(Console& console, CommonConfig& common,
                            const std::array<ChannelConfig, kChannelCount>& channels,
                            const std::string& baseName) {
    const std::string path = baseName + ".rtp";
    const auto registers = computeCommonRegisters(common, channels);
    // A failed atomic write is reported as a file that could not be opened.
    if (!writeFileAtomically(path, formatCommonRegisterFile(registers))) {
        reportFileNotOpened(console, path);
        return 1;
    }
    return 0;
}

SetComputation computeSetImages(Console& console, const CommonConfig& common,
                                const std::array<ChannelConfig, kChannelCount>& channels) {
    SetComputation set;
    set.common = common;
    set.channels = channels;
    // Each channel's status is ORed in, so one failing channel makes the whole set's status
    // nonzero.
    for (int n = 0; n < kChannelCount; ++n) {
        const int cascadeMode = outputCascaded(n, set.common) ? 2 : 1;
        set.channel[n] = computeChannelImage(console, set.channels, set.common,
                                             set.common.inputClockRate, cascadeMode, n);
        set.status |= set.channel[n].status;
    }
    // Computed after the channels, from the copy, so a detector format reset lands in set.common
    // and not in the caller's record.
    set.commonRegisters = computeCommonRegisters(set.common, set.channels);
    return set;
}

SetComputation computeSetImages(Console& console, const std::string& baseName,
                                const CommonConfig& common,
                                const std::array<ChannelConfig, kChannelCount>& channels) {
    // Names are resolved on a copy; restoreFileNames then puts the entered names back into the
    // result's records.
    std::array<ChannelConfig, kChannelCount> resolved = channels;
    resolveSetRelativeNames(baseName, resolved);
    SetComputation set = computeSetImages(console, common, resolved);
    restoreFileNames(channels, set.channels);
    return set;
}

RegisterFileSetTexts formatRegisterFileSet(Console& console, const SetComputation& set) {
    RegisterFileSetTexts texts;
    texts.report = "Channel Processing and Resource Usage\n\n";
    for (int n = 0; n < kChannelCount; ++n) {
        texts.channels[n] =
            formatChannelRegisterFile(set.channel[n].image, n, set.common.targetDevice);
        // A channel without a basic chain still gets its register file text but no report section.
        if (!set.channel[n].basicChain) continue;
        const ResourceReportInputs in = resourceReportInputs(console, set.channels, set.common,
                                                             set.common.inputClockRate, n);
        texts.sections[n] = buildResourceReport(in, set.channels[n], set.channel[n].chain);
        texts.report += texts.sections[n]->text;
    }
    texts.common = formatCommonRegisterFile(set.commonRegisters);
    texts.warnings = configurationWarnings(set.channels);
    texts.report += configurationWarningsSection(texts.warnings);
    return texts;
}

int computeRegisterFileSet(Console& console, const std::string& baseName,
                           const CommonConfig& common,
                           std::array<ChannelConfig, kChannelCount>& channels) {
    // Everything is computed before anything is written: a file the set
    // names that cannot be read leaves the files of the last compute as they
    // were, instead of replacing them with a channel that has no filter.
    const SetComputation set = computeSetImages(console, baseName, common, channels);
    if (set.status != 0) {
        console.print("Nothing was replaced: %s.r0 to .r3, .rtp and .sta are as they were \n",
                      baseName.c_str());
        return 1;
    }
    const RegisterFileSetTexts texts = formatRegisterFileSet(console, set);
    // Each file is replaced whole; the report last, so that it never
    // describes register files that were not written.
    std::vector<std::pair<std::string, const std::string*>> files;
    for (int n = 0; n < kChannelCount; ++n)
        files.emplace_back(baseName + ".r" + std::to_string(n), &texts.channels[n]);
    files.emplace_back(baseName + ".rtp", &texts.common);
    files.emplace_back(baseName + ".sta", &texts.report);
    for (const auto& [path, text] : files) {
        if (!writeFileAtomically(path, *text)) {
            reportFileNotOpened(console, path);
            return 1;
        }
    }
    // The report boxes and warnings appear only once every file has been written.
    for (int n = 0; n < kChannelCount; ++n)
        if (texts.sections[n]) showResourceReportBoxes(console, n, *texts.sections[n]);
    if (!texts.warnings.empty())
        console.messageBox("Configuration Warning", texts.warnings, MessageIcon::Warning);
    // The records as the computation left them (formats the target does not
    // take are reset), with the file names as they were entered.
    channels = set.channels;
    return 0;
}

int computeRegisterValueFiles(Console& console, const std::string& baseName,
                              const CommonConfig& common,
                              std::array<ChannelConfig, kChannelCount>& channels) {
    // The result is dropped; a failure has already been reported on the console.
    computeRegisterFileSet(console, baseName, common, channels);
    return kMainMenuState;
}

}  // namespace qrx
