/*
 * Reads every result file in order, stopping at the first that fails, and prints each file's
 * warnings. It then builds one figure from all of them and writes it to the target.
 */
#include "plot/plot_command.h"

#include "plot/plot_figure.h"
#include "plot/result_file.h"

namespace qrx {

int runPlotCommand(const std::vector<std::string>& paths, const std::string& out,
                   std::ostream& messages) {
    auto fail = [&](const std::string& reason) {
        messages << "qrx-eval plot: " << reason << "\n";
        return 1;
    };
    if (paths.empty()) return fail("no files given");
    // Example: paths {"run.csv"} with an empty out give the target "run.csv.png".
    const std::string target = out.empty() ? paths.front() + ".png" : out;
    // The format is checked before any file is read, so a bad target fails without parsing
    // anything.
    if (!plotFormatFor(target))
        return fail(target + ": unknown picture format (use .png, .svg or .pdf)");
    std::vector<ResultFile> files;
    std::string error;
    for (const auto& path : paths) {
        auto file = readResultFile(path, error);
        if (!file) return fail(error);
        for (const std::string& warning : file->warnings)
            messages << "qrx-eval plot: warning: " << warning << "\n";
        files.push_back(std::move(*file));
    }
    auto figure = figureForFiles(files, error);
    if (!figure) return fail(error);
    if (!writePlot(*figure, target, error)) return fail(error);
    messages << "Plot written to " << target << "\n";
    return 0;
}

}  // namespace qrx
