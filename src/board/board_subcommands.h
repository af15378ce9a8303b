// `qrx-eval program SET` and `qrx-eval batch SET`: Program Eval Board and
// Generate Batch File on a saved set without the menus. The set's .top file
// gives the port code and the target device; the board select is 0, as the
// main menu sets it before both commands. The other board commands on a
// saved set (capture, sweep, measure) start with the same checks and the
// same programming.
#pragma once

#include <ostream>
#include <string>

#include "base/clock.h"
#include "board/board_access.h"
#include "board/port_io.h"
#include "board/program_board.h"
#include "board/subcommand_console.h"
#include "board/usb_device.h"
#include "config/common_config.h"

namespace qrx {

// A set path as given on a command line, without a ".top" extension.
std::string subcommandSetBase(const std::string& set);

// Reads the set's .top into `common` and checks its register value files:
// all present, and not older than the set unless `staleOk`. False, with
// the reason on `messages` ("qrx-eval COMMAND: ..."), when the set cannot
// be used; nothing has touched the board then.
bool checkSetForBoard(const std::string& base, const char* command, bool staleOk,
                      Console& console, CommonConfig& common, std::ostream& messages);

// Programs the board from the set's register value files (board select 0).
// False, with the reason on `messages`, when a file could not be read or
// the board reported an error.
bool programSetOnBoard(SubcommandConsole& console, BoardAccess& board, const std::string& base,
                       CommonConfig& common, RegisterImage& image, const char* command,
                       std::ostream& messages);

// Exit status 0, or 1 when a file could not be read or written or the board
// reported an error. Messages and error boxes go to `messages` as text.
// Register value files older than the set are refused (status 1, nothing
// programmed) unless `staleOk`.
int runProgramCommand(const std::string& set, Clock& clock, PortIoProvider& ports,
                      UsbDeviceProvider& usb, std::ostream& messages, bool staleOk = false);
int runBatchCommand(const std::string& set, Clock& clock, std::ostream& messages);

}  // namespace qrx
