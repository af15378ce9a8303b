// The marker of key M on the spectrum panel: a small triangle above the
// current trace at the measured peak, and the readout's offset and level of
// the peak in the upper corner of the panel's other half. Drawn after the traces,
// so the next frame's traces erase it.
#pragma once

#include "measure/block_measurements.h"
#include "ui/canvas.h"

namespace qrx {

void drawPeakMarker(Canvas& canvas, const SpectrumMeasurements& measured);

}  // namespace qrx
