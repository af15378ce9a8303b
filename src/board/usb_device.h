// The USB interface board as the transport sees it: devices by instance
// number, the device descriptor, bulk transfers on pipes 0 to 3 with a
// time-out, abort and reset. Real: libusb (platform/); simulated: sim/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qrx {

enum class UsbStatus {
    Ok,
    OpenFailed,  // the device is gone or cannot be opened
    Failed,      // the request itself failed
    TimedOut,    // not done within the time-out; the transfer is still pending
};

enum class UsbAbortResult {
    Done,        // the pending transfer ended within the grace time
    Lingering,   // it did not end within the grace time
    OpenFailed,  // the device could not be opened to abort
};

using UsbDeviceDescriptor = std::array<std::uint8_t, 18>;

// One device instance. Pipes: 0 in (data), 1 out (bulk data), 2 in (status),
// 3 out (commands).
class UsbDevice {
  public:
    virtual ~UsbDevice() = default;
    virtual UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& descriptor, int timeoutMs) = 0;
    virtual UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t length,
                                int timeoutMs) = 0;
    // Reads at most capacity bytes; received gets the count.
    virtual UsbStatus bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity,
                               std::size_t& received, int timeoutMs) = 0;
    // Cancels what is pending on the pipe after a time-out and waits up to
    // graceMs for it to end.
    virtual UsbAbortResult abortPipe(int pipe, int graceMs) = 0;
    // Clears a halt on the pipe; false when the device could not be opened.
    virtual bool resetPipe(int pipe) = 0;
};

class UsbDeviceProvider {
  public:
    static constexpr int kMaxInstances = 32;
    virtual ~UsbDeviceProvider() = default;
    // Instance numbers count the matching devices in enumeration order;
    // nullptr when there is no such instance or it cannot be opened.
    virtual std::unique_ptr<UsbDevice> open(int instance) = 0;
    // Why the latest open() found the device but could not open it (no
    // access, in use), for the operator: names the device and what to do.
    // Empty when it opened or there was no such instance.
    virtual std::string lastOpenProblem() const { return {}; }
};

}  // namespace qrx
