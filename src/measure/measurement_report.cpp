/*
 * Formats one frame's readout figures for a script in two forms. measurementText writes the header
 * figures and then each measurement row of the current block as padded "label value" lines, using
 * each row's own text function for the value. measurementJson puts the output label and a fixed
 * list of header and current-block numbers into one JSON object, through two local helpers that
 * quote strings and turn numbers without a JSON form into null. Neither form includes the peak or
 * average measurements.
 */
#include "measure/measurement_report.h"

#include <cmath>
#include <cstdio>

namespace qrx {

namespace {

// "%.17g" prints enough digits for the double to read back unchanged; NaN and the infinities have
// no JSON spelling, so they become null, which is how a missing measurement reaches the script.
std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

}  // namespace

std::string measurementText(const ReadoutFigures& figures) {
    std::string text;
    char line[128];
    for (const HeaderFigure& h : headerFigures(figures)) {
        // Labels are padded to 18 columns so the values line up under each other.
        std::snprintf(line, sizeof line, "%-18s %s\n", h.label, h.value.c_str());
        text += line;
    }
    for (const MeasurementRow& row : measurementRows()) {
        std::snprintf(line, sizeof line, "%-18s %s\n", row.label,
                      row.text(figures.current).c_str());
        text += line;
    }
    return text;
}

std::string measurementJson(const ReadoutFigures& figures) {
    const SpectrumMeasurements& m = figures.current;
    // The fields come out in this array's order, after "output".
    const std::pair<const char*, double> numbers[] = {
        {"centre_frequency_hz", figures.centreFrequency},
        {"span_hz", figures.span},
        {"bin_nbw_hz", binNoiseBandwidth(figures.span)},
        {"agc_gain_db", figures.agcGainDb},
        {"peak_offset_hz", m.peakOffset},
        {"peak_frequency_hz", m.peakFrequency},
        {"peak_level_dbfs", m.peakDbfs},
        {"peak_bin", static_cast<double>(signedBin(m.peakBin))},
        {"peak_bin_db", m.peakBinDb},
        {"noise_floor_dbfs_per_bin", m.noiseDbfsPerBin},
        {"noise_density_dbfs_per_hz", m.noiseDbfsPerHz},
        {"snr_db", m.snrDb},
        {"sfdr_db", m.sfdrDb},
        {"spur_offset_hz", m.spurOffset},
        {"spur_level_dbfs", m.spurDbfs},
        {"total_power_dbfs", m.totalDbfs},
    };
    std::string json = "{\"output\":" + jsonString(figures.outputLabel);
    // Each field brings its own leading comma after the label, so the object never ends in a
    // comma.
    for (const auto& [name, value] : numbers)
        json += ",\"" + std::string(name) + "\":" + jsonNumber(value);
    return json + "}";
}

}  // namespace qrx
