// libFuzzer target: any bytes as a remote control request line. Parsing must
// not crash, every command comes back either with an error number of SCPI's
// command range or with a well-formed header, and matching it against the
// command patterns stays within the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "scpi/scpi_errors.h"
#include "scpi/scpi_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    static const std::vector<qrx::scpi::PatternNode> patterns[] = {
        qrx::scpi::parsePattern("CHANnel#:NCO:FREQuency"),
        qrx::scpi::parsePattern("CHANnel#:FIR2:SOURce"),
        qrx::scpi::parsePattern("SYSTem:ERRor"),
    };
    qrx::scpi::ErrorQueue queue;
    for (const qrx::scpi::Command& c : qrx::scpi::parseMessage(line)) {
        if (c.error != 0) {
            if (c.error > -100 || c.error <= -200) std::abort();
            queue.push(c.error, c.errorDetail);
            continue;
        }
        if (c.nodes.empty() || c.nodes.size() > 8 || (c.common && c.nodes.size() != 1))
            std::abort();
        for (const auto& node : c.nodes)
            if (node.mnemonic.empty()) std::abort();
        for (const auto& p : c.parameters)
            if (p.kind == qrx::scpi::Parameter::Kind::Number && !(p.number == p.number))
                std::abort();
        for (const auto& pattern : patterns) {
            std::vector<long> suffixes;
            if (qrx::scpi::matchHeader(pattern, c.nodes, suffixes) && suffixes.size() > 1)
                std::abort();
        }
    }
    while (queue.size() != 0) queue.pop();
    return 0;
}
