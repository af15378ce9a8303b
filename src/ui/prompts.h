// The value prompts through which every editable number is changed. The
// caller places the cursor; the prompt shows the current value, reads at most
// 14 characters, leaves the field alone on an empty entry and otherwise
// converts the entry and pulls the field into [lower, upper]. A number too
// large for the field's width saturates before the bounds apply (40000 for a
// 16-bit field is 32767, not its low 16 bits). A real entry that is not a
// number with an optional unit is reported in a message box and leaves the
// value as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/real_with_unit.h"
#include "ui/console.h"

namespace qrx {

void promptReal(Console& console, double& field, double lower, double upper);
void promptShort(Console& console, std::int16_t& field, std::int16_t lower, std::int16_t upper);
void promptLong(Console& console, std::int32_t& field, std::int32_t lower, std::int32_t upper);
// Shown as "%#x" of the value widened with its sign; entry taken as "%li",
// low 16 bits kept, compared signed.
void promptHexShort(Console& console, std::int16_t& field, std::int16_t lower, std::int16_t upper);
// Shown as four upper-case hex digits; entry taken as "%li", low 16 bits
// kept, compared unsigned.
void promptHexWord(Console& console, std::uint16_t& field, std::uint16_t lower,
                   std::uint16_t upper);

// scanf "%i"/"%li" on a 32-bit long: leading blanks, optional sign, decimal,
// 0x hexadecimal or 0 octal, stopping at the first character that does not
// fit; out-of-range values saturate as strtol does. Empty when nothing
// converts. Menus use it for their "%hi" selections too (then take the low
// 16 bits).
std::optional<std::int32_t> scanLong(std::string_view text);
// scanf "%hi": the low 16 bits of scanLong.
std::optional<std::int16_t> scanShort(std::string_view text);
// A menu selection: scanLong's number when it fits 16 bits, else nothing,
// so that a selection past the menu's numbers is refused rather than taken
// by its low 16 bits (65556 is not 20).
std::optional<std::int16_t> scanSelection(std::string_view text);

}  // namespace qrx
