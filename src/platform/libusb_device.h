// The USB interface board through libusb-1.0. Instance numbers count the
// devices with the board's vendor and product id in enumeration order; pipe n
// is the n-th endpoint of interface 0. libusb's own time-outs stand in for
// the worker threads: a transfer that times out has already been cancelled.
#pragma once

#include <memory>
#include <string>

#include "board/usb_device.h"

struct libusb_context;

namespace qrx {

class LibusbDeviceProvider final : public UsbDeviceProvider {
  public:
    LibusbDeviceProvider(std::uint16_t vendorId, std::uint16_t productId);
    ~LibusbDeviceProvider() override;
    LibusbDeviceProvider(const LibusbDeviceProvider&) = delete;
    LibusbDeviceProvider& operator=(const LibusbDeviceProvider&) = delete;

    std::unique_ptr<UsbDevice> open(int instance) override;
    std::string lastOpenProblem() const override { return lastOpenProblem_; }

  private:
    std::string lastOpenProblem_;
    libusb_context* context_ = nullptr;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
};

// With the ids from the build settings.
std::unique_ptr<UsbDeviceProvider> makeBoardUsbProvider();

}  // namespace qrx
