/*
 * Finds settings that compute without error but misbehave, and writes each as a WARNING line. For
 * each serial output and pin it collects the channels routed there and reports when two or more
 * share that pin; it then checks each channel's AGC gain limits. writeConfigurationWarnings
 * appends these lines as a report section and only then shows them in a box.
 */
#include "regcalc/configuration_warnings.h"

#include <cstdio>
#include <vector>

#include "regcalc/filter_stage.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

constexpr const char* kPinLetters = "ABCD";

// The channels that drive pin `pin` of one serial output.
template <typename Route>
std::vector<int> driversOf(const std::array<ChannelConfig, kChannelCount>& channels, Route route,
                           int pin) {
    std::vector<int> drivers;
    for (int n = 0; n < kChannelCount; ++n)
        if ((channels[n].*route)[pin] == 1) drivers.push_back(n);
    return drivers;
}

// Items are joined with commas and " and " before the last one: {0, 2, 3} gives "0, 2 and 3", and
// a single channel gives just its number.
std::string channelList(const std::vector<int>& channels) {
    std::string text;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (i > 0) text += i + 1 == channels.size() ? " and " : ", ";
        text += std::to_string(channels[i]);
    }
    return text;
}

}  // namespace

std::string configurationWarnings(const std::array<ChannelConfig, kChannelCount>& channels) {
    std::string text;
    char line[160];
    for (int output = 1; output <= 2; ++output) {
        for (int pin = 0; pin < kChannelCount; ++pin) {
            const auto drivers = output == 1 ? driversOf(channels, &ChannelConfig::routeOut1, pin)
                                             : driversOf(channels, &ChannelConfig::routeOut2, pin);
            if (drivers.size() < 2) continue;
            // Output 1, pin 0 reads "SD1A"; snprintf cuts any line longer than the 160-byte
            // buffer.
            std::snprintf(line, sizeof line,
                          "WARNING:  SD%d%c is driven by channels %s: their samples interleave\n",
                          output, kPinLetters[pin], channelList(drivers).c_str());
            text += line;
        }
    }
    for (int n = 0; n < kChannelCount; ++n) {
        const ChannelConfig& c = channels[n];
        // The test is a negated comparison, so a NaN limit raises no warning.
        if (!(c.agcMinGain > c.agcMaxGain)) continue;
        std::snprintf(line, sizeof line,
                      "WARNING:  Channel %d minimum AGC gain (%lg dB) is above its maximum "
                      "(%lg dB)\n",
                      n, c.agcMinGain, c.agcMaxGain);
        text += line;
    }
    return text;
}

std::string configurationWarningsSection(const std::string& warnings) {
    return warnings.empty() ? std::string() : "Configuration Warnings\n\n" + warnings + "\n";
}

int writeConfigurationWarnings(Console& console,
                               const std::array<ChannelConfig, kChannelCount>& channels,
                               const std::string& baseName) {
    const std::string warnings = configurationWarnings(channels);
    // With no warnings, the report file is left untouched and no box is shown.
    if (warnings.empty()) return 0;
    const std::string path = baseName + ".sta";
    if (!appendFileAtomically(path, configurationWarningsSection(warnings))) {
        reportFileNotOpened(console, path);
        return 1;
    }
    console.messageBox("Configuration Warning", warnings, MessageIcon::Warning);
    return 0;
}

}  // namespace qrx
