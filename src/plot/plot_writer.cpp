#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <plplot/plplot.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "plot/plot_figure.h"
#include "plot/rgb_png.h"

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

// PLplot's second line style, which the legend shows: dashes and gaps of
// 1 mm each, which come out as about 1.3 mm of ink and 0.7 mm of gap. In the
// units of the surface: pixels of a PNG (PLplot's 72 per inch), points of a
// PDF or SVG.
constexpr double kMillimetre = 72.0 / 25.4;
constexpr double kDashPattern[] = {1.3 * kMillimetre, 0.7 * kMillimetre};

// Colour 0 is the background (white).
void setColourMap() {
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

void drawPanel(const PlotPanel& panel, cairo_t* context) {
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
    // Levels far from 1 are drawn in units of a power of ten named in the
    // axis label: PLplot's own "(x10^n)" note sits above the axis, off the
    // top of the first panel.
    double yScale = 1.0;
    std::string yLabel = panel.yLabel;
    const double yMagnitude = std::max(std::abs(yr.lo), std::abs(yr.hi));
    if (yMagnitude > 0 && (yMagnitude < 0.01 || yMagnitude >= 1e5)) {
        const int exponent = static_cast<int>(std::floor(std::log10(yMagnitude)));
        yScale = std::pow(10.0, exponent);
        yLabel += " (x10#u" + std::to_string(exponent) + "#d)";
    }
    if (panel.frequencyAxis) {
        const FrequencyUnit unit = frequencyUnitFor(xr.lo, xr.hi);
        scale = unit.hertz;
        xLabel += std::string(" (") + unit.name + ")";
    }

    pladv(0);
    plvpor(kPanelViewport.left, kPanelViewport.right, kPanelViewport.bottom, kPanelViewport.top);
    plwind(xr.lo / scale, xr.hi / scale, yr.lo / yScale, yr.hi / yScale);
    plwidth(1.0);
    plcol0(kGridColour);
    plbox("g", 0.0, 0, "g", 0.0, 0);
    plcol0(1);
    plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
    pllab(xLabel.c_str(), yLabel.c_str(), panel.title.c_str());

    std::vector<PLINT> opts, lineColours, lineStyles;
    std::vector<PLFLT> lineWidths;
    std::vector<const char*> texts;
    auto colourOf = [](std::size_t i) {
        return kFirstCurveColour + static_cast<PLINT>(i % (kLegendBackground - kFirstCurveColour));
    };
    auto widthOf = [](const PlotCurve& c) { return c.thick ? 2.5 : 1.2; };
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        const PlotCurve& c = panel.curves[i];
        if (c.label.empty()) continue;
        opts.push_back(PL_LEGEND_LINE);
        lineColours.push_back(colourOf(i));
        lineStyles.push_back(c.dashed ? 2 : 1);
        lineWidths.push_back(widthOf(c));
        texts.push_back(c.label.c_str());
    }
    // The first curve is the main one: drawn last, so no other covers it.
    for (std::size_t i = panel.curves.size(); i-- > 0;) {
        const PlotCurve& c = panel.curves[i];
        plcol0(colourOf(i));
        plwidth(widthOf(c));
        // Cairo dashes the whole curve in one stroke; PLplot would stroke
        // every dash apart, which took more time than all the rest.
        if (c.dashed) cairo_set_dash(context, kDashPattern, 2, 0);
        std::vector<PLFLT> x(c.x.size()), y(c.y.size());
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = c.x[k] / scale;
        for (std::size_t k = 0; k < y.size(); ++k) y[k] = c.y[k] / yScale;
        const auto n = static_cast<PLINT>(std::min(x.size(), y.size()));
        if (n > 0) plline(n, x.data(), y.data());
        cairo_set_dash(context, nullptr, 0, 0);
    }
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

// Cairo keeps a pixel of an RGB24 surface as one native word 0x00RRGGBB.
bool writeImageSurface(cairo_surface_t* surface, const std::string& path, std::string& error) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr) return false;
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width) * height);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(stride) * y);
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<std::uint8_t>(row[x] >> 16);
            *out++ = static_cast<std::uint8_t>(row[x] >> 8);
            *out++ = static_cast<std::uint8_t>(row[x]);
        }
    }
    return writeRgbPng(path, width, height, rgb.data(), error);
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
    // PLplot draws on a surface of ours: a PNG is encoded here, faster than
    // cairo's own PNG output, and dashed curves are cairo's (see drawPanel).
    cairo_surface_t* surface = nullptr;
    switch (*format) {
        case PlotFormat::Svg:
            surface = cairo_svg_surface_create(temporary.c_str(), figure.width, figure.height);
            break;
        case PlotFormat::Pdf:
            surface = cairo_pdf_surface_create(temporary.c_str(), figure.width, figure.height);
            break;
        case PlotFormat::Png:
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, figure.width, figure.height);
            break;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        error = path + ": the picture could not be written";
        return false;
    }
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    {
        std::lock_guard<std::mutex> hold(plplotLock);
        PLINT stream = 0;
        plmkstrm(&stream);
        if (stream < 0) {
            cairo_destroy(context);
            cairo_surface_destroy(surface);
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            error = "no free PLplot stream";
            return false;
        }
        plsdev("extcairo");
        // Pixels for PNG, points for the vector formats.
        plspage(0, 0, figure.width, figure.height, 0, 0);
        setColourMap();
        plssub(1, static_cast<PLINT>(figure.panels.size()));
        plinit();
        pl_cmd(PLESC_DEVINIT, context);
        // Cairo's quicker smoothing of lines: it looks the same on a plot
        // and costs about half as much on curves of a few thousand points.
        cairo_set_antialias(context, CAIRO_ANTIALIAS_FAST);
        plschr(0, figure.panels.size() > 2 ? 0.7 : 0.85);
        for (const PlotPanel& panel : figure.panels) drawPanel(panel, context);
        plend1();
    }
    cairo_destroy(context);
    bool written = false;
    if (*format == PlotFormat::Png) {
        written = writeImageSurface(surface, temporary, error);
    } else {
        cairo_surface_finish(surface);
        written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    }
    cairo_surface_destroy(surface);
    if (!written) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        if (error.empty()) error = path + ": the picture could not be written";
        return false;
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
