#include "diag/interface_test.h"

namespace qrx {
namespace {

constexpr std::uint32_t kFixedPattern = 0xA5A555AA;
constexpr std::uint16_t kPendingNcoWord = 0x0005;
constexpr std::uint16_t kActiveNcoWord = 0x0006;
constexpr std::uint16_t kChipModeRegister = 0xF800;

constexpr char kFixedPatternError[] = "R/W error: 0xA5A555AA written, 0x%lX read\n";
constexpr char kWalkingOneError[] = "R/W error: 0x%lX written, 0x%lX read\n";

// Only QRV7431 reads register 5 back; QRX74310 shows it through the active
// word in register 6.
std::uint16_t readBackAddress(const DiagTarget& target) {
    return target.isQrv() ? kPendingNcoWord : kActiveNcoWord;
}

std::uint32_t writeAndReadBack(DiagTarget& target, std::uint32_t value) {
    target.writeChip(kPendingNcoWord, value);
    target.writeChip(kActiveNcoWord, 0);
    return readChipThroughBoard(target, readBackAddress(target));
}

}  // namespace

void runInterfaceTest(DiagTarget& target) {
    Console& console = target.console;
    bool passed = true;
    target.writeChip(kChipModeRegister, 0);

    // After an access error (its box already shown) the reads say nothing
    // about the data lines: the test ends there.
    auto accessFailed = [&] { return target.board.boardErrorLatch(); };
    const std::uint32_t fixedRead = writeAndReadBack(target, kFixedPattern);
    if (accessFailed()) {
        passed = false;
    } else if (fixedRead != kFixedPattern) {
        console.print(kFixedPatternError, static_cast<unsigned long>(fixedRead));
        passed = false;
    }
    for (int bit = 0; bit < 32 && !accessFailed(); ++bit) {
        const std::uint32_t written = std::uint32_t{1} << bit;
        const std::uint32_t read = writeAndReadBack(target, written);
        if (accessFailed()) break;
        if (read != written) {
            console.print(kWalkingOneError, static_cast<unsigned long>(written),
                          static_cast<unsigned long>(read));
            passed = false;
        }
    }
    // The line break keeps the key prompt off the result line.
    if (passed) console.print("Success!\n");
    console.print("Press a key");
    takeKey(console);
}

}  // namespace qrx
