#include <plplot/plplot.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "plot/plot_figure.h"

namespace qrx {

namespace {

// PLplot keeps its streams in global state.
std::mutex plplotLock;

constexpr PlotColour kCurveColours[] = {
    {20, 40, 170}, {200, 30, 30},   {20, 140, 60},  {0, 0, 0},      {200, 120, 0}, {140, 40, 160},
    {0, 150, 160}, {120, 120, 120}, {160, 100, 40}, {230, 60, 150}, {90, 160, 0},  {60, 60, 140},
};
// Colour map 0: 0 background, 1 axes and text, 2 grid, then the curves; the
// last entry is the legend's background.
constexpr int kGridColour = 2;
constexpr int kFirstCurveColour = 3;
constexpr int kLegendBackground = 15;

const char* deviceFor(PlotFormat format) {
    switch (format) {
        case PlotFormat::Svg:
            return "svgcairo";
        case PlotFormat::Pdf:
            return "pdfcairo";
        default:
            return "pngcairo";
    }
}

struct Range {
    double lo = 0, hi = 0;
    bool any = false;
    void add(double v) {
        if (!std::isfinite(v)) return;
        if (!any) {
            lo = hi = v;
            any = true;
            return;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void widenIfFlat() {
        if (!any) {
            lo = 0;
            hi = 1;
        } else if (hi - lo < 1e-12 * std::max(1.0, std::abs(hi))) {
            const double pad = std::max(1.0, std::abs(hi) * 0.1);
            lo -= pad;
            hi += pad;
        }
    }
};

void drawPanel(const PlotPanel& panel) {
    Range xr, yr;
    for (const auto& c : panel.curves) {
        for (double v : c.x) xr.add(v);
        for (double v : c.y) yr.add(v);
    }
    xr.widenIfFlat();
    if (panel.yMin) yr.lo = *panel.yMin;
    if (panel.yMax) yr.hi = *panel.yMax;
    yr.any = true;
    yr.widenIfFlat();

    double scale = 1.0;
    std::string xLabel = panel.xLabel;
    if (panel.frequencyAxis) {
        const FrequencyUnit unit = frequencyUnitFor(xr.lo, xr.hi);
        scale = unit.hertz;
        xLabel += std::string(" (") + unit.name + ")";
    }

    pladv(0);
    plvpor(kPanelViewport.left, kPanelViewport.right, kPanelViewport.bottom, kPanelViewport.top);
    plwind(xr.lo / scale, xr.hi / scale, yr.lo, yr.hi);
    plwidth(1.0);
    plcol0(kGridColour);
    plbox("g", 0.0, 0, "g", 0.0, 0);
    plcol0(1);
    plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
    pllab(xLabel.c_str(), panel.yLabel.c_str(), panel.title.c_str());

    std::vector<PLINT> opts, lineColours, lineStyles;
    std::vector<PLFLT> lineWidths;
    std::vector<const char*> texts;
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        const PlotCurve& c = panel.curves[i];
        const PLINT colour =
            kFirstCurveColour + static_cast<PLINT>(i % (kLegendBackground - kFirstCurveColour));
        const PLINT style = c.dashed ? 2 : 1;
        const PLFLT width = c.thick ? 2.5 : 1.2;
        plcol0(colour);
        pllsty(style);
        plwidth(width);
        std::vector<PLFLT> x(c.x.size()), y(c.y.size());
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = c.x[k] / scale;
        std::copy(c.y.begin(), c.y.end(), y.begin());
        const auto n = static_cast<PLINT>(std::min(x.size(), y.size()));
        if (n > 0) plline(n, x.data(), y.data());
        if (!c.label.empty()) {
            opts.push_back(PL_LEGEND_LINE);
            lineColours.push_back(colour);
            lineStyles.push_back(style);
            lineWidths.push_back(width);
            texts.push_back(c.label.c_str());
        }
    }
    pllsty(1);
    plwidth(1.0);
    if (!texts.empty()) {
        PLFLT w = 0, h = 0;
        std::vector<PLINT> textColours(texts.size(), 1);
        pllegend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
                 PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.01, 0.01, 0.06,
                 kLegendBackground, 1, 1, 0, 0, static_cast<PLINT>(texts.size()), opts.data(), 0.8,
                 0.7, 1.6, 0.0, textColours.data(), texts.data(), nullptr, nullptr, nullptr,
                 nullptr, lineColours.data(), lineStyles.data(), lineWidths.data(), nullptr,
                 nullptr, nullptr, nullptr);
    }
}

}  // namespace

std::optional<PlotFormat> plotFormatFor(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return PlotFormat::Png;
    if (ext == ".svg") return PlotFormat::Svg;
    if (ext == ".pdf") return PlotFormat::Pdf;
    return std::nullopt;
}

FrequencyUnit frequencyUnitFor(double lo, double hi) {
    const double largest = std::max(std::abs(lo), std::abs(hi));
    if (largest >= 1e6) return {"MHz", 1e6};
    if (largest >= 1e3) return {"kHz", 1e3};
    return {"Hz", 1.0};
}

PlotColour curveColour(std::size_t index) {
    return kCurveColours[index % std::size(kCurveColours)];
}

bool writePlot(const PlotFigure& figure, const std::string& path, std::string& error) {
    const auto format = plotFormatFor(path);
    if (!format) {
        error = path + ": unknown picture format (use .png, .svg or .pdf)";
        return false;
    }
    if (figure.panels.empty()) {
        error = path + ": nothing to draw";
        return false;
    }
    // Drawn into a file beside the target, renamed over it when complete.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid()) +
                                  std::filesystem::path(path).extension().string();
    {
        std::lock_guard<std::mutex> hold(plplotLock);
        PLINT stream = 0;
        plmkstrm(&stream);
        if (stream < 0) {
            error = "no free PLplot stream";
            return false;
        }
        plsdev(deviceFor(*format));
        plsfnam(temporary.c_str());
        // Points for the vector formats; pixels for PNG.
        plspage(0, 0, figure.width, figure.height, 0, 0);
        std::vector<PLINT> r{255, 0, 215}, g{255, 0, 215}, b{255, 0, 215};
        for (const auto& c : kCurveColours) {
            r.push_back(c.r);
            g.push_back(c.g);
            b.push_back(c.b);
        }
        while (r.size() <= kLegendBackground) {
            r.push_back(255);
            g.push_back(255);
            b.push_back(255);
        }
        plscmap0(r.data(), g.data(), b.data(), static_cast<PLINT>(r.size()));
        plssub(1, static_cast<PLINT>(figure.panels.size()));
        plinit();
        plschr(0, figure.panels.size() > 2 ? 0.7 : 0.85);
        for (const PlotPanel& panel : figure.panels) drawPanel(panel);
        plend1();
    }
    std::error_code ec;
    if (!std::filesystem::exists(temporary, ec) || std::filesystem::file_size(temporary, ec) == 0) {
        std::filesystem::remove(temporary, ec);
        error = path + ": the picture could not be written";
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace qrx
