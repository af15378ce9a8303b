#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <plplot/plplot.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "plot/axis_ticks.h"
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

// Share of a fitted level axis left free above and below the data, so that
// no trace runs along the frame.
constexpr double kLevelMargin = 0.05;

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

// The level axis: the panel's limits where it sets them, else the data's
// with a margin.
Range levelRange(const PlotPanel& panel) {
    Range data;
    for (const auto& c : panel.curves)
        for (double v : c.y) data.add(v);
    data.widenIfFlat();
    const double margin = kLevelMargin * (data.hi - data.lo);
    Range r;
    r.lo = panel.yMin.value_or(data.lo - margin);
    r.hi = panel.yMax.value_or(data.hi + margin);
    r.any = true;
    r.widenIfFlat();
    return r;
}

// Tick labels are ours (PLplot's "o" option): its own would add a
// "(x10^n)" note above the axis, outside a panel at the top of the picture.
struct PanelTicks {
    AxisTicks x, y;
};

void labelTick(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
    const auto* ticks = static_cast<const PanelTicks*>(data);
    const std::string text = tickLabel(axis == PL_X_AXIS ? ticks->x : ticks->y, value);
    std::snprintf(label, static_cast<std::size_t>(length), "%s", text.c_str());
}

// Which cells of a grid over the axes box the curves pass through, with
// the counts summed from the lower left corner for the count of any
// rectangle at once.
class CurveCover {
  public:
    static constexpr int kCells = 200;

    void addCurve(const std::vector<double>& x, const std::vector<double>& y) {
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t k = 0; k + 1 < n; ++k) addSegment(x[k], y[k], x[k + 1], y[k + 1]);
        if (n == 1) mark(x[0], y[0]);
    }

    void sum() {
        sums_.assign((kCells + 1) * (kCells + 1), 0);
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j)
                sums_[index(i + 1, j + 1)] = cells_[i * kCells + j] + sums_[index(i, j + 1)] +
                                             sums_[index(i + 1, j)] - sums_[index(i, j)];
    }

    // Cells touched within [x0, x1] x [y0, y1] (fractions of the box).
    int count(double x0, double y0, double x1, double y1) const {
        const int i0 = std::clamp(static_cast<int>(std::floor(x0 * kCells)), 0, kCells);
        const int i1 = std::clamp(static_cast<int>(std::ceil(x1 * kCells)), 0, kCells);
        const int j0 = std::clamp(static_cast<int>(std::floor(y0 * kCells)), 0, kCells);
        const int j1 = std::clamp(static_cast<int>(std::ceil(y1 * kCells)), 0, kCells);
        return sums_[index(i1, j1)] - sums_[index(i0, j1)] - sums_[index(i1, j0)] +
               sums_[index(i0, j0)];
    }

  private:
    static std::size_t index(int i, int j) { return static_cast<std::size_t>(i) * (kCells + 1) + j; }

    void mark(double x, double y) {
        if (!(x >= 0 && x < 1 && y >= 0 && y < 1)) return;
        cells_[static_cast<int>(x * kCells) * kCells + static_cast<int>(y * kCells)] = 1;
    }

    void addSegment(double x0, double y0, double x1, double y1) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return;
        // Wholly on one side of the box: nothing of it is drawn.
        if ((x0 < 0 && x1 < 0) || (x0 > 1 && x1 > 1) || (y0 < 0 && y1 < 0) || (y0 > 1 && y1 > 1))
            return;
        const double length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        const int steps = std::min(4 * kCells, static_cast<int>(std::ceil(length * 2 * kCells)) + 1);
        for (int s = 0; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            mark(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
        }
    }

    std::vector<unsigned char> cells_ = std::vector<unsigned char>(kCells * kCells, 0);
    std::vector<int> sums_;
};

// Share of the cells under the legend that curves may pass through before
// it moves out of the box: a legend hides what it covers.
constexpr double kMostCoveredByLegend = 0.02;
constexpr double kLegendInset = 0.01;

// Where the legend's lower left corner goes, in fractions of the axes box
// from its lower left corner; outside, right of the box, when x > 1.
struct LegendPlace {
    double x = 0, y = 0;
    bool outside() const { return x > 1; }
};

// Right of the box, its top level with the box's.
LegendPlace outsidePlace(double height) { return {1 + kLegendInset, 1 - height}; }

// The place of the legend's size inside the box that covers the fewest
// curve cells, the nearest to a corner among equals (the upper right
// first); outside when even that covers too much, or when it does not fit.
LegendPlace legendPlace(const CurveCover& cover, double width, double height, bool mayGoOutside) {
    const LegendPlace outside = outsidePlace(height);
    constexpr int kSteps = 40;
    const double freeX = std::max(0.0, 1 - 2 * kLegendInset - width);
    const double freeY = std::max(0.0, 1 - 2 * kLegendInset - height);
    if (mayGoOutside && (freeX == 0 || freeY == 0)) return outside;
    LegendPlace best;
    int bestCount = -1;
    int bestDistance = 0;
    for (int i = kSteps; i >= 0; --i) {
        for (int j = kSteps; j >= 0; --j) {
            const double x = kLegendInset + freeX * i / kSteps;
            const double y = kLegendInset + freeY * j / kSteps;
            const int count = cover.count(x, y, x + width, y + height);
            const int distance = std::min(i, kSteps - i) + std::min(j, kSteps - j);
            if (bestCount < 0 || count < bestCount ||
                (count == bestCount && distance < bestDistance)) {
                best = {x, y};
                bestCount = count;
                bestDistance = distance;
            }
        }
    }
    const double cells = width * height * CurveCover::kCells * CurveCover::kCells;
    return mayGoOutside && bestCount > kMostCoveredByLegend * cells ? outside : best;
}

