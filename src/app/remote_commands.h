// The remote control's command tree: one row a command, its header pattern
// ("CHANnel#:NCO:FREQuency"), whether it is set, queried or both, and what
// it does. Settings are rows made from the record field they edit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/remote_session.h"
#include "scpi/scpi_message.h"

namespace qrx {

// One command being run.
struct RemoteCall {
    RemoteSession& session;
    const scpi::Command& command;
    std::vector<long> suffixes;  // of the pattern's '#' nodes, in order
    std::string response;        // a query's answer, without its line end
    bool failed = false;

    void fail(int code, std::string_view detail = {});
    // The one parameter of a setting, as a number / quoted string / word;
    // false (the error queued) when it is missing or of another kind.
    bool number(double& value);
    bool string(std::string& value);
    bool word(std::string& value);
    // No parameter at all; false (queued) otherwise.
    bool none();
    // Channel suffix 0..3; false (queued) otherwise.
    bool channel(int& channel);
};

enum class RemoteAccess { Set, Query, Both };

struct RemoteCommand {
    std::string pattern;  // "*IDN" for a common command
    RemoteAccess access;
    std::function<void(RemoteCall&)> run;
    std::vector<scpi::PatternNode> nodes = scpi::parsePattern(pattern);
};

const std::vector<RemoteCommand>& remoteCommands();

// A set or file name a client may give: a plain name in the working folder.
bool plainName(std::string_view name);

}  // namespace qrx
