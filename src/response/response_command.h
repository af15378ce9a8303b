// `qrx-eval response SET [--channel N] [--start HZ --stop HZ --step HZ]`:
// the predicted response of the set's channels, from register computation,
// without the board.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace qrx {

struct ResponseRequest {
    std::string set;
    int channel = -1;  // every enabled channel
    // The grid; each missing figure comes from the set's sweep settings.
    std::optional<double> start;
    std::optional<double> stop;
    std::optional<double> step;
};

// Writes SET.N.resp.imp and SET.N.resp.png per channel. Returns 0, or 1
// after a one-line error (set unreadable, channel not enabled, bad grid,
// a file not written).
int runResponseCommand(const ResponseRequest& request, std::ostream& messages);

}  // namespace qrx
