/*
 * Two main-menu actions that drive the board through BoardAccess. The first loads the FPGA
 * bitstream from the working directory, then sets the clock and reset bits of board register 0.
 * The second shows the D/A source table and reads the current choice from register 0 of the given
 * select. It then prompts for a new choice and writes it back, keeping the other bits.
 */
#include "board/board_commands.h"

#include "ui/prompts.h"

namespace qrx {

void initializeBoard(BoardAccess& board, std::int16_t port, const std::string& workingDir,
                     std::int16_t inputClockSource) {
    std::string path = workingDir;
    // A slash is added only when missing, so "dir" and "dir/" both give "dir/a009.bit"; an empty
    // directory gives "/a009.bit".
    if (path.empty() || path.back() != '/') path += '/';
    path += "a009.bit";
    board.loadFpga(port, path);
    // An out-of-range clock source leaves register 0 untouched after the load.
    if (inputClockSource < 0 || inputClockSource > 2) return;
    // Bits 7, 6: clock source + 1; bit 1 set; bit 0 releases the chip's reset.
    const std::uint16_t value = static_cast<std::uint16_t>(((inputClockSource + 1) << 6) | 0x02);
    // The register is written twice, the second time with bit 0 set; for clock source 1 that is (2
    // << 6) | 2 = 0x82, then 0x83.
    board.writeBoardRegister(port, 0, 0, value);
    board.writeBoardRegister(port, 0, 0, value | 0x01);
}

void selectDaSource(Console& console, BoardAccess& board, std::int16_t port, std::int16_t select) {
    console.clearScreen();
    static const char* const kLines[] = {
        "    TP5, DACI       TP6, DACQ", " 0:   SD1D            SD2D", " 1:   SD1C            SD2C",
        " 2:   SD1B            SD2B", " 3:   SD1A            SD2A"};
    for (int i = 0; i < 5; ++i) console.printAt(5, 5 + i, "%s", kLines[i]);
    console.moveCursor(5, 12);
    const std::uint16_t current = board.readBoardRegister(port, select, 0);
    // The current bits 5 and 4 become the prompt's default; a register value of 0x35 gives 3.
    std::int16_t source = static_cast<std::int16_t>((current >> 4) & 3);
    promptShort(console, source, 0, 3);
    const std::uint16_t value =
        static_cast<std::uint16_t>((current & ~0x30u) | ((source & 3) << 4));
    board.writeBoardRegister(port, select, 0, value);
}

}  // namespace qrx
