// A stand-in for libusb-1.0, built as libusb-1.0.so.0 for tests only: the
// program's own binary, started with this library first on
// LD_LIBRARY_PATH, finds simulated interface boards on a USB bus instead of
// real ones. It exports the calls the program makes, with libusb's
// signatures, error codes and rules: an interface must be claimed before
// its endpoints carry data (stricter than Linux, which claims on the first
// transfer and only warns), a halted endpoint stays halted until cleared, a
// device that went away answers LIBUSB_ERROR_NO_DEVICE to everything.
//
// Environment:
//   QRX_USB_DOUBLE_BOARDS  the boards on the bus in enumeration order:
//                          comma-separated board numbers (the low byte of
//                          bcdDevice), each optionally with ":SERIAL";
//                          empty or unset: no board
//   QRX_USB_DOUBLE_FAULT   at most one of
//                            access        opening the device is refused
//                            busy          claiming the interface is refused
//                            timeout[:N]   the first read after the N-th
//                                          register command times out
//                            stall[:N]     ... finds its endpoint halted
//                            short-packet[:N]  ... lacks its last byte
//                            zero-length[:N]   ... is empty
//                            disconnect[:N]    the board goes away after
//                                          accepting the N-th register
//                                          command
//                          Register commands are those that reach the
//                          board's registers (opcodes 0x04 to 0x08) counted
//                          from the start of the process; N defaults to 1.
//   QRX_USB_DOUBLE_TRACE   file that receives one line per lifecycle event
//                          (open, claim, release, close, exit)
//   QRX_USB_DOUBLE_SIM_FAULTS, _COLD, _CLOCK, _DUMP: see double_board.h; the
//                          dump is of the last board that was claimed.
#include <libusb.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "double_board.h"
#include "sim/board/sim_usb_device.h"

#ifndef QRX_USB_VENDOR_ID
#error "QRX_USB_VENDOR_ID must be set by the build"
#endif

