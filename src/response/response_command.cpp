/*
 * Implements the response command. It loads a configuration set, builds the sweep grid from the
 * request or the set's sweep defaults, and computes the register images. It then chooses the
 * enabled channels, one requested or all of them, and builds each channel's model in turn. Every
 * chosen channel is evaluated and written to a table and a plot on its own thread. Results are
 * reported in channel order once all threads have finished, and the command returns 1 on the first
 * failure and 0 otherwise.
 */
#include "response/response_command.h"

#include <array>
#include <future>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "config/config_set_paths.h"
#include "config/sweep_settings.h"
#include "plot/plot_figure.h"
#include "regcalc/compute_command.h"
#include "regcalc/register_files.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "response/response_report.h"
#include "ui/stream_console.h"

namespace qrx {

int runResponseCommand(const ResponseRequest& request, std::ostream& messages) {
    auto fail = [&](const std::string& reason) {
        messages << "qrx-eval response: " << reason << "\n";
        return 1;
    };
    const std::string base = setBaseName(request.set);
    StreamConsole console(messages);
    CommonConfig common;
    std::array<ChannelConfig, kChannelCount> channels;
    if (!loadCompleteSet(console, base, common, channels))
        return fail("configuration set " + base + " could not be read");
    // A channel of -1 means every enabled channel; any other value outside 0 to 3 is refused.
    if (request.channel >= kChannelCount || request.channel < -1)
        return fail("there is no channel " + std::to_string(request.channel) + " (0 to 3)");

    const SweepSettings sweep = initialSweepSettings(common);
    const double start = request.start.value_or(sweep.startFrequency);
    const double stop = request.stop.value_or(sweep.stopFrequency);
    const double step = request.step.value_or(sweep.stepSize);
    const std::vector<double> grid = sweepGrid(start, stop, step);
    // An empty grid comes from a step that is not positive, a non-finite bound, or a start above
    // stop.
    if (grid.empty()) return fail("no frequencies between --start and --stop in steps of --step");

    const SetComputation set = computeSetImages(console, base, common, channels);
    const ResponseInputs inputs = responseInputs(set);
    const std::string setName = baseNameOf(base);

    std::vector<int> wanted;
    if (request.channel >= 0) {
        if (!channelEnabled(inputs, request.channel))
            return fail("channel " + std::to_string(request.channel) +
                        " is not enabled: its outputs drive no pin");
        wanted.push_back(request.channel);
    } else {
        for (int n = 0; n < kChannelCount; ++n)
            if (channelEnabled(inputs, n)) wanted.push_back(n);
        if (wanted.empty()) return fail("no channel of " + base + " is enabled");
    }

    std::vector<ChannelModel> models;
    for (int n : wanted) {
        // All models are built before any thread starts. A path with an unreadable program fails
        // the command before any file is written.
        models.push_back(modelChannel(inputs, n));
        if (!models.back().complete)
            return fail("channel " + std::to_string(n) +
                        ": a program on its path could not be read");
    }

    // The channels' files are independent: each is computed, formatted and
    // encoded on a thread of its own (PLplot draws one picture at a time,
    // the rest runs on every core). Empty when written, else the reason.
    auto writeChannel = [&](std::size_t i) -> std::string {
        // Each call writes only its own channel's two files and reads the shared grid and models.
        // It reports failure by returning text instead of writing to messages.
        const int n = wanted[i];
        const ResponseCurves curves = evaluateResponse(models[i], grid);
        const std::string table = responseFileName(base, n, ".imp");
        if (!replaceFileAtomically(table, formatResponseFile(setName, models[i], curves)))
            return table + ": cannot be written";
        std::string error;
        if (!writePlot(responseFigure(setName, models[i], curves),
                       responseFileName(base, n, ".png"), error))
            return error;
        return {};
    };
    std::vector<std::future<std::string>> outcomes;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        outcomes.push_back(std::async(std::launch::async, writeChannel, i));
    std::vector<std::string> errors;
    // Every future is waited on before anything is reported, so no thread is still running when
    // the first error returns.
    for (auto& outcome : outcomes) errors.push_back(outcome.get());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Success lines for earlier channels are still printed before a later channel's error ends
        // the command.
        if (!errors[i].empty()) return fail(errors[i]);
        messages << "Response of channel " << wanted[i] << " written to "
                 << responseFileName(base, wanted[i], ".imp") << " and "
                 << responseFileName(base, wanted[i], ".png") << "\n";
    }
    return 0;
}

}  // namespace qrx
