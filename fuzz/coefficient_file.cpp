// libFuzzer target: any bytes as the .imp coefficient file of every FIR of a
// channel's basic filter chain. Reading, classifying and laying the taps into
// the coefficient RAM, compiling the stages and the engine registers must not
// crash or overrun, and the taps read are never more than the RAM takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/channel_config.h"
#include "config/common_config.h"
#include "input_file.h"
#include "quiet_console.h"
#include "regcalc/channel_registers.h"
#include "regcalc/engine_program.h"
#include "regcalc/filter_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = qrx::fuzz::writeInput(data, size, "taps.imp");
    qrx::CoefficientFile file;
    if (!qrx::readCoefficientFile(path, file)) std::abort();
    if (file.real.size() > qrx::kMaxImportedTaps || file.imag.size() != file.real.size())
        std::abort();

    const std::string base = path.substr(0, path.size() - 4);
    std::array<qrx::ChannelConfig, qrx::kChannelCount> channels;
    for (int n = 0; n < qrx::kChannelCount; ++n) qrx::setChannelDefaults(channels[n], n);
    qrx::CommonConfig common;
    qrx::setCommonDefaults(common);
    const int channel = static_cast<int>(size % qrx::kChannelCount);
    qrx::ChannelConfig& c = channels[channel];
    c.filterSpec = 1;
    c.fir1Source = c.fir2Source = c.fir3Source = qrx::kSourceImported;
    c.fir1CoefFile = c.fir2CoefFile = c.fir3CoefFile = base;

    qrx::fuzz::QuietConsole console;
    qrx::ChannelRegisterImage image;
    qrx::FilterChain chain;
    if (qrx::buildFilterProgram(console, channels, common, channel, 1, 65e6, image, chain) != 0)
        std::abort();  // the file is there: nothing may fail to open
    qrx::computeControlRegisters(c, common, image);
    return 0;
}
