// libFuzzer target: any bytes as the register value files a board is
// programmed from, read both as <base>.rtp and as <base>.rN of a channel (the
// channel from the size: over a run every channel is tried; the channel only
// moves the words within the image).
#include "board/register_value_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = qrx::fuzz::writeInput(data, size, "set.r0");
    std::array<std::uint32_t, 170> image{};
    if (!qrx::readCommonRegisterFile(path, image)) std::abort();
    const int channel = static_cast<int>(size % 4);
    const auto contents = qrx::readChannelRegisterFile(path, channel, image);
    if (!contents) std::abort();
    if (contents->instructions.size() > qrx::kInstructionLines ||
        contents->coefficients.size() > qrx::kCoefficientLines)
        std::abort();
    return 0;
}
