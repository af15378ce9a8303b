/*
 * Turns a channel's computed response into two outputs: a text file, whose comment header names
 * the set, channel, input source, rates and stages before one "frequency level" line per grid
 * point of the cascade, and a one-panel plot of the cascade with a level curve for each stage that
 * is not a plain gain. Both read the same ChannelModel and ResponseCurves. curves.frequencies,
 * curves.cascade and curves.stageLevels are read by the same grid index, and stageLevels by the
 * stage index of model.stages. responseFileName gives the names the results are written under.
 */
#include "response/response_report.h"

#include "base/figure_text.h"

#include <algorithm>
#include <cstdio>

namespace qrx {

// Example: base "set", channel 2 and extension ".png" give "set.2.resp.png"; the extension must
// bring its own dot.
std::string responseFileName(const std::string& base, int channel, const char* extension) {
    return base + "." + std::to_string(channel) + ".resp" + extension;
}

std::string formatResponseFile(const std::string& setName, const ChannelModel& model,
                               const ResponseCurves& curves) {
    std::string stages;
    // ", " goes only between names, so a model without stages leaves an empty list after "%
    // stages: ".
    for (const auto& st : model.stages) stages += (stages.empty() ? "" : ", ") + st.name;
    const std::string source =
        model.sourceChannel < 0 ? "test input" : "front end " + std::to_string(model.sourceChannel);
    std::string text;
    text +=
        "% predicted response of " + setName + " channel " + std::to_string(model.channel) + "\n";
    // The levels are those of a full-scale complex tone, what a sweep's
    // constant word mixed by the NCO makes; a real input's tone reads lower.
    const std::string kind = inputToneKind(model);
    text += "% level in dB for a full-scale complex input tone against its frequency offset in "
            "Hz\n";
    text += "% input from " + source + printedNumber(" at %.10g Hz", model.inputRate) +
            printedNumber(", output rate %.10g Hz", model.outputRate) + "\n";
    text += "% stages: " + stages + "\n";
    text += "% computed from the register images, not measured\n";
    text += "% input carries " + kind + " samples: " +
            (model.complexInput ? std::string("a full-scale input tone reads these levels")
                                : "a full-scale real input tone reads " +
                                      printedNumber("%.2f", -inputToneDb(model)) +
                                      " dB lower (half its power at -f)") +
            "\n";
    text += "% comment\n";
    // Two numbers of ten significant digits, each padded to 12 characters, plus a space and a
    // newline, fit well within the 64 bytes.
    char line[64];
    // Walks the frequency grid and indexes cascade with the same k, so cascade must be at least as
    // long as frequencies.
    for (std::size_t k = 0; k < curves.frequencies.size(); ++k) {
        std::snprintf(line, sizeof line, "%12.10lg %12.10lg\n", curves.frequencies[k],
                      curves.cascade[k]);
        text += line;
    }
    return text;
}

PlotFigure responseFigure(const std::string& setName, const ChannelModel& model,
                          const ResponseCurves& curves) {
    PlotPanel panel;
    panel.title = "Predicted response of " + setName + " channel " + std::to_string(model.channel);
    panel.xLabel = "Input frequency offset";
    panel.yLabel = "Level (dB)";
    panel.frequencyAxis = true;
    // Curve fields by position: name, x values, y values and two flags, which the cascade and the
    // stage curves set the opposite way.
    panel.curves.push_back({"cascade", curves.frequencies, curves.cascade, false, true});
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        // Constant factors are stages too, but a flat line says little.
        if (model.stages[s].kind == ResponseStageKind::Gain) continue;
        panel.curves.push_back(
            {model.stages[s].name, curves.frequencies, curves.stageLevels[s], true, false});
    }
    // lowest starts at 0, so the floor is never above -5 dB. Example: a cascade minimum of -120
    // gives yMin -125, while -200 is clamped to -160; yMax stays at 10.
    double lowest = 0;
    for (double v : curves.cascade) lowest = std::min(lowest, v);
    panel.yMin = std::max(-160.0, lowest - 5);
    panel.yMax = 10;
    PlotFigure figure;
    figure.panels.push_back(std::move(panel));
    return figure;
}

}  // namespace qrx