namespace qrx::doubles {
namespace {

// Prefix for every misuse message from this double.
constexpr const char* kWho = "QRX_USB_DOUBLE";
// The only interface a board offers; claims and releases of any other number get
// LIBUSB_ERROR_NOT_FOUND.
constexpr int kInterface = 0;
// Endpoint addresses of pipes 0 to 3, as an EZ-USB interface board lists
// them: none equals its pipe number, so a pipe used as an address fails.
constexpr std::array<std::uint8_t, 4> kEndpoints = {0x86, 0x02, 0x88, 0x04};
// Every board reports this bus. Addresses are handed out from kFirstAddress upward, in list order.
constexpr std::uint8_t kBusNumber = 3;
constexpr std::uint8_t kFirstAddress = 7;
// String index reported in iSerialNumber, and answered by libusb_get_string_descriptor_ascii, only
// for boards given a serial.
constexpr std::uint8_t kSerialIndex = 3;
// A write on pipe 3 counts as a register command when its first byte lies in this range.
constexpr std::uint8_t kFirstRegisterCommand = 0x04;
constexpr std::uint8_t kLastRegisterCommand = 0x08;

enum class FaultKind { None, Access, Busy, Timeout, Stall, ShortPacket, ZeroLength, Disconnect };

// afterCommand is the 1-based count of register commands after which a counted fault strikes.
struct Fault {
    FaultKind kind = FaultKind::None;
    int afterCommand = 1;
};

// Splits at the first colon: "stall:3" gives Stall after the third register command, and "stall"
// keeps the default of 1. The process stops on an unknown name, on a count attached to access or
// busy, or on a count that is empty, has trailing characters or is below 1. Empty text means no
// fault.
Fault parseFault(const std::string& text) {
    struct Name {
        const char* name;
        FaultKind kind;
        bool counted;
    };
    static constexpr Name kNames[] = {
        {"access", FaultKind::Access, false},
        {"busy", FaultKind::Busy, false},
        {"timeout", FaultKind::Timeout, true},
        {"stall", FaultKind::Stall, true},
        {"short-packet", FaultKind::ShortPacket, true},
        {"zero-length", FaultKind::ZeroLength, true},
        {"disconnect", FaultKind::Disconnect, true},
    };
    Fault fault;
    if (text.empty()) return fault;
    const std::string name = text.substr(0, text.find(':'));
    for (const Name& n : kNames) {
        if (name != n.name) continue;
        fault.kind = n.kind;
        // No colon: the default count stands, and this holds for uncounted kinds too.
        if (name.size() == text.size()) return fault;
        const char* first = text.data() + name.size() + 1;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(first, last, fault.afterCommand);
        if (!n.counted || ec != std::errc() || end != last || fault.afterCommand < 1) break;
        return fault;
    }
    // Reached for an unknown name or a rejected count; stopWithMisuse never returns.
    stopWithMisuse(kWho, "QRX_USB_DOUBLE_FAULT: cannot use \"" + text + "\"");
}

// The variable is read on every call, and the file is opened in append mode and closed each time,
// so each line is on disk before the next call, even if the process aborts later.
void trace(const std::string& line) {
    const std::string path = environmentValue("QRX_USB_DOUBLE_TRACE");
    if (path.empty()) return;
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace
}  // namespace qrx::doubles

using namespace qrx;
using namespace qrx::doubles;

// One simulated interface board on the bus.
struct libusb_device {
    // Taken from the entry in QRX_USB_DOUBLE_BOARDS, in the range 0 to 255.
    int boardNumber = 0;
    std::string serial;
    std::uint8_t address = 0;
    // board and usb stay empty until powerUp builds them on the device's first descriptor read or
    // open.
    std::unique_ptr<DoubleBoard> board;
    std::unique_ptr<sim::SimUsbBoard> usb;
    // Set by the disconnect fault and never cleared: from then on the device is left out of the
    // device list, and most calls on it return LIBUSB_ERROR_NO_DEVICE.
    bool gone = false;
    // True while any handle holds interface 0, so a second handle's claim is refused with
    // LIBUSB_ERROR_BUSY.
    bool claimed = false;
    int openHandles = 0;
    // Endpoint addresses halted by the stall fault; each stays halted until libusb_clear_halt
    // removes it.
    std::set<std::uint8_t> halted;
};

struct libusb_device_handle {
    libusb_device* device;
    // Per handle, so release and close act only on the claim this handle made.
    bool claimed = false;
};

struct libusb_context {
    std::vector<std::unique_ptr<libusb_device>> devices;
    Fault fault;
    // Counted across all devices for the life of the context, not per board.
    int registerCommands = 0;
    // The register command after which the fault strikes has been sent.
    bool faultDue = false;
    // The board whose registers libusb_exit dumps.
    libusb_device* lastClaimed = nullptr;
};

namespace {

// The single context; a call passed a null context uses it, and open, claim and bulk transfers
// read the fault from it.
libusb_context* theContext = nullptr;

libusb_device* deviceOf(libusb_device_handle* handle) {
    return handle ? handle->device : nullptr;
}

// Maps an endpoint address to its pipe index: 0x88 gives 2 and 0x02 gives 1, while 2 itself gives
// -1.
int pipeOf(std::uint8_t endpoint) {
    for (std::size_t pipe = 0; pipe < kEndpoints.size(); ++pipe)
        if (kEndpoints[pipe] == endpoint) return static_cast<int>(pipe);
    return -1;
}

// OpenFailed reports a vanished device; Failed, like any status not listed, becomes
// LIBUSB_ERROR_IO.
int errorOf(UsbStatus status) {
    switch (status) {
        case UsbStatus::Ok:
            return LIBUSB_SUCCESS;
        case UsbStatus::OpenFailed:
            return LIBUSB_ERROR_NO_DEVICE;
        case UsbStatus::TimedOut:
            return LIBUSB_ERROR_TIMEOUT;
        case UsbStatus::Failed:
            break;
    }
    return LIBUSB_ERROR_IO;
}

// "7:ABC,12" gives board 7 with serial "ABC" at address 7, then board 12 with no serial at address
// 8. An empty list gives no boards, while an empty entry, as in "7,,12", stops the process.
void addBoards(libusb_context& context, const std::string& list) {
    std::istringstream in(list);
    std::uint8_t address = kFirstAddress;
    for (std::string entry; std::getline(in, entry, ',');) {
        auto device = std::make_unique<libusb_device>();
        const std::string number = entry.substr(0, entry.find(':'));
        const auto [end, ec] =
            std::from_chars(number.data(), number.data() + number.size(), device->boardNumber);
        if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
            device->boardNumber < 0 || device->boardNumber > 255)
            stopWithMisuse(kWho, "QRX_USB_DOUBLE_BOARDS: cannot use \"" + entry + "\"");
        // "7:" leaves the serial empty, so that board reports no serial.
        if (number.size() < entry.size()) device->serial = entry.substr(number.size() + 1);
        device->address = address++;
        context.devices.push_back(std::move(device));
    }
}

// The simulated board behind a device, built when first needed.
void powerUp(libusb_device& device) {
    // Every device uses the same environment prefix, so all boards share the same fault, cold,
    // clock and dump settings.
    if (device.usb) return;
    // Real time between two transfers counts up to a millisecond only: a
    // program slowed down (sanitizers, a loaded machine) would otherwise give
    // the board more chip clocks to compute for every transfer, and slow down
    // further.
    constexpr std::int64_t kStepLimitMicros = 1000;
    device.board = makeDoubleBoard("QRX_USB_DOUBLE", kStepLimitMicros);
    device.usb = std::make_unique<sim::SimUsbBoard>(*device.board->board, device.board->faults,
                                                    device.board->clock, device.boardNumber);
}

UsbDeviceDescriptor descriptorBytes(libusb_device& device) {
    powerUp(device);
    UsbDeviceDescriptor bytes{};
    device.usb->readDeviceDescriptor(bytes);
    // Byte 16 is iSerialNumber: it is overwritten only for a board with a serial, otherwise the
    // simulated board's own value is kept.
    if (!device.serial.empty()) bytes[16] = kSerialIndex;
    return bytes;
}

}  // namespace

extern "C" {

// The environment is read only here, so boards and fault are fixed until libusb_exit; a second
// init before then fails with LIBUSB_ERROR_BUSY.
int LIBUSB_CALL libusb_init(libusb_context** ctx) {
    if (theContext) return LIBUSB_ERROR_BUSY;  // one context is all the program needs
    auto context = std::make_unique<libusb_context>();
    addBoards(*context, environmentValue("QRX_USB_DOUBLE_BOARDS"));
    context->fault = parseFault(environmentValue("QRX_USB_DOUBLE_FAULT"));
    theContext = context.release();
    if (ctx) *ctx = theContext;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_exit(libusb_context* ctx) {
    libusb_context* context = ctx ? ctx : theContext;
    if (!context) return;
    int open = 0;
    for (const auto& device : context->devices) open += device->openHandles;
    // The count of handles still open shows in the trace.
    trace("exit open=" + std::to_string(open));
    // The dump happens before the delete, while the claimed device's board still exists.
    if (context->lastClaimed && context->lastClaimed->board) context->lastClaimed->board->dump();
    delete context;
    if (context == theContext) theContext = nullptr;
}

// Gone devices are left out. The array is null-terminated, and its length excluding the terminator
// is returned.
ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
    libusb_context* context = ctx ? ctx : theContext;
    if (!context || !list) return LIBUSB_ERROR_INVALID_PARAM;
    std::vector<libusb_device*> present;
    for (const auto& device : context->devices)
        if (!device->gone) present.push_back(device.get());
    auto* array = new libusb_device*[present.size() + 1];
    std::copy(present.begin(), present.end(), array);
    array[present.size()] = nullptr;
    *list = array;
    return static_cast<ssize_t>(present.size());
}

// Only the array is freed; the devices belong to the context.
void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int) {
    delete[] list;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device*) {
    return kBusNumber;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev) {
    return dev ? dev->address : 0;
}

// Words are little-endian: bytes 0x34 and 0x12 at offset 12 give a bcdDevice of 0x1234. Reading
// the descriptor powers the board up even if the device is never opened.
int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    if (!dev || !desc) return LIBUSB_ERROR_INVALID_PARAM;
    const UsbDeviceDescriptor b = descriptorBytes(*dev);
    auto word = [&](int at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    *desc = {};
    desc->bLength = b[0];
    desc->bDescriptorType = b[1];
    desc->bcdUSB = word(2);
    desc->bDeviceClass = b[4];
    desc->bDeviceSubClass = b[5];
    desc->bDeviceProtocol = b[6];
    desc->bMaxPacketSize0 = b[7];
    desc->idVendor = word(8);
    desc->idProduct = word(10);
    desc->bcdDevice = word(12);
    desc->iManufacturer = b[14];
    desc->iProduct = b[15];
    desc->iSerialNumber = b[16];
    desc->bNumConfigurations = b[17];
    return LIBUSB_SUCCESS;
}

// One configuration with one interface, one alternate setting and four 64-byte bulk endpoints at
// the kEndpoints addresses; the caller frees it with libusb_free_config_descriptor.
int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* dev,
                                                    struct libusb_config_descriptor** config) {
    if (!dev || !config) return LIBUSB_ERROR_INVALID_PARAM;
    if (dev->gone) return LIBUSB_ERROR_NO_DEVICE;
    auto* endpoints = new libusb_endpoint_descriptor[kEndpoints.size()]{};
    for (std::size_t i = 0; i < kEndpoints.size(); ++i) {
        endpoints[i].bLength = LIBUSB_DT_ENDPOINT_SIZE;
        endpoints[i].bDescriptorType = LIBUSB_DT_ENDPOINT;
        endpoints[i].bEndpointAddress = kEndpoints[i];
        endpoints[i].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
        endpoints[i].wMaxPacketSize = 64;
    }
    auto* alt = new libusb_interface_descriptor{};
    alt->bLength = LIBUSB_DT_INTERFACE_SIZE;
    alt->bDescriptorType = LIBUSB_DT_INTERFACE;
    alt->bInterfaceNumber = kInterface;
    alt->bNumEndpoints = static_cast<std::uint8_t>(kEndpoints.size());
    alt->bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    alt->endpoint = endpoints;
    auto* interface = new libusb_interface{};
    interface->altsetting = alt;
    interface->num_altsetting = 1;
    auto* c = new libusb_config_descriptor{};
    c->bLength = LIBUSB_DT_CONFIG_SIZE;
    c->bDescriptorType = LIBUSB_DT_CONFIG;
    c->bNumInterfaces = 1;
    c->bConfigurationValue = 1;
    c->MaxPower = 50;
    c->interface = interface;
    *config = c;
    return LIBUSB_SUCCESS;
}

