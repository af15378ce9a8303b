// `qrx-eval program SET` and `qrx-eval batch SET`: Program Eval Board and
// Generate Batch File on a saved set without the menus. The set's .top file
// gives the port code and the target device; the board select is 0, as the
// main menu sets it before both commands.
#pragma once

#include <ostream>
#include <string>

#include "board/port_io.h"
#include "board/usb_device.h"
#include "base/clock.h"

namespace qrx {

// Exit status 0, or 1 when a file could not be read or written or the board
// reported an error. Messages and error boxes go to `messages` as text.
// Register value files older than the set are refused (status 1, nothing
// programmed) unless `staleOk`.
int runProgramCommand(const std::string& set, Clock& clock, PortIoProvider& ports,
                      UsbDeviceProvider& usb, std::ostream& messages, bool staleOk = false);
int runBatchCommand(const std::string& set, Clock& clock, std::ostream& messages);

}  // namespace qrx
