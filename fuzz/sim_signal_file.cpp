// libFuzzer target: any bytes as qrx-sim.ini. A file that parses must give
// settings the input generators can run on every port, at the first clocks
// and far into a run, without overflow or a division by zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/signal/input_generator.h"
#include "sim/signal/signal_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qrx::sim::SignalSettings settings;
    std::string error;
    if (!qrx::sim::parseSignalSettings(text, settings, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    qrx::sim::InputGenerator inputs(settings);
    constexpr unsigned kCount = 16;
    std::uint16_t word[kCount];
    std::uint8_t exponent[kCount];
    std::uint8_t eni[kCount];
    // Ten hours of a 65 MHz clock.
    for (std::int64_t n0 : {std::int64_t{0}, std::int64_t{2340000000000}}) {
        for (unsigned p = 0; p < 4; ++p)
            inputs.generate(p, n0, kCount, settings.clocks.oscillatorHz, word, exponent, eni);
    }
    return 0;
}
