/*
 * Finds the interface boards by scanning libusb's device list for one vendor and product id pair.
 * It then turns them, together with the parallel ports from listParallelPorts, into the text of
 * the board listing. listUsbBoards creates and releases its own libusb context on every path, so
 * printBoardList can call it without any setup.
 */
#include "platform/board_list.h"

#include <libusb.h>

#include <cstdio>

namespace qrx {

namespace {

// printf-style formatting into a std::string; snprintf cuts off any output longer than 159
// characters.
std::string formatted(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

bool listUsbBoards(std::uint16_t vendorId, std::uint16_t productId,
                   std::vector<UsbBoardEntry>& boards, std::string& error) {
    boards.clear();
    libusb_context* context = nullptr;
    if (const int result = libusb_init(&context); result != LIBUSB_SUCCESS) {
        error = std::string("cannot use libusb: ") + libusb_error_name(result);
        return false;
    }
    libusb_device** list = nullptr;
    // A negative count is a libusb error code and is passed to libusb_error_name as one.
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        error = std::string("cannot list the USB devices: ") +
                libusb_error_name(static_cast<int>(count));
        libusb_exit(context);
        return false;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        // Devices whose descriptor cannot be read are skipped.
        if (libusb_get_device_descriptor(list[i], &d) != LIBUSB_SUCCESS) continue;
        if (d.idVendor != vendorId || d.idProduct != productId) continue;
        UsbBoardEntry entry;
        entry.bus = libusb_get_bus_number(list[i]);
        entry.address = libusb_get_device_address(list[i]);
        // Only the low byte of bcdDevice is kept: bcdDevice 0x0103 gives board number 3.
        entry.boardNumber = d.bcdDevice & 0xFF;
        // A zero iSerialNumber means the device has no serial string. No open is attempted, and
        // both serial and problem stay empty.
        if (d.iSerialNumber != 0) {
            libusb_device_handle* handle = nullptr;
            // Reading the string needs an open handle. A board that cannot be opened is still
            // listed, with the reason in problem.
            const int opened = libusb_open(list[i], &handle);
            if (opened == LIBUSB_SUCCESS) {
                unsigned char serial[128] = {};
                const int n = libusb_get_string_descriptor_ascii(handle, d.iSerialNumber, serial,
                                                                 sizeof serial);
                // n is the number of bytes read; a negative result leaves serial empty and records
                // no problem.
                if (n > 0) entry.serial.assign(reinterpret_cast<const char*>(serial), n);
                libusb_close(handle);
            } else if (opened == LIBUSB_ERROR_ACCESS) {
                entry.problem = "no access: join group plugdev";
            } else {
                entry.problem = libusb_error_name(opened);
            }
        }
        boards.push_back(entry);
    }
    // The 1 also drops the reference to each device in the list, so no list entry may be used
    // after this.
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return true;
}

// Port code examples: board 3 is listed with port code -3, and a port at base 0x100 is listed with
// port code 256.
std::string boardListText(const std::vector<UsbBoardEntry>& boards,
                          const std::vector<ParallelPortEntry>& ports, const std::string& devDir) {
    std::string text;
    if (boards.empty()) {
        text += "No USB interface board found.\n";
    } else {
        text += "USB interface boards (port code = minus the board number):\n";
        for (const UsbBoardEntry& b : boards) {
            text += formatted("  bus %03d device %03d: board %d, port code %d", b.bus, b.address,
                              b.boardNumber, -b.boardNumber);
            if (!b.serial.empty()) text += ", serial " + b.serial;
            if (!b.problem.empty()) text += ", serial unknown (" + b.problem + ")";
            text += "\n";
        }
    }
    if (ports.empty()) {
        text += "No parallel port found (the ppdev driver lists them: sudo modprobe ppdev).\n";
    } else {
        text += "Parallel ports (port code = base address):\n";
        for (const ParallelPortEntry& p : ports)
            text += formatted("  %s/parport%d: base 0x%X, port code %u\n", devDir.c_str(), p.number,
                              p.base, p.base);
    }
    return text;
}

// A libusb failure only adds one line to errors. The listing still reads "No USB interface board
// found." followed by the parallel ports, and the status stays 0.
int printBoardList(std::string& out, std::string& errors) {
    std::vector<UsbBoardEntry> boards;
    std::string error;
    if (!listUsbBoards(QRX_USB_VENDOR_ID, QRX_USB_PRODUCT_ID, boards, error))
        errors += "qrx-eval: " + error + "\n";
    out = boardListText(boards, listParallelPorts("/proc/sys/dev/parport"), "/dev");
    return 0;
}

}  // namespace qrx
