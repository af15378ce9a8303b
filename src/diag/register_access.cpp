/*
 * Carries out the raw register items. Each one prompts at fixed screen cells, converts the entry
 * with the menu's scanf-style rules and makes its accesses through DiagTarget, so every access
 * uses the port and select the menu was given. The peek items show their result and take a key
 * before returning; the pokes and resets return at once.
 */
#include "diag/register_access.h"

namespace qrx {
namespace {

constexpr int kLineSize = 80;
constexpr int kBoardControlRegister = 0;
constexpr std::uint16_t kResetLine = 0x0001;
constexpr std::uint16_t kChannelStride = 0x1000;
constexpr std::uint16_t kSoftReset = 0x019;
constexpr std::uint16_t kAllChannels = 0xF000;
constexpr std::uint16_t kSoftwareSync = 0xF809;

// Prompt at one cell, entry at another; false when the entry is empty or
// does not convert.
bool askShort(Console& console, int column, int row, const char* prompt, int entryColumn,
              std::int16_t& value) {
    console.printAt(column, row, "%s", prompt);
    console.moveCursor(entryColumn, row);
    const std::string entry = console.readLine(kLineSize);
    // The empty check comes first, so an empty line never reaches convertShort.
    return !entry.empty() && convertShort(entry, value);
}

bool askBoardRegister(Console& console, std::int16_t& reg) {
    return askShort(console, 5, 7, "Enter Board Register Address:  ", 38, reg);
}

void showAndWait(Console& console) {
    console.printAt(5, 11, "Press a key");
    takeKey(console);
}

}  // namespace

void pokeChipRegister(DiagTarget& target) {
    Console& console = target.console;
    std::int16_t address = 0;
    if (!askShort(console, 5, 7, "Enter Target Address:  ", 30, address)) return;
    console.printAt(5, 9, "Enter Data (0xDDDDDDDD):  ");
    console.moveCursor(32, 9);
    const std::string entry = console.readLine(kLineSize);
    std::uint32_t value = 0;
    if (entry.empty() || !convertLong(entry, value)) return;
    // The 16-bit entry keeps its bit pattern: 0xF800 is the chip-wide register.
    target.writeChip(static_cast<std::uint16_t>(address), value);
}

void peekChipRegister(DiagTarget& target) {
    Console& console = target.console;
    std::int16_t address = 0;
    if (!askShort(console, 5, 7, "Enter Address:  ", 30, address)) return;
    const std::uint32_t value =
        readChipThroughBoard(target, static_cast<std::uint16_t>(address), 1);
    console.printAt(5, 9, "Data = 0x%lX", static_cast<unsigned long>(value));
    showAndWait(console);
}

void pokeBoardRegister(DiagTarget& target) {
    Console& console = target.console;
    std::int16_t reg = 0;
    if (!askBoardRegister(console, reg)) return;
    std::int16_t value = 0;
    if (!askShort(console, 5, 9, "Enter Data (0xDDDD):  ", 32, value)) return;
    target.writeBoard(reg, static_cast<std::uint16_t>(value));
}

void peekBoardRegister(DiagTarget& target) {
    Console& console = target.console;
    std::int16_t reg = 0;
    if (!askBoardRegister(console, reg)) return;
    const std::uint16_t value = target.readBoard(reg);
    console.printAt(5, 9, "Data = 0x%hX", value);
    showAndWait(console);
}

// Drives bit 0 low and then high, keeping the other bits as they were read, so the line ends high
// even if it started low.
void hardwareReset(DiagTarget& target) {
    const std::uint16_t control = target.readBoard(kBoardControlRegister);
    target.writeBoard(kBoardControlRegister, static_cast<std::uint16_t>(control & ~kResetLine));
    target.writeBoard(kBoardControlRegister, static_cast<std::uint16_t>(control | kResetLine));
}

void softwareReset(DiagTarget& target) {
    Console& console = target.console;
    console.printAt(5, 5, "Enter channel number (0-3, 15 for all):  ");
    const std::string entry = console.readLine(kLineSize);
    std::int16_t channel = 0;
    if (entry.empty() || !convertShort(entry, channel)) return;
    // Channels 0 to 3 get their own page; any other number, such as 15, -1 or 7, resets all four
    // through 0xF000. For example, channel 2 writes 0x2019 and 15 writes 0xF019.
    const std::uint16_t base = (channel >= 0 && channel <= 3)
                                   ? static_cast<std::uint16_t>(channel * kChannelStride)
                                   : kAllChannels;
    target.writeChip(base + kSoftReset, 0);
}

// A single write to the chip-wide 0xF809 register, with no prompt and no key wait.
void sendSyncO(DiagTarget& target) {
    target.writeChip(kSoftwareSync, 0);
}

}  // namespace qrx
