// libFuzzer target: any bytes as a .top file. The reader must not crash, and
// what it read must write and read back to the same text.
#include "config/common_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qrx::CommonConfig first;
    qrx::setCommonDefaults(first);
    qrx::parseValueFile(std::string_view(reinterpret_cast<const char*>(data), size),
                        qrx::commonFileLines(first));
    const std::string written = qrx::formatValueFile(qrx::commonFileLines(first));
    qrx::CommonConfig second;
    qrx::setCommonDefaults(second);
    qrx::parseValueFile(written, qrx::commonFileLines(second));
    if (qrx::formatValueFile(qrx::commonFileLines(second)) != written) std::abort();
    return 0;
}
