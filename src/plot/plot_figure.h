// A picture of result curves: one or more panels stacked top to bottom, each
// with its axes, labels and a legend, written by PLplot's cairo driver.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qrx {

struct PlotCurve {
    std::string label;
    std::vector<double> x;
    std::vector<double> y;
    bool dashed = false;
    bool thick = false;
};

struct PlotPanel {
    std::string title;
    std::string xLabel;  // for a frequency axis, the unit is added ("Hz", "kHz", "MHz")
    std::string yLabel;
    bool frequencyAxis = false;
    std::vector<PlotCurve> curves;
    // Level axis limits; from the data when unset.
    std::optional<double> yMin;
    std::optional<double> yMax;
};

struct PlotFigure {
    std::vector<PlotPanel> panels;
    int width = 1000;  // pixels (points for PDF and SVG)
    int height = 700;
};

// Where a panel's axes box lies within the panel's share of the picture,
// as fractions of its width and height from the lower left corner.
struct PlotViewport {
    double left, right, bottom, top;
};
inline constexpr PlotViewport kPanelViewport{0.09, 0.97, 0.14, 0.91};

enum class PlotFormat { Png, Svg, Pdf };

// The format named by a file's extension (case ignored); none for any other.
std::optional<PlotFormat> plotFormatFor(const std::string& path);

// The unit a frequency axis over [lo, hi] is labelled in, and its scale.
struct FrequencyUnit {
    const char* name;
    double hertz;
};
FrequencyUnit frequencyUnitFor(double lo, double hi);

// A panel's horizontal axis as drawn: its ends in the units of its labels
// (a frequency axis in Hz, kHz or MHz), and its label with that unit and
// any power of ten the tick labels leave out.
struct HorizontalAxis {
    double lo = 0, hi = 1;
    double unit = 1;  // values are divided by this
    std::string label;
};
HorizontalAxis horizontalAxisOf(const PlotPanel& panel);

// Colours of the curves, in the order curves are given; the first is the
// one of the main curve (a measurement, or the cascade).
struct PlotColour {
    unsigned char r, g, b;
};
PlotColour curveColour(std::size_t index);

// Writes the figure, replacing the file at path only when the whole picture
// was drawn. False with a reason otherwise.
bool writePlot(const PlotFigure& figure, const std::string& path, std::string& error);

}  // namespace qrx
