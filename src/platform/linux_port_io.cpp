/*
 * Hands out a PortIo for a parallel port's base address: the ppdev device whose /proc base-addr
 * matches, else direct port I/O once the direct-access request returns 0, else null with a reason
 * in whyNot. portAt keeps each opened PortIo in open_ by base, so the provider owns it and repeat
 * calls return the same object. The ppdev object turns the data, status, control and ECR offsets
 * into ppdev ioctls. It answers control and ECR reads from the last value written. Direct access
 * passes addresses straight to outb and inb.
 */
#include "platform/linux_port_io.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QRX_HAVE_IOPERM 1
#endif

namespace qrx {

namespace {

constexpr std::uint32_t kData = 0;
constexpr std::uint32_t kStatus = 1;
constexpr std::uint32_t kControl = 2;
// The ECR offset from base. Only its writes and reads are handled; the first write switches ppdev
// to byte mode.
constexpr std::uint32_t kEcr = 0x402;
// Bit 5 of the control value selects the data direction, which ppdev sets through PPDATADIR rather
// than as a control line.
constexpr std::uint8_t kDirectionBit = 0x20;

class PpdevPortIo final : public PortIo {
  public:
    // Takes over an fd already claimed with PPCLAIM; base_ turns the absolute addresses callers
    // pass back into offsets.
    PpdevPortIo(int fd, std::uint32_t base) : fd_(fd), base_(base) {}
    ~PpdevPortIo() override {
        // Releases the claim before closing, the reverse of portAt's open then PPCLAIM.
        ioctl(fd_, PPRELEASE);
        close(fd_);
    }

    void writeByte(std::uint32_t address, std::uint8_t value) override {
        // Unsigned subtraction: for base 0x378, address 0x37A gives 2 (control). An address below
        // base wraps to a huge offset and lands in default, as does any offset other than the
        // four, so such writes are dropped.
        switch (address - base_) {
            case kData:
                ioctl(fd_, PPWDATA, &value);
                break;
            case kControl: {
                // The data direction is not a control line to ppdev.
                int reverse = (value & kDirectionBit) ? 1 : 0;
                // reverse_ starts at -1, so the first control write always sets the direction;
                // later writes call PPDATADIR only when bit 5 changes.
                if (reverse != reverse_) {
                    ioctl(fd_, PPDATADIR, &reverse);
                    reverse_ = reverse;
                }
                unsigned char lines = value & ~kDirectionBit;
                ioctl(fd_, PPWCONTROL, &lines);
                // The whole value, direction bit included, is kept so a control read returns
                // exactly what was written.
                control_ = value;
                break;
            }
            case kEcr:
                // Byte mode: bidirectional data lines.
                if (!byteMode_) {
                    // Any ECR write, whatever its value, selects byte mode once; the value is only
                    // stored for reading back.
                    int mode = IEEE1284_MODE_BYTE;
                    ioctl(fd_, PPSETMODE, &mode);
                    byteMode_ = true;
                }
                ecr_ = value;
                break;
            default:
                break;
        }
    }

    std::uint8_t readByte(std::uint32_t address) override {
        // Offsets outside the four registers read as 0xFF.
        unsigned char value = 0xFF;
        switch (address - base_) {
            case kData:
                ioctl(fd_, PPRDATA, &value);
                break;
            case kStatus:
                ioctl(fd_, PPRSTATUS, &value);
                break;
            case kControl:
                value = control_;
                break;
            case kEcr:
                value = ecr_;
                break;
            default:
                break;
        }
        return value;
    }

  private:
    int fd_;
    std::uint32_t base_;
    int reverse_ = -1;
    bool byteMode_ = false;
    std::uint8_t control_ = 0;
    std::uint8_t ecr_ = 0;
};

#ifdef QRX_HAVE_IOPERM
// Used only after the direct-access request returned 0 for this base.
class DirectPortIo final : public PortIo {
  public:
    void writeByte(std::uint32_t address, std::uint8_t value) override {
        outb(value, static_cast<unsigned short>(address));
    }
    std::uint8_t readByte(std::uint32_t address) override {
        return inb(static_cast<unsigned short>(address));
    }
};
#endif

// Upper-case hex with a 0x prefix, e.g. 888 gives "0x378".
std::string hex(std::uint32_t base) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", base);
    return text;
}

}  // namespace

// Keeps entries named parport followed by a number and reads the first number of each base-addr
// file. Entries whose name or file does not parse are skipped. The error_code iterator yields
// nothing for a missing procDir, so the list is then empty.
std::vector<ParallelPortEntry> listParallelPorts(const std::string& procDir) {
    std::vector<ParallelPortEntry> ports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(procDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("parport", 0) != 0) continue;
        int number = 0;
        // Skips the seven letters of "parport"; "parport" alone or "parportx" fails the scan.
        if (std::sscanf(name.c_str() + 7, "%d", &number) != 1) continue;
        std::ifstream in(entry.path() / "base-addr");
        unsigned long found = 0;
        if (in >> found) ports.push_back({number, static_cast<std::uint32_t>(found)});
    }
    std::sort(
        ports.begin(), ports.end(),
        [](const ParallelPortEntry& a, const ParallelPortEntry& b) { return a.number < b.number; });
    return ports;
}