// Frees in reverse order of the allocations in libusb_get_active_config_descriptor; the endpoint
// array needs delete[].
void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor* config) {
    if (!config) return;
    delete[] config->interface->altsetting->endpoint;
    delete config->interface->altsetting;
    delete config->interface;
    delete config;
}

int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
    if (!dev || !dev_handle) return LIBUSB_ERROR_INVALID_PARAM;
    if (dev->gone) return LIBUSB_ERROR_NO_DEVICE;
    // The access fault refuses every open, and it does so before the board is powered up.
    if (theContext && theContext->fault.kind == FaultKind::Access) {
        trace("open refused board=" + std::to_string(dev->boardNumber));
        return LIBUSB_ERROR_ACCESS;
    }
    powerUp(*dev);
    ++dev->openHandles;
    *dev_handle = new libusb_device_handle{dev};
    trace("open board=" + std::to_string(dev->boardNumber));
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* dev_handle) {
    if (!dev_handle) return;
    libusb_device* device = dev_handle->device;
    // libusb gives a claimed interface back on close; the trace tells.
    if (dev_handle->claimed) {
        device->claimed = false;
        trace("close with interface claimed");
    }
    --device->openHandles;
    trace("close board=" + std::to_string(device->boardNumber));
    delete dev_handle;
}

