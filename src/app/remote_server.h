// `qrx-eval serve`: the remote control over SCPI on TCP. One client is in
// control at a time: a second connection is told so in one error line and
// closed. Request lines are bounded (a longer one is dropped up to its line
// end and queued as "Input buffer overrun"); a connection idle for the
// idle time is closed. Runs until SIGINT or SIGTERM.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "app/remote_session.h"

namespace qrx {

struct RemoteServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 5025;  // 0: any free port (the one taken is logged)
    int idleSeconds = 300;
    std::size_t longestLine = 64 * 1024;
};

// What a second client reads before its connection is closed.
inline constexpr const char* kRemoteBusyLine =
    "-200,\"Execution error;another client is in control\"\n";

// Exit status: 0 after a signal, 1 when the address cannot be listened on.
// `log` gets the address listened on, then one line per client.
int runRemoteServer(RemoteSession& session, const RemoteServerOptions& options, std::ostream& log);

}  // namespace qrx
