/*
 * Implements the number prompts and the scanners behind them. Each prompt writes the current
 * value, reads an entry through readEntry, converts it and pulls the field into its bounds.
 * scanLong parses like scanf on a 64-bit accumulator, and the other scanners narrow its result in
 * three ways: keeping the low 16 bits, saturating, or refusing. Only promptReal reports an entry
 * it cannot convert; the integer prompts keep the field without a message.
 */
#include "ui/prompts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace qrx {

namespace {

constexpr int kEntrySize = 15;

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base used (8, 10, 16), so any other character ends the digits.
    return 99;
}

std::string readEntry(Console& console, const char* prompt) {
    console.write(prompt);
    return console.readLine(kEntrySize);
}

// An entry outside a 16-bit field's range lands on the range's nearer end,
// so the bounds then see a value on the same side as the one typed.
std::optional<std::int16_t> scanShortSaturated(std::string_view text) {
    auto value = scanLong(text);
    if (!value) return std::nullopt;
    // Saturates: 40000 gives 32767, -40000 gives -32768.
    return static_cast<std::int16_t>(
        std::clamp<std::int32_t>(*value, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max()));
}

void reportEntryKept(Console& console, std::string_view entry) {
    std::string text = "\"";
    text += entry;
    text += "\" is not a number (units: k, M, G, Hz); the value is unchanged.";
    console.messageBox("Entry Not Understood", text, MessageIcon::Warning);
}

}  // namespace

std::optional<std::int32_t> scanLong(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // The sign is consumed either way; only '-' sets negative.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    bool anyDigit = false;
    // A leading 0 switches to octal, so "017" is 15 and "09" stops at the 9 and gives 0.
    if (i < text.size() && text[i] == '0') {
        // A lone "0" (or "0x" with no hex digit after it) still converts to 0.
        anyDigit = true;
        ++i;
        base = 8;
        // "0x1F" takes this branch: base 16 and value 31.
        if (i + 1 < text.size() && (text[i] == 'x' || text[i] == 'X') &&
            digitValue(text[i + 1]) < 16) {
            base = 16;
            ++i;
        } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            ++i;
        }
    }
    // Capping the running value at 2^40 keeps value * base inside 64 bits; after the sign is
    // applied it still lies outside the 32-bit range and saturates below.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;  // well past 32 bits: saturate
    std::int64_t value = 0;
    for (; i < text.size() && digitValue(text[i]) < base; ++i) {
        anyDigit = true;
        value = value * base + digitValue(text[i]);
        if (value > kLimit) value = kLimit;
    }
    if (!anyDigit) return std::nullopt;
    if (negative) value = -value;
    // "99999999999" gives 2147483647; with a '-' it gives -2147483648.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::optional<std::int16_t> scanShort(std::string_view text) {
    auto value = scanLong(text);
    if (!value) return std::nullopt;
    // Keeps the low 16 bits: 65556 gives 20 and 40000 gives -25536.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value)));
}

std::optional<std::int16_t> scanSelection(std::string_view text) {
    auto value = scanLong(text);
    if (!value || *value < std::numeric_limits<std::int16_t>::min() ||
        *value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

void promptReal(Console& console, double& field, double lower, double upper) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Enter New Value [%lg]:  ", field);
    std::string entry = readEntry(console, prompt);
    // An empty entry returns before the bounds, so a field already outside them stays there.
    if (entry.empty()) return;
    if (auto value = scanRealWithUnit(entry)) {
        field = *value;
    } else {
        // The field keeps its old value here but is still pulled into the bounds below.
        reportEntryKept(console, entry);
    }
    // Written so that a NaN entry also lands on the lower bound.
    if (!(field >= lower)) field = lower;
    if (field > upper) field = upper;
}

void promptShort(Console& console, std::int16_t& field, std::int16_t lower, std::int16_t upper) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Enter New Value [%i]:  ", field);
    std::string entry = readEntry(console, prompt);
    if (entry.empty()) return;
    // An entry that does not convert leaves the field, silently; the bounds still apply.
    if (auto value = scanShortSaturated(entry)) field = *value;
    if (field < lower) field = lower;
    if (field > upper) field = upper;
}

void promptLong(Console& console, std::int32_t& field, std::int32_t lower, std::int32_t upper) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Enter New Value [%ld]:  ", static_cast<long>(field));
    std::string entry = readEntry(console, prompt);
    if (entry.empty()) return;
    if (auto value = scanLong(entry)) field = *value;
    if (field < lower) field = lower;
    if (field > upper) field = upper;
}

void promptHexShort(Console& console, std::int16_t& field, std::int16_t lower, std::int16_t upper) {
    char prompt[64];
    // Widened with its sign, so -1 shows as 0xffffffff, and 0 shows as plain "0" because '#' adds
    // no prefix to zero.
    std::snprintf(prompt, sizeof prompt, "Enter New Value [%#x]:  ",
                  static_cast<unsigned>(static_cast<std::int32_t>(field)));
    std::string entry = readEntry(console, prompt);
    if (entry.empty()) return;
    // The entry saturates into the signed range, so 0xFFFF becomes 32767 before the signed bounds
    // apply.
    if (auto value = scanShortSaturated(entry)) field = *value;
    if (field < lower) field = lower;
    if (field > upper) field = upper;
}

void promptHexWord(Console& console, std::uint16_t& field, std::uint16_t lower,
                   std::uint16_t upper) {
    char prompt[64];
    // Always four upper-case digits: 171 shows as 0x00AB.
    std::snprintf(prompt, sizeof prompt, "Enter New Value [0x%04hX]:  ", field);
    std::string entry = readEntry(console, prompt);
    if (entry.empty()) return;
    // -32768 to 65535 are the 16-bit patterns (-1 is 0xFFFF); beyond them
    // an entry saturates.
    if (auto value = scanLong(entry))
        field = static_cast<std::uint16_t>(std::clamp<std::int32_t>(*value, -32768, 65535));
    // Compared unsigned, so an entry of -1 is 65535 here and is held to upper.
    if (field < lower) field = lower;
    if (field > upper) field = upper;
}

}  // namespace qrx
