/*
 * Opens the board through libusb and wraps the claimed handle as a UsbDevice. The provider owns
 * one libusb context for its whole life. open walks the device list and counts devices whose
 * vendor and product id match until it reaches the requested instance. It then opens that device,
 * claims interface 0 and collects the interface's endpoint addresses, which pipe numbers index. A
 * failure to open or claim leaves a message for the operator in lastOpenProblem_, which each open
 * clears first.
 */
#include "platform/libusb_device.h"

#include <libusb.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qrx {

namespace {

// A board that is gone, refused or not found counts as OpenFailed, a time-out stays distinct, and
// every other negative code becomes Failed.
UsbStatus statusOf(int result) {
    switch (result) {
        case LIBUSB_SUCCESS:
            return UsbStatus::Ok;
        case LIBUSB_ERROR_TIMEOUT:
            return UsbStatus::TimedOut;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_ACCESS:
        case LIBUSB_ERROR_NOT_FOUND:
            return UsbStatus::OpenFailed;
        default:
            return UsbStatus::Failed;
    }
}

// Owns the claimed handle: the destructor releases interface 0 and closes it. endpoints_ holds the
// addresses from interface 0's first alternate setting in descriptor order, so pipe 2 is the third
// endpoint listed.
class LibusbDevice final : public UsbDevice {
  public:
    LibusbDevice(libusb_device_handle* handle, std::vector<unsigned char> endpoints)
        : handle_(handle), endpoints_(std::move(endpoints)) {}
    ~LibusbDevice() override {
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
    }

    UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& descriptor, int timeoutMs) override {
        // A real request, so that a board that went away is noticed.
        const int n = libusb_control_transfer(
            handle_, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_DEVICE << 8, 0,
            descriptor.data(), static_cast<std::uint16_t>(descriptor.size()),
            static_cast<unsigned>(timeoutMs));
        // A negative result is a libusb error code; a read shorter than the descriptor is Failed,
        // not Ok.
        if (n < 0) return statusOf(n);
        return n == static_cast<int>(descriptor.size()) ? UsbStatus::Ok : UsbStatus::Failed;
    }

    UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t length,
                        int timeoutMs) override {
        if (!validPipe(pipe)) return UsbStatus::Failed;
        int transferred = 0;
        const int result = libusb_bulk_transfer(
            handle_, endpoints_[pipe], const_cast<std::uint8_t*>(data), static_cast<int>(length),
            &transferred, static_cast<unsigned>(timeoutMs));
        // A transfer that succeeds but moves fewer bytes than asked, say 60 of 64, is reported as
        // Failed, since the caller gets no count back.
        if (result == LIBUSB_SUCCESS && transferred != static_cast<int>(length))
            return UsbStatus::Failed;
        return statusOf(result);
    }

    UsbStatus bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                       int timeoutMs) override {
        // Zeroed first, so an invalid pipe leaves 0; on a time-out the bytes moved before it are
        // still passed back alongside TimedOut.
        received = 0;
        if (!validPipe(pipe)) return UsbStatus::Failed;
        int transferred = 0;
        const int result =
            libusb_bulk_transfer(handle_, endpoints_[pipe], buffer, static_cast<int>(capacity),
                                 &transferred, static_cast<unsigned>(timeoutMs));
        received = transferred > 0 ? static_cast<std::size_t>(transferred) : 0;
        return statusOf(result);
    }

    UsbAbortResult abortPipe(int, int) override {
        // libusb cancelled the timed-out transfer before it returned.
        return UsbAbortResult::Done;
    }

    bool resetPipe(int pipe) override {
        if (!validPipe(pipe)) return false;
        // A halt that cannot be cleared still counts as a reset; only a vanished device makes this
        // return false.
        return libusb_clear_halt(handle_, endpoints_[pipe]) != LIBUSB_ERROR_NO_DEVICE;
    }

  private:
    bool validPipe(int pipe) const {
        return pipe >= 0 && static_cast<std::size_t>(pipe) < endpoints_.size();
    }

    libusb_device_handle* handle_;
    std::vector<unsigned char> endpoints_;
};