// Accepted and ignored; the only check is that the handle is not null.
int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int) {
    return dev_handle ? LIBUSB_SUCCESS : LIBUSB_ERROR_INVALID_PARAM;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
    libusb_device* device = deviceOf(dev_handle);
    if (!device) return LIBUSB_ERROR_INVALID_PARAM;
    if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
    if (interface_number != kInterface) return LIBUSB_ERROR_NOT_FOUND;
    // A second claim on the same handle succeeds without tracing; a claim by another handle while
    // this one holds fails below.
    if (dev_handle->claimed) return LIBUSB_SUCCESS;
    if (device->claimed || (theContext && theContext->fault.kind == FaultKind::Busy)) {
        trace("claim refused board=" + std::to_string(device->boardNumber));
        return LIBUSB_ERROR_BUSY;
    }
    device->claimed = dev_handle->claimed = true;
    // lastClaimed follows the most recent claim, so libusb_exit dumps that board.
    if (theContext) theContext->lastClaimed = device;
    trace("claim board=" + std::to_string(device->boardNumber));
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
    libusb_device* device = deviceOf(dev_handle);
    if (!device) return LIBUSB_ERROR_INVALID_PARAM;
    if (interface_number != kInterface || !dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
    device->claimed = dev_handle->claimed = false;
    trace("release board=" + std::to_string(device->boardNumber));
    // After a disconnect the claim is still dropped, but the call reports LIBUSB_ERROR_NO_DEVICE.
    return device->gone ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_clear_halt(libusb_device_handle* dev_handle, unsigned char endpoint) {
    libusb_device* device = deviceOf(dev_handle);
    if (!device) return LIBUSB_ERROR_INVALID_PARAM;
    if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
    // Clearing a known endpoint that is not halted also succeeds.
    if (!dev_handle->claimed || pipeOf(endpoint) < 0) return LIBUSB_ERROR_NOT_FOUND;
    device->halted.erase(endpoint);
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                                        uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                        unsigned char* data, uint16_t wLength, unsigned int) {
    libusb_device* device = deviceOf(dev_handle);
    if (!device) return LIBUSB_ERROR_INVALID_PARAM;
    if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
    // The firmware answers the standard device descriptor request; anything
    // else on endpoint 0 stalls, as an unsupported request does.
    constexpr int kStandardDeviceIn =
        int{LIBUSB_ENDPOINT_IN} | int{LIBUSB_REQUEST_TYPE_STANDARD} | int{LIBUSB_RECIPIENT_DEVICE};
    // Only GET_DESCRIPTOR for the device descriptor is answered: request type 0x80 with wValue
    // 0x0100 and wIndex 0; everything else returns LIBUSB_ERROR_PIPE.
    if (request_type != kStandardDeviceIn || bRequest != LIBUSB_REQUEST_GET_DESCRIPTOR ||
        wValue != (LIBUSB_DT_DEVICE << 8) || wIndex != 0)
        return LIBUSB_ERROR_PIPE;
    UsbDeviceDescriptor bytes{};
    if (device->usb->readDeviceDescriptor(bytes) != UsbStatus::Ok) return LIBUSB_ERROR_NO_DEVICE;
    // Returns the shorter of wLength and the descriptor size, so an 8-byte request gets just the
    // first 8 bytes.
    const std::size_t n = std::min<std::size_t>(wLength, bytes.size());
    // A null buffer is refused only when there is something to copy; wLength 0 returns 0.
    if (n > 0 && !data) return LIBUSB_ERROR_INVALID_PARAM;
    std::memcpy(data, bytes.data(), n);
    return static_cast<int>(n);
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint,
                                     unsigned char* data, int length, int* actual_length,
                                     unsigned int timeout) {
    // Zeroed first, so every early error return reports zero bytes moved.
    if (actual_length) *actual_length = 0;
    libusb_device* device = deviceOf(dev_handle);
    if (!device || length < 0 || (length > 0 && !data)) return LIBUSB_ERROR_INVALID_PARAM;
    if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
    const int pipe = pipeOf(endpoint);
    if (!dev_handle->claimed || pipe < 0) return LIBUSB_ERROR_NOT_FOUND;
    // The halt check comes after the claim and endpoint checks, so an unclaimed handle gets
    // LIBUSB_ERROR_NOT_FOUND even on a halted endpoint.
    if (device->halted.count(endpoint)) return LIBUSB_ERROR_PIPE;
    // A transfer needs the context from libusb_init, since the fault state and the command count
    // live there.
    libusb_context& context = *theContext;
    int transferred = 0;
    int result = LIBUSB_SUCCESS;
    if ((endpoint & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT) {
        // Checked on the data before the write, and counted only if the board accepts the write.
        const bool registerCommand = pipe == 3 && length > 0 && data[0] >= kFirstRegisterCommand &&
                                     data[0] <= kLastRegisterCommand;
        result = errorOf(device->usb->bulkWrite(pipe, data, static_cast<std::size_t>(length),
                                                static_cast<int>(timeout)));
        if (result == LIBUSB_SUCCESS) transferred = length;
        // The count is compared for equality, so a fault strikes once: with afterCommand 2, the
        // second register command triggers it, and the third and later ones never match again.
        if (result == LIBUSB_SUCCESS && registerCommand &&
            ++context.registerCommands == context.fault.afterCommand) {
            if (context.fault.kind == FaultKind::Disconnect) {
                // The board goes away right after accepting the command; the reply read that
                // follows gets LIBUSB_ERROR_NO_DEVICE.
                device->gone = true;
                device->usb->setUnplugged(true);
                trace("disconnect board=" + std::to_string(device->boardNumber));
            } else {
                // The fault is set for every other kind; with no fault, or with access or busy,
                // the next read finds a kind that is not handled here and proceeds normally.
                context.faultDue = true;
            }
        }
    } else {
        FaultKind fault = FaultKind::None;
        // The first read after the due command takes the fault, whatever device or endpoint that
        // read is on.
        if (context.faultDue) {
            fault = context.fault.kind;
            context.faultDue = false;
        }
        switch (fault) {
            case FaultKind::Timeout:
                // Returns before the board is read, with zero bytes reported.
                return LIBUSB_ERROR_TIMEOUT;
            case FaultKind::Stall:
                // The endpoint then stays halted: later transfers on it return LIBUSB_ERROR_PIPE
                // until libusb_clear_halt.
                device->halted.insert(endpoint);
                return LIBUSB_ERROR_PIPE;
            default:
                break;
        }
        std::size_t received = 0;
        result = errorOf(device->usb->bulkRead(pipe, data, static_cast<std::size_t>(length),
                                               received, static_cast<int>(timeout)));
        // Only the count shrinks, by one; the board's last byte has still been written into the
        // buffer.
        if (fault == FaultKind::ShortPacket && received > 0) --received;
        if (fault == FaultKind::ZeroLength) received = 0;
        transferred = static_cast<int>(received);
    }
    if (actual_length) *actual_length = transferred;
    return result;
}

int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle,
                                                   uint8_t desc_index, unsigned char* data,
                                                   int length) {
    libusb_device* device = deviceOf(dev_handle);
    if (!device || !data || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
    // Only the serial index answers, and only for a board given a serial; any other index stalls.
    if (desc_index == 0 || desc_index != kSerialIndex || device->serial.empty())
        return LIBUSB_ERROR_PIPE;
    // The length includes the terminator: with a length of 4 and serial "ABCDEF", "ABC" is copied
    // and 3 is returned.
    const int n = std::min(length - 1, static_cast<int>(device->serial.size()));
    std::memcpy(data, device->serial.data(), static_cast<std::size_t>(n));
    data[n] = 0;
    return n;
}

// Names only the codes this double returns; every other code is reported as "LIBUSB_ERROR_OTHER".
const char* LIBUSB_CALL libusb_error_name(int error_code) {
    switch (error_code) {
        case LIBUSB_SUCCESS:
            return "LIBUSB_SUCCESS";
        case LIBUSB_ERROR_IO:
            return "LIBUSB_ERROR_IO";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "LIBUSB_ERROR_INVALID_PARAM";
        case LIBUSB_ERROR_ACCESS:
            return "LIBUSB_ERROR_ACCESS";
        case LIBUSB_ERROR_NO_DEVICE:
            return "LIBUSB_ERROR_NO_DEVICE";
        case LIBUSB_ERROR_NOT_FOUND:
            return "LIBUSB_ERROR_NOT_FOUND";
        case LIBUSB_ERROR_BUSY:
            return "LIBUSB_ERROR_BUSY";
        case LIBUSB_ERROR_TIMEOUT:
            return "LIBUSB_ERROR_TIMEOUT";
        case LIBUSB_ERROR_PIPE:
            return "LIBUSB_ERROR_PIPE";
        default:
            return "LIBUSB_ERROR_OTHER";
    }
}

}  // extern "C"
