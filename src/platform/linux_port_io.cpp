#include "platform/linux_port_io.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
constexpr std::uint32_t kEcr = 0x402;
constexpr std::uint8_t kDirectionBit = 0x20;

class PpdevPortIo final : public PortIo {
  public:
    PpdevPortIo(int fd, std::uint32_t base) : fd_(fd), base_(base) {}
    ~PpdevPortIo() override {
        ioctl(fd_, PPRELEASE);
        close(fd_);
    }

    void writeByte(std::uint32_t address, std::uint8_t value) override {
        switch (address - base_) {
            case kData:
                ioctl(fd_, PPWDATA, &value);
                break;
            case kControl: {
                // The data direction is not a control line to ppdev.
                int reverse = (value & kDirectionBit) ? 1 : 0;
                if (reverse != reverse_) {
                    ioctl(fd_, PPDATADIR, &reverse);
                    reverse_ = reverse;
                }
                unsigned char lines = value & ~kDirectionBit;
                ioctl(fd_, PPWCONTROL, &lines);
                control_ = value;
                break;
            }
            case kEcr:
                // Byte mode: bidirectional data lines.
                if (!byteMode_) {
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

std::string hex(std::uint32_t base) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", base);
    return text;
}

}  // namespace

std::optional<int> findParportByBase(const std::string& procDir, std::uint32_t base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(procDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("parport", 0) != 0) continue;
        int number = 0;
        if (std::sscanf(name.c_str() + 7, "%d", &number) != 1) continue;
        std::ifstream in(entry.path() / "base-addr");
        unsigned long found = 0;
        if (in >> found && found == base) return number;
    }
    return std::nullopt;
}

LinuxPortIoProvider::LinuxPortIoProvider(std::string procDir, std::string devDir)
    : procDir_(std::move(procDir)), devDir_(std::move(devDir)) {}

LinuxPortIoProvider::~LinuxPortIoProvider() = default;

PortIo* LinuxPortIoProvider::portAt(std::uint32_t base, std::string& whyNot) {
    if (auto it = open_.find(base); it != open_.end()) return it->second.get();

    if (const auto number = findParportByBase(procDir_, base)) {
        const std::string device = devDir_ + "/parport" + std::to_string(*number);
        const int fd = open(device.c_str(), O_RDWR);
        if (fd < 0) {
            whyNot = "Cannot open " + device + " for the parallel port at " + hex(base) + ": " +
                     std::strerror(errno) +
                     ". Members of group lp may use it: sudo usermod -aG lp $USER, then log in "
                     "again.";
            return nullptr;
        }
        if (ioctl(fd, PPCLAIM) != 0) {
            whyNot = "Cannot claim " + device + " for the parallel port at " + hex(base) + ": " +
                     std::strerror(errno) + ". Another program may be using the port.";
            close(fd);
            return nullptr;
        }
        auto io = std::make_unique<PpdevPortIo>(fd, base);
        PortIo* raw = io.get();
        open_[base] = std::move(io);
        return raw;
    }

#ifdef QRX_HAVE_IOPERM
    if (base + kEcr < 0x10000 && ioperm(base, 3, 1) == 0 && ioperm(base + kEcr, 1, 1) == 0) {
        auto io = std::make_unique<DirectPortIo>();
        PortIo* raw = io.get();
        open_[base] = std::move(io);
        return raw;
    }
#endif
    whyNot = "No access to the parallel port at " + hex(base) +
             ": no /dev/parport device has this base address (load the driver with "
             "sudo modprobe ppdev, and check the port setting), and direct port access "
             "needs root.";
    return nullptr;
}

}  // namespace qrx