// The device node udev made for the device: what the operator's access
// rights are about.
std::string deviceNode(libusb_device* device) {
    // Bus 1, address 5 gives /dev/bus/usb/001/005.
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return node;
}

// An empty string means there is nothing to report, for a device that went away between
// enumeration and opening.
std::string openProblem(libusb_device* device, int result) {
    const std::string board = "the USB interface board at " + deviceNode(device);
    switch (result) {
        case LIBUSB_ERROR_ACCESS:
            return "Cannot open " + board +
                   ": permission denied. Members of group plugdev may use it once the udev rule "
                   "60-qrx-eval.rules is installed: sudo usermod -aG plugdev $USER, then log "
                   "in again.";
        case LIBUSB_ERROR_BUSY:
            return "Cannot claim " + board + ": another program is using it.";
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return {};  // gone in the meantime: not there, nothing to explain
        default:
            return "Cannot open " + board + ": " + libusb_error_name(result) + ".";
    }
}

// Empty when there is no active configuration or interface 0 has no alternate setting; open then
// rejects the device.
std::vector<unsigned char> interfaceEndpoints(libusb_device* device) {
    std::vector<unsigned char> endpoints;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS || !config)
        return endpoints;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i)
            endpoints.push_back(alt.endpoint[i].bEndpointAddress);
    }
    libusb_free_config_descriptor(config);
    return endpoints;
}

}  // namespace

LibusbDeviceProvider::LibusbDeviceProvider(std::uint16_t vendorId, std::uint16_t productId)
    : vendorId_(vendorId), productId_(productId) {
    // A failed init leaves context_ null; open then returns null for every instance, and the
    // destructor skips libusb_exit.
    if (libusb_init(&context_) != LIBUSB_SUCCESS) context_ = nullptr;
}

LibusbDeviceProvider::~LibusbDeviceProvider() {
    if (context_) libusb_exit(context_);
}

// Instances count only matching devices: with two boards, instance 1 is the second match, whatever
// devices lie between them.
std::unique_ptr<UsbDevice> LibusbDeviceProvider::open(int instance) {
    lastOpenProblem_.clear();
    if (!context_ || instance < 0) return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) return nullptr;
    std::unique_ptr<UsbDevice> result;
    int seen = 0;
    for (ssize_t i = 0; i < count && !result; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != LIBUSB_SUCCESS) continue;
        if (d.idVendor != vendorId_ || d.idProduct != productId_) continue;
        if (seen++ != instance) continue;
        libusb_device_handle* handle = nullptr;
        // Any failure on the chosen device ends the search with break, so no later device is tried
        // and result stays null.
        if (const int opened = libusb_open(list[i], &handle); opened != LIBUSB_SUCCESS) {
            lastOpenProblem_ = openProblem(list[i], opened);
            break;
        }
        // Lets libusb detach a kernel driver bound to interface 0 for as long as the interface is
        // claimed.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        if (const int claimed = libusb_claim_interface(handle, 0); claimed != LIBUSB_SUCCESS) {
            lastOpenProblem_ = openProblem(list[i], claimed);
            libusb_close(handle);
            break;
        }
        auto endpoints = interfaceEndpoints(list[i]);
        // A device with fewer than four endpoints is released and closed without problem text, so
        // the caller sees only a null result.
        if (endpoints.size() < 4) {
            libusb_release_interface(handle, 0);
            libusb_close(handle);
            break;
        }
        result = std::make_unique<LibusbDevice>(handle, std::move(endpoints));
    }
    // Drops the list and its references; an opened handle holds its own reference to the device.
    libusb_free_device_list(list, 1);
    return result;
}

// Each call creates a separate provider, and so a separate libusb context.
std::unique_ptr<UsbDeviceProvider> makeBoardUsbProvider() {
    return std::make_unique<LibusbDeviceProvider>(QRX_USB_VENDOR_ID, QRX_USB_PRODUCT_ID);
}

}  // namespace qrx