PLINT colourOf(std::size_t curve) {
    return kFirstCurveColour + static_cast<PLINT>(curve % (kLegendBackground - kFirstCurveColour));
}

double widthOf(const PlotCurve& c) { return c.thick ? 2.5 : 1.2; }

struct LegendEntries {
    std::vector<PLINT> opts, lineColours, lineStyles, textColours;
    std::vector<PLFLT> lineWidths;
    std::vector<const char*> texts;

    explicit LegendEntries(const PlotPanel& panel) {
        for (std::size_t i = 0; i < panel.curves.size(); ++i) {
            const PlotCurve& c = panel.curves[i];
            if (c.label.empty()) continue;
            opts.push_back(PL_LEGEND_LINE);
            lineColours.push_back(colourOf(i));
            lineStyles.push_back(c.dashed ? 2 : 1);
            lineWidths.push_back(widthOf(c));
            textColours.push_back(1);
            texts.push_back(c.label.c_str());
        }
    }

    // Draws the legend at the place; returns its width and height in
    // fractions of the axes box.
    std::pair<double, double> draw(const LegendPlace& place) {
        PLFLT width = 0, height = 0;
        pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
                 PL_POSITION_LEFT | PL_POSITION_BOTTOM | PL_POSITION_INSIDE, place.x, place.y,
                 0.06, kLegendBackground, 1, 1, 0, 0, static_cast<PLINT>(texts.size()),
                 opts.data(), 0.8, 0.7, 1.6, 0.0, textColours.data(), texts.data(), nullptr,
                 nullptr, nullptr, nullptr, lineColours.data(), lineStyles.data(),
                 lineWidths.data(), nullptr, nullptr, nullptr, nullptr);
        return {width, height};
    }
};

// What a panel draws, worked out before anything is: the axes, the curves
// in their units, the legend and which cells of the box the curves cross.
struct PanelPlan {
    const PlotPanel* panel = nullptr;
    double xLo = 0, xHi = 1;
    Range levels;
    PanelTicks ticks;
    std::string xLabel, yLabel;
    std::vector<std::vector<PLFLT>> xs, ys;
    std::optional<LegendEntries> legend;
    CurveCover cover;
    // The legend's size in fractions of the full-width axes box.
    double legendWidth = 0, legendHeight = 0;
    bool legendOutside = false;
};

PanelPlan planPanel(const PlotPanel& panel, cairo_t* context) {
    PanelPlan plan;
    plan.panel = &panel;
    const HorizontalAxis axis = horizontalAxisOf(panel);
    const double scale = axis.unit;
    plan.xLo = axis.lo;
    plan.xHi = axis.hi;
    plan.xLabel = axis.label;
    plan.levels = levelRange(panel);
    plan.ticks = {axisTicksFor(plan.xLo, plan.xHi), axisTicksFor(plan.levels.lo, plan.levels.hi)};
    plan.yLabel = panel.yLabel + exponentNote(plan.ticks.y);

    for (const PlotCurve& c : panel.curves) {
        const std::size_t n = std::min(c.x.size(), c.y.size());
        plan.xs.emplace_back(n);
        plan.ys.emplace_back(c.y.begin(), c.y.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t k = 0; k < n; ++k) plan.xs.back()[k] = c.x[k] / scale;
    }
    plan.legend.emplace(panel);
    if (plan.legend->texts.empty()) {
        plan.legend.reset();
        return plan;
    }
    // The legend's size: drawn aside and thrown away, into a group clipped
    // to one pixel (a group takes the size of the clip: unclipped it was a
    // second picture to clear and throw away).
    plvpor(kPanelViewport.left, kPanelViewport.right, kPanelViewport.bottom, kPanelViewport.top);
    plwind(plan.xLo, plan.xHi, plan.levels.lo, plan.levels.hi);
    cairo_save(context);
    cairo_rectangle(context, 0, 0, 1, 1);
    cairo_clip(context);
    cairo_push_group(context);
    std::tie(plan.legendWidth, plan.legendHeight) = plan.legend->draw({});
    cairo_pattern_destroy(cairo_pop_group(context));
    cairo_restore(context);
    for (std::size_t i = 0; i < plan.xs.size(); ++i) {
        std::vector<double> x(plan.xs[i].size()), y(plan.ys[i].size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            x[k] = (plan.xs[i][k] - plan.xLo) / (plan.xHi - plan.xLo);
            y[k] = (plan.ys[i][k] - plan.levels.lo) / (plan.levels.hi - plan.levels.lo);
        }
        plan.cover.addCurve(x, y);
    }
    plan.cover.sum();
    return plan;
}

