// libFuzzer target: any bytes as an imported filter program file. Addresses
// outside the three memories are ignored, never written past an array.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input_file.h"
#include "quiet_console.h"
#include "regcalc/engine_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = qrx::fuzz::writeInput(data, size, "program.txt");
    qrx::fuzz::QuietConsole console;
    qrx::ChannelRegisterImage image;
    if (qrx::loadImportedProgram(console, path, image) != 0) std::abort();
    return 0;
}
