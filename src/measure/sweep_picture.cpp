/*
 * Draws the sweep picture: readResultFile supplies the measured frequencies and levels, then, when
 * channel records are given, computeSetImages and modelChannel build channel 3's chain so
 * evaluateResponse can predict the reading at each measured frequency, and sweepLevelOfWord shifts
 * those readings by the input word's level. Both curves go into one panel that is handed to
 * writePlot.
 */
#include "measure/sweep_picture.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "measure/data_capture.h"
#include "plot/plot_figure.h"
#include "plot/result_file.h"
#include "regcalc/register_files.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "ui/stream_console.h"

namespace qrx {

namespace {

constexpr int kSweptChannel = 3;

}  // namespace

double sweepLevelOfWord(double reading, std::uint16_t upInputWord) {
    // The word is read as signed and scaled to full scale: 0x4000 gives 0.5, so about -6.02 dB is
    // added; 0x8000 gives -1.0, adding 0 dB. The 1e-10 floor keeps a zero word finite at -200 dB.
    const double amplitude = static_cast<std::int16_t>(upInputWord) / 32768.0;
    return reading + 20.0 * std::log10(std::max(std::abs(amplitude), 1e-10));
}

bool writeSweepPicture(const std::filesystem::path& sweepFile, const std::filesystem::path& picture,
                       const CommonConfig& common, const std::string& setBase,
                       const std::array<ChannelConfig, kChannelCount>* channels,
                       const SweepSettings& settings, std::optional<double> stoppedAfter,
                       std::string& error) {
    // On a read failure the reason is whatever readResultFile put in error.
    auto measured = readResultFile(sweepFile.string(), error);
    if (!measured) return false;
    PlotPanel panel;
    panel.title = "Frequency sweep of channel 3";
    if (stoppedAfter) {
        char note[80];
        std::snprintf(note, sizeof note, ", stopped after %.10g Hz", *stoppedAfter);
        panel.title += note;
    }
    panel.xLabel = "NCO frequency";
    panel.yLabel = "Level (dB)";
    panel.frequencyAxis = true;
    panel.curves.push_back({"measured", measured->first, measured->second, false, true});

    if (channels != nullptr) {
        // Messages about the set (a coefficient file missing) belong to
        // Compute; here nobody is asked to press a key for them.
        std::ostringstream ignored;
        StreamConsole quiet(ignored);
        const SetComputation set = computeSetImages(quiet, setBase, common, *channels);
        const ChannelModel model = modelChannel(responseInputs(set), kSweptChannel);
        // An incomplete model, or one without stages, leaves just the measured curve, and the
        // picture is still written.
        if (model.complete && !model.stages.empty()) {
            // The tone the chip makes: the NCO word at the channel's real rate.
            std::vector<double> tones;
            for (double f : measured->first)
                tones.push_back(sweepNcoWord(f, settings.sampleRate) / 4294967296.0 *
                                model.inputRate);
            const ResponseCurves curves = evaluateResponse(model, tones);
            std::vector<double> levels;
            for (double r : curves.sweepReading)
                levels.push_back(sweepLevelOfWord(r, settings.upInputWord));
            panel.curves.push_back({"predicted", measured->first, levels, true, false});
        }
    }
    double lowest = 0;
    for (const auto& c : panel.curves)
        for (double v : c.y) lowest = std::min(lowest, v);
    // lowest starts at 0, so the bottom is never above -5 dB; a curve reaching -80 gives -85, and
    // one reaching -200 is clipped at -170.
    panel.yMin = std::max(-170.0, lowest - 5);
    panel.yMax = 10;
    PlotFigure figure;
    figure.panels.push_back(std::move(panel));
    return writePlot(figure, picture.string(), error);
}

}  // namespace qrx