std::optional<int> findParportByBase(const std::string& procDir, std::uint32_t base) {
    // Ports come sorted by N, so when two share a base the lowest N wins.
    for (const ParallelPortEntry& port : listParallelPorts(procDir))
        if (port.base == base) return port.number;
    return std::nullopt;
}

namespace {

#ifdef QRX_HAVE_IOPERM
int kernelDirectAccess(std::uint32_t base) {
    // Example: base 0xFC00 puts the ECR at 0x10002, which is refused with EINVAL before the kernel
    // is asked.
    if (base + kEcr >= 0x10000) return EINVAL;
    // Two grants: three ports from base, and the single ECR port 0x402 above it; errno of the
    // failing call is returned.
    if (ioperm(base, 3, 1) != 0 || ioperm(base + kEcr, 1, 1) != 0) return errno;
    return 0;
}
#endif

// Why opening or claiming a ppdev device failed, in the operator's words.
std::string deviceProblem(const std::string& device, std::uint32_t base, int error, bool claiming) {
    const std::string port = " for the parallel port at " + hex(base);
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "No such device " + device + port +
                   ": the port is known to the kernel but its ppdev device is missing (sudo "
                   "modprobe ppdev).";
        case EACCES:
        case EPERM:
            return "No permission to use " + device + port +
                   ". Members of group lp may use it: sudo usermod -aG lp $USER, then log in "
                   "again.";
        case EBUSY:
            return device + port + " is busy: another program is using the port.";
        default:
            return std::string(claiming ? "Cannot claim " : "Cannot open ") + device + port + ": " +
                   std::strerror(error) + ".";
    }
}

}  // namespace

LinuxPortIoProvider::LinuxPortIoProvider(std::string procDir, std::string devDir,
                                         DirectAccessRequest requestDirectAccess)
    : procDir_(std::move(procDir)),
      devDir_(std::move(devDir)),
      requestDirectAccess_(std::move(requestDirectAccess)) {
#ifdef QRX_HAVE_IOPERM
    // Without ioperm the request stays empty unless the caller passes one, and portAt then reports
    // ENOSYS.
    if (!requestDirectAccess_) requestDirectAccess_ = kernelDirectAccess;
#endif
}

LinuxPortIoProvider::~LinuxPortIoProvider() = default;

PortIo* LinuxPortIoProvider::portAt(std::uint32_t base, std::string& whyNot) {
    // A second call for the same base returns the cached object and leaves whyNot untouched.
    if (auto it = open_.find(base); it != open_.end()) return it->second.get();

    // Once a port with this base is listed, an open or claim failure is returned as it is, without
    // trying direct access.
    if (const auto number = findParportByBase(procDir_, base)) {
        const std::string device = devDir_ + "/parport" + std::to_string(*number);
        const int fd = open(device.c_str(), O_RDWR);
        if (fd < 0) {
            whyNot = deviceProblem(device, base, errno, false);
            return nullptr;
        }
        // The claim must succeed before any register ioctl. On failure the fd is closed here,
        // because no PpdevPortIo owns it yet.
        if (ioctl(fd, PPCLAIM) != 0) {
            whyNot = deviceProblem(device, base, errno, true);
            close(fd);
            return nullptr;
        }
        auto io = std::make_unique<PpdevPortIo>(fd, base);
        PortIo* raw = io.get();
        open_[base] = std::move(io);
        return raw;
    }

    // ENOSYS stays when there is no request, which selects the "no direct port access" wording
    // below.
    int refused = ENOSYS;
    if (requestDirectAccess_) refused = requestDirectAccess_(base);
#ifdef QRX_HAVE_IOPERM
    if (refused == 0) {
        auto io = std::make_unique<DirectPortIo>();
        PortIo* raw = io.get();
        open_[base] = std::move(io);
        return raw;
    }
#endif
    std::error_code ec;
    // A missing procDir means no driver is loaded; a present one means no port has this base.
    const std::string noDevice = std::filesystem::is_directory(procDir_, ec)
                                     ? "no " + devDir_ + "/parportN has this base address (see " +
                                           procDir_ + "/*/base-addr, and check the port setting)"
                                     : "no parallel port driver is loaded (" + procDir_ +
                                           " does not exist: sudo modprobe ppdev)";
    std::string direct;
    // EPERM even for euid 0 means the kernel refused ioperm for lack of the capability, not for
    // lack of root.
    if (refused == EPERM && ::geteuid() == 0)
        direct = "direct port access was refused even to root (" +
                 std::string(std::strerror(EPERM)) +
                 ": the process lacks CAP_SYS_RAWIO, as in a container)";
    else if (refused == EPERM || refused == EACCES)
        direct = "direct port access needs root";
    else if (refused == EINVAL)
        direct = "direct port access reaches addresses below 0x10000 only";
    else if (refused == ENOSYS)
        direct = "this machine has no direct port access";
    else
        direct = "direct port access failed: " + std::string(std::strerror(refused));
    // Example: "No access to the parallel port at 0x378: no parallel port driver is loaded (...),
    // and direct port access needs root."
    whyNot = "No access to the parallel port at " + hex(base) + ": " + noDevice + ", and " +
             direct + ".";
    return nullptr;
}

}  // namespace qrx
