/*
 * Runs the requests of whichever client is connected against one ProgramState and board. execute
 * parses a line into SCPI commands, finds each command's row in remoteCommands() and runs it, and
 * fail records each error in the queue and the event status register. The board's console writes
 * into messages, which execute empties before each command, so lastMessage reports only that
 * command's output.
 */
#include "app/remote_session.h"

#include <exception>

#include "app/config_set_commands.h"
#include "app/remote_commands.h"
#include "scpi/scpi_message.h"

namespace qrx {

// The board is built on console, which writes into messages; both are declared before board, so
// they exist when board is built.
RemoteSession::RemoteSession(Clock& clock, PortIoProvider& ports, UsbDeviceProvider& usb,
                             std::string workingDir)
    : board(console, clock, ports, usb) {
    state->workingDir = std::move(workingDir);
    reset();
}

void RemoteSession::reset() {
    ProgramState& s = *state;
    for (int channel = 0; channel < kChannelCount; ++channel)
        setChannelDefaults(s.channels[static_cast<std::size_t>(channel)], channel);
    setCommonDefaults(s.common);
    fillChannelLowerLimits(s.channelLower);
    fillChannelUpperLimits(s.channelUpper);
    fillCommonLowerLimits(s.commonLower);
    fillCommonUpperLimits(s.commonUpper);
    // Set after setCommonDefaults and overrides whatever value that gave.
    s.common.boardSelect = 0;
    s.configName = "default";
    s.registerImage.fill(0);
    s.runDisplay = RunDisplayState{};
    s.sweepSettings.reset();
    markConfigurationSaved(s);
    asciiData = false;
    captureGroups = 1024;
    output = 3;
    computeErrors = 0;
    computeErrorText.clear();
}

void RemoteSession::clientConnected() {
    errors.clear();
    eventStatus = 0;
}

void RemoteSession::fail(int code, std::string_view detail) {
    errors.push(code, detail);
    // OR keeps the bits of earlier errors set.
    eventStatus |= scpi::esrBitOf(code);
}

std::string RemoteSession::lastMessage() {
    std::string text = messages.str();
    messages.str({});
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const auto newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

std::string RemoteSession::execute(std::string_view line) {
    std::string out;
    for (const scpi::Command& command : scpi::parseMessage(line)) {
        if (command.error != 0) {
            fail(command.error, command.errorDetail);
            // A query that cannot be parsed still gets its line.
            if (command.query) out += '\n';
            continue;
        }
        const RemoteCommand* row = nullptr;
        std::vector<long> suffixes;
        // The first matching row wins, so table order decides overlaps; suffixes is cleared for
        // each row because a failed match may leave partial values.
        for (const RemoteCommand& r : remoteCommands()) {
            suffixes.clear();
            const bool isCommon = r.pattern.starts_with('*');
            if (isCommon != command.common) continue;
            // A common command is compared on its mnemonic without the '*', with no suffix
            // matching.
            if (isCommon ? r.pattern.substr(1) == command.nodes.front().mnemonic
                         : scpi::matchHeader(r.nodes, command.nodes, suffixes)) {
                row = &r;
                break;
            }
        }
        // A Query row refuses the command form and a command-only row refuses the query form; Both
        // accepts either.
        const bool allowed = row && (row->access == RemoteAccess::Both ||
                                     (row->access == RemoteAccess::Query) == command.query);
        if (!allowed) {
            std::string header = command.common ? "*" : "";
            // Rebuilds the header for the error detail, e.g. nodes SOUR with suffix 2 and FREQ
            // give "SOUR2:FREQ".
            for (std::size_t i = 0; i < command.nodes.size(); ++i) {
                if (i) header += ':';
                header += command.nodes[i].mnemonic;
                if (command.nodes[i].suffix) header += std::to_string(*command.nodes[i].suffix);
            }
            fail(scpi::error::kUndefinedHeader, header + (command.query ? "?" : ""));
            if (command.query) out += '\n';
            continue;
        }
        // Only what this command makes the board say counts for its errors.
        messages.str({});
        RemoteCall call{*this, command, suffixes, {}, false};
        // Whatever goes wrong in one command is that command's error: the
        // server and the next client go on.
        try {
            row->run(call);
        } catch (const std::exception& e) {
            call.fail(scpi::error::kExecution, e.what());
            // The response is cleared so that a query which threw answers an empty line, not
            // partial text.
            call.response.clear();
        }
        // One line per query: a failed one answers an empty line, so that a
        // client never waits for an answer that does not come.
        if (command.query) out += call.response + '\n';
    }
    return out;
}

}  // namespace qrx
