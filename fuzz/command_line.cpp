// libFuzzer target: the bytes split at NUL into the arguments of qrx-eval.
// Parsing, and reading the simulator fault names it accepts, must not crash.
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/board/sim_transport_faults.h"
#include "sim/chip/chip_faults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"qrx-eval"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    qrx::CommandLine cl;
    const std::string error = qrx::parseCommandLine(static_cast<int>(args.size()), argv.data(), cl);
    if (!error.empty()) return 0;
    qrx::sim::TransportFaults transport;
    qrx::sim::SimFaults chip;
    for (const auto& fault : cl.simFaults)
        if (!qrx::sim::parseTransportFault(fault, transport)) qrx::sim::parseChipFault(fault, chip);
    return 0;
}
