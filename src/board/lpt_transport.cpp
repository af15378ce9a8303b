/*
 * Implements the parallel-port handshake for 16-bit board register access and for bit-serial FPGA
 * configuration. Each register access starts with beginAccess, which resets the wait budgets. It
 * then alternates control-register writes with wait, which polls for status bit 7 set (Ready) or
 * for bits 7 and 6 both clear (Idle). A spent budget shows a numbered error caption through
 * BoardAccess and ends the access early. While BoardAccess's error latch is set, accesses do
 * nothing.
 */
#include "board/lpt_transport.h"

#include "board/board_access.h"

namespace qrx {

using namespace lpt;

void LptTransport::beginAccess() {
    firstWait_ = true;
    sharedBudget_ = kWaitBudget;
    writePort(kExtendedControl, 0x20);
}

bool LptTransport::wait(Condition condition, const char* caption) {
    int ownBudget = kWaitBudget;
    // The first wait of an access gets a fresh budget of its own, and every later wait draws on
    // one shared budget. An access therefore polls at most about two budgets in total.
    int& budget = firstWait_ ? ownBudget : sharedBudget_;
    firstWait_ = false;
    for (;;) {
        const std::uint8_t status = readPort(kStatus);
        const bool met =
            condition == Condition::Ready ? (status & 0x80) != 0 : (status & 0xC0) == 0;
        if (met) return true;
        // The budget counts failed polls: starting at 2048, the 2048th failed poll gives up.
        if (--budget <= 0) {
            board_.showBoardError(caption);
            return false;
        }
    }
}

bool LptTransport::sendAddress(int select, int reg, const char* firstCaption,
                               const char* idleCaption) {
    if (!wait(Condition::Ready, firstCaption)) return false;
    writePort(kControl, 0x04);
    // Select 1 with register 10 gives the address byte 0x40 | 0x0A = 0x4A.
    writePort(kData, addressByte(select, reg));
    writePort(kControl, 0x0C);
    writePort(kControl, 0x0D);
    return wait(Condition::Idle, idleCaption);
}

void LptTransport::writeBoardRegister(int select, int reg, std::uint16_t value) {
    // While the latch is set, nothing is written.
    if (board_.boardErrorLatch()) return;
    beginAccess();
    if (!sendAddress(select, reg, "Port write error 7", "Port write error 1")) return;
    writePort(kControl, 0x0C);
    writePort(kControl, 0x04);
    if (!wait(Condition::Ready, "Port write error 2")) return;
    // The low byte goes first, then the high byte, each strobed with control 0x05 and acknowledged
    // by Idle.
    writePort(kData, static_cast<std::uint8_t>(value & 0xFF));
    writePort(kControl, 0x05);
    if (!wait(Condition::Idle, "Port write error 3")) return;
    writePort(kControl, 0x04);
    if (!wait(Condition::Ready, "Port write error 4")) return;
    writePort(kData, static_cast<std::uint8_t>(value >> 8));
    writePort(kControl, 0x05);
    if (!wait(Condition::Idle, "Port write error 6")) return;
    writePort(kControl, 0x04);
}

std::uint16_t LptTransport::readBoardRegister(int select, int reg) {
    if (board_.boardErrorLatch()) return 0xFFFF;
    beginAccess();
    if (!wait(Condition::Ready, "Port read error 0")) return 0;
    writePort(kControl, 0x04);
    writePort(kData, addressByte(select, reg));
    writePort(kControl, 0x0C);
    writePort(kControl, 0x0D);
    if (!wait(Condition::Idle, "Port read error 1")) return 0xFFFF;
    writePort(kControl, 0x0C);
    if (!wait(Condition::Ready, "Port read error 2")) return 0xFFFF;
    // This sequence sets control bit 5 (0x20) for the data phase, and the values written at the
    // end bring control back to 0x04.
    for (std::uint8_t c : {0x04, 0x24, 0x26, 0x27}) writePort(kControl, c);
    if (!wait(Condition::Idle, "Port read error 3")) return 0xFFFF;
    const std::uint8_t low = readPort(kData);
    writePort(kControl, 0x26);
    if (!wait(Condition::Ready, "Port read error 4")) return 0xFFFF;
    writePort(kControl, 0x27);
    if (!wait(Condition::Idle, "Port read error 5")) return 0xFFFF;
    const std::uint8_t high = readPort(kData);
    for (std::uint8_t c : {0x26, 0x24, 0x04}) writePort(kControl, c);
    // The low byte is read first; low 0x34 and high 0x12 give 0x1234.
    return static_cast<std::uint16_t>(high * 256 + low);
}

void LptTransport::shiftByte(std::uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
        // The board samples the data line on the rising clock edge; the
        // port cycles themselves are slow enough, so no extra busy-wait.
        writePort(kData, static_cast<std::uint8_t>(0x08 | ((byte >> i) & 1)));
        // Control goes to 0x08, then 0x09, for each bit, while data bit 3 stays set and data bit 0
        // carries the value.
        writePort(kControl, 0x08);
        writePort(kControl, 0x09);
    }
}

}  // namespace qrx