void drawPanel(PanelPlan& plan, const PlotViewport& box, cairo_t* context) {
    plvpor(box.left, box.right, box.bottom, box.top);
    plwind(plan.xLo, plan.xHi, plan.levels.lo, plan.levels.hi);
    plslabelfunc(labelTick, &plan.ticks);
    plwidth(1.0);
    plcol0(kGridColour);
    plbox("g", plan.ticks.x.step, 0, "g", plan.ticks.y.step, 0);
    plcol0(1);
    plbox("bcnsto", plan.ticks.x.step, 0, "bcnstvo", plan.ticks.y.step, 0);
    pllab(plan.xLabel.c_str(), plan.yLabel.c_str(), plan.panel->title.c_str());

    const auto& curves = plan.panel->curves;
    // The first curve is the main one: drawn last, so no other covers it.
    for (std::size_t i = curves.size(); i-- > 0;) {
        plcol0(colourOf(i));
        plwidth(widthOf(curves[i]));
        // Cairo dashes the whole curve in one stroke; PLplot would stroke
        // every dash apart, which took more time than all the rest.
        if (curves[i].dashed) cairo_set_dash(context, kDashPattern, 2, 0);
        const auto n = static_cast<PLINT>(plan.xs[i].size());
        if (n > 0) plline(n, plan.xs[i].data(), plan.ys[i].data());
        cairo_set_dash(context, nullptr, 0, 0);
    }
    plwidth(1.0);
    // The frame again, over the curves that end on it.
    plcol0(1);
    plbox("bc", 0.0, 0, "bc", 0.0, 0);
    if (plan.legend) {
        // The legend keeps its size while the box narrows for one outside.
        const double widen = (kPanelViewport.right - kPanelViewport.left) / (box.right - box.left);
        const LegendPlace place =
            plan.legendOutside
                ? outsidePlace(plan.legendHeight)
                : legendPlace(plan.cover, plan.legendWidth * widen, plan.legendHeight, false);
        plan.legend->draw(place);
    }
}

// The panels stacked top to bottom; when a legend goes outside its box,
// every box narrows alike, so that the panels' axes stay aligned.
void drawPanels(const std::vector<PlotPanel>& panels, cairo_t* context) {
    std::vector<PanelPlan> plans;
    double legendRoom = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        pladv(static_cast<PLINT>(i + 1));
        plans.push_back(planPanel(panels[i], context));
        PanelPlan& plan = plans.back();
        plan.legendOutside =
            plan.legend &&
            legendPlace(plan.cover, plan.legendWidth, plan.legendHeight, true).outside();
        if (plan.legendOutside)
            legendRoom = std::max(legendRoom, plan.legendWidth + 2 * kLegendInset);
    }
    PlotViewport box = kPanelViewport;
    box.right -= legendRoom * (box.right - box.left);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        pladv(static_cast<PLINT>(i + 1));
        drawPanel(plans[i], box, context);
    }
}

// Cairo keeps a pixel of an RGB24 surface as one native word 0x00RRGGBB;
// each row is turned into RGB bytes as the encoder asks for it.
bool writeImageSurface(cairo_surface_t* surface, const std::string& path, std::string& error) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr) return false;
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width));
    return writeRgbPngRows(
        path, width, height,
        [&](int y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + std::size_t(stride) * y);
            std::uint8_t* out = rgb.data();
            for (int x = 0; x < width; ++x) {
                *out++ = static_cast<std::uint8_t>(row[x] >> 16);
                *out++ = static_cast<std::uint8_t>(row[x] >> 8);
                *out++ = static_cast<std::uint8_t>(row[x]);
            }
            return rgb.data();
        },
        error);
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

HorizontalAxis horizontalAxisOf(const PlotPanel& panel) {
    Range xr;
    for (const auto& c : panel.curves)
        for (double v : c.x) xr.add(v);
    xr.widenIfFlat();
    HorizontalAxis axis;
    axis.label = panel.xLabel;
    if (panel.frequencyAxis) {
        const FrequencyUnit unit = frequencyUnitFor(xr.lo, xr.hi);
        axis.unit = unit.hertz;
        axis.label += std::string(" (") + unit.name + ")";
    }
    axis.lo = xr.lo / axis.unit;
    axis.hi = xr.hi / axis.unit;
    axis.label += exponentNote(axisTicksFor(axis.lo, axis.hi));
    return axis;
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
    // Cairo writes a vector picture into a file beside the target, renamed
    // over it when complete.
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
        drawPanels(figure.panels, context);
        plend1();
    }
    cairo_destroy(context);
    if (*format == PlotFormat::Png) {
        // Encoded by us into the target itself, which that writer replaces
        // whole or not at all: no temporary of ours to rename.
        const bool written = writeImageSurface(surface, path, error);
        cairo_surface_destroy(surface);
        if (!written && error.empty()) error = path + ": the picture could not be written";
        return written;
    }
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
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
