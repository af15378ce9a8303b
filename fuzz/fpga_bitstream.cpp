// libFuzzer target: any bytes as the FPGA bitstream loaded into the simulated
// board, over the parallel port (odd sizes) or USB (even sizes). The loader
// must find the configuration data or report that there is none, and never
// crash or wait forever on a length count the file does not hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "board/board_access.h"
#include "input_file.h"
#include "quiet_console.h"
#include "sim/board/sim_eval_board.h"
#include "sim/board/sim_parallel_port.h"
#include "sim/board/sim_transport_faults.h"
#include "sim/board/sim_usb_device.h"

namespace {

// Time moves only when the program sleeps.
class SteppedClock : public qrx::Clock {
  public:
    std::int64_t microsOfDay() override { return micros_; }
    void sleepMs(int milliseconds) override { micros_ += std::int64_t{milliseconds} * 1000; }

  private:
    std::int64_t micros_ = 10LL * 3600 * 1000000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = qrx::fuzz::writeInput(data, size, "a009.bit");
    // One board for the whole run: each load starts the FPGA afresh.
    static SteppedClock clock;
    static const auto board = [] {
        qrx::sim::SimBoardOptions options;
        options.cold = true;
        return qrx::sim::makeSimEvalBoard(clock, options);
    }();
    qrx::sim::TransportFaults faults;
    qrx::sim::SimPortIoProvider ports(*board, faults);
    qrx::sim::SimUsbDeviceProvider usb(*board, faults, clock);
    qrx::fuzz::QuietConsole console;
    qrx::BoardAccess access(console, clock, ports, usb);
    access.loadFpga(size % 2 ? 888 : 0, path);
    return 0;
}
