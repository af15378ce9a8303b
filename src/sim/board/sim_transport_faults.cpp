/*
 * Turns fault names into TransportFaults flags and lists the flags that a chosen transport cannot
 * act on.
 */
#include "sim/board/sim_transport_faults.h"

#include <charconv>

namespace qrx::sim {

bool parseTransportFault(std::string_view text, TransportFaults& faults, std::string* problem) {
    constexpr std::string_view kSlow = "slow-handshake";
    if (text == "no-board") {
        faults.noBoard = true;
    } else if (text == "dead-handshake") {
        faults.deadHandshake = true;
    } else if (text == "usb-timeout") {
        faults.usbTimeout = true;
    } else if (text == "bad-loopback") {
        faults.badLoopback = true;
    } else if (text == "status-error") {
        faults.statusError = true;
    } else if (text == "fpga-bit-count") {
        faults.wrongFpgaBitCount = true;
    } else if (text == kSlow) {
        faults.slowHandshakePolls = kDefaultSlowHandshakePolls;
    } else if (text.starts_with(kSlow) && text.size() > kSlow.size() + 1 &&
               text[kSlow.size()] == ':') {
        const std::string_view number = text.substr(kSlow.size() + 1);
        int polls = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), polls);
        if (ec != std::errc() || end != number.data() + number.size() || polls < 0) {
            if (problem) *problem = std::string(text) + ": the number of polls must be 0 or more";
            return false;
        }
        faults.slowHandshakePolls = polls;
    } else {
        // An unknown name leaves problem untouched, so a later parser can still try it and set its
        // own message.
        return false;
    }
    return true;
}

// no-board and fpga-bit-count never appear here, since both fronts act on them.
std::vector<std::string> faultsIdleOnTransport(const TransportFaults& faults, bool usb) {
    std::vector<std::string> idle;
    // The handshake is the parallel port's; pipes, loopback and reply status
    // are the USB interface's.
    if (usb) {
        if (faults.deadHandshake) idle.emplace_back("dead-handshake");
        if (faults.slowHandshakePolls > 0) idle.emplace_back("slow-handshake");
    } else {
        if (faults.usbTimeout) idle.emplace_back("usb-timeout");
        if (faults.badLoopback) idle.emplace_back("bad-loopback");
        if (faults.statusError) idle.emplace_back("status-error");
    }
    return idle;
}

}  // namespace qrx::sim
