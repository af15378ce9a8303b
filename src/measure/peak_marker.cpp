#include "measure/peak_marker.h"

#include <algorithm>
#include <string>

#include "measure/measurement_readout.h"
#include "measure/plot_palette.h"
#include "measure/power_plot.h"

namespace qrx {

namespace {

// Inside of the spectrum panel that the traces redraw every frame.
constexpr int kPanelLeft = 376;
constexpr int kPanelRight = 632;  // first column not erased
constexpr int kPanelTop = 29;
constexpr int kPanelBottom = 284;  // first row not erased
constexpr int kCentreColumn = 504;
constexpr int kTriangleRows = 6;
constexpr int kGap = 2;  // pixels between the trace and the tip

}  // namespace

void drawPeakMarker(Canvas& canvas, const SpectrumMeasurements& measured) {
    const int x = spectrumColumn(measured.peakBin);

    // Offset and level in two short lines in the upper corner of the other
    // half, clear of the marker.
    const std::string lines[2] = {figureText("%+.1f Hz", measured.peakOffset),
                                  figureText("%.2f dBFS", measured.peakDbfs)};
    for (int i = 0; i < 2; ++i) {
        const int width = static_cast<int>(lines[i].size()) * canvas.charWidth();
        const int textX = x >= kCentreColumn ? kPanelLeft + 2 : kPanelRight - 2 - width;
        canvas.drawText(textX, kPanelTop + 1 + i * Canvas::kFontHeight, lines[i], kPlotPeakMarker,
                        kPlotWhite);
    }

    const int y = std::clamp(spectrumRow(measured.peakBinDb), kPanelTop, kPanelBottom - 1);
    // Tip down just above the trace; below it, tip up, when the trace runs
    // along the panel's top.
    const bool above = y - kGap - kTriangleRows >= kPanelTop;
    for (int r = 0; r < kTriangleRows; ++r) {
        int row = above ? y - kGap - r : y + kGap + r;
        if (row < kPanelTop || row >= kPanelBottom) continue;
        int left = std::max(x - r, kPanelLeft);
        int right = std::min(x + r + 1, kPanelRight);
        canvas.fillRect(left, row, right, row + 1, kPlotPeakMarker);
    }
}

}  // namespace qrx
