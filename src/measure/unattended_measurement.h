// Run and Display without a window or an operator: frames of one output are
// captured and measured as the display does, and the figures of the last
// frame are handed back. For commands and remote clients.
#pragma once

#include <filesystem>
#include <memory>

#include "board/board_access.h"
#include "board/subcommand_console.h"
#include "measure/measurement_readout.h"
#include "measure/run_display.h"

namespace qrx {

struct UnattendedMeasurement {
    int output = 3;  // 0..3 = A..D
    int frames = 10;
    // The last frame also writes output.dat, spectrum.dat and
    // measurements.txt into `directory` (the current one when empty).
    bool save = false;
    std::filesystem::path directory = {};
};

class UnattendedMeasurer {
  public:
    UnattendedMeasurer();
    ~UnattendedMeasurer();

    // True when every frame was measured and the console saw no failure (a
    // board error, a block that did not come, a save file not written);
    // `figures` then holds the last frame's.
    bool measure(RunDisplayState& state, const RunDisplayConfig& config,
                 SubcommandConsole& console, BoardAccess& board,
                 const UnattendedMeasurement& request, ReadoutFigures& figures);

  private:
    // Frames are drawn into it as into the window; made once, as fonts
    // take a while to load.
    std::unique_ptr<PlotSurface> window_;
};

}  // namespace qrx
