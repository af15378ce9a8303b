/*
 * Writes measurements.txt through an AtomicTextFile. The file holds a title, the header figures,
 * and a table with one line per measurement row and one column each for the current block, peak
 * hold and average. After the table come the definitions of every header figure and measurement
 * row. False is returned when the file cannot be opened or committed.
 */
#include "measure/measurements_file.h"

#include <cstdio>

#include "base/atomic_file.h"

namespace qrx {

bool writeMeasurementsFile(const ReadoutFigures& figures, const std::filesystem::path& file) {
    AtomicTextFile out(file);
    if (!out.open()) return false;
    std::FILE* f = out.stream();
    std::fprintf(f, "Run and Display measurements\n\n");
    const std::vector<HeaderFigure> header = headerFigures(figures);
    for (const HeaderFigure& h : header) std::fprintf(f, "%-18s %s\n", h.label, h.value.c_str());

    // The current column is always filled; a peak or average column whose trace is hidden reads
    // "off" instead of values.
    const bool shown[3] = {true, figures.peakShown, figures.averageShown};
    const SpectrumMeasurements* values[3] = {&figures.current, &figures.peak, &figures.average};
    // The empty first heading fills the 18-column label space, so each 20-wide heading sits over
    // its values.
    std::fprintf(f, "\n%-18s %20s %20s %20s\n", "", "Current", "Peak hold", "Average");
    for (const MeasurementRow& row : measurementRows()) {
        std::fprintf(f, "%-18s", row.label);
        for (int t = 0; t < 3; ++t)
            std::fprintf(f, " %20s", shown[t] ? row.text(*values[t]).c_str() : "off");
        std::fprintf(f, "\n");
    }

    std::fprintf(f,
                 "\nDefinitions (one block is the 256 samples of one frame; the measurements "
                 "weight it by a 7-term Blackman-Harris window, side lobes 175 dB down, the "
                 "picture by a Blackman window)\n");
    for (const HeaderFigure& h : header) std::fprintf(f, "%s: %s.\n", h.label, h.definition);
    for (const MeasurementRow& row : measurementRows())
        std::fprintf(f, "%s: %s.\n", row.label, row.definition);
    std::fprintf(f,
                 "Current: the block of this frame. Peak hold and Average: the traces of keys 1 "
                 "and 2, measured like the block from the maxima and the average of its powers "
                 "when they are shown.\n"
                 "---: no value (no power to measure, or not known yet).\n");
    // The result is commit's, so the file counts as written only once commit succeeds.
    return out.commit();
}

}  // namespace qrx
