// Parallel-port access on Linux: ppdev (/dev/parportN, whose base address is
// listed under /proc/sys/dev/parport) when a port with the requested base
// exists, else direct port I/O through ioperm when the process may, else an
// explanation of how to get access.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/port_io.h"

namespace qrx {

struct ParallelPortEntry {
    int number = 0;  // N of /dev/parportN
    std::uint32_t base = 0;
};

// The parportN directories under `procDir` with the first number of their
// base-addr, by N.
std::vector<ParallelPortEntry> listParallelPorts(const std::string& procDir);

// The number N of the parportN directory under `procDir` whose base-addr
// starts with `base`; empty when there is none.
std::optional<int> findParportByBase(const std::string& procDir, std::uint32_t base);

// Asks for direct access to the port at `base` (its three registers and the
// ECR): 0 when granted, otherwise the errno value of the refusal.
using DirectAccessRequest = std::function<int(std::uint32_t base)>;

class LinuxPortIoProvider final : public PortIoProvider {
  public:
    // An empty request asks the kernel (ioperm, where the machine has it).
    explicit LinuxPortIoProvider(std::string procDir = "/proc/sys/dev/parport",
                                 std::string devDir = "/dev",
                                 DirectAccessRequest requestDirectAccess = {});
    ~LinuxPortIoProvider() override;
    // On failure whyNot names the device or address tried and the actual
    // reason (no such device, busy, no permission, no driver).
    PortIo* portAt(std::uint32_t base, std::string& whyNot) override;

  private:
    std::string procDir_;
    std::string devDir_;
    DirectAccessRequest requestDirectAccess_;
    std::map<std::uint32_t, std::unique_ptr<PortIo>> open_;
};

}  // namespace qrx
