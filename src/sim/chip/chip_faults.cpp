/*
 * Parses one colon-separated fault spec into SimFaults. fields splits the text, and number and
 * value check each numeric field against its range. parseChipFault matches the name in the first
 * field, checks the count of fields and sets that fault's members. A problem text is built only
 * for known names.
 */
#include "sim/chip/chip_faults.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "chip/coefficient_rom.h"

namespace qrx::sim {

namespace {

std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : text) {
        // Empty fields are kept, so "a::b" gives three fields and an empty text gives one; f[0] in
        // parseChipFault therefore always exists.
        if (ch == ':') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

bool number(const std::string& s, long long& v) {
    // Needed because strtoll on an empty string consumes nothing yet still leaves end at the
    // terminator.
    if (s.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and a leading 0 as octal; any trailing character
    // makes the field fail.
    v = std::strtoll(s.c_str(), &end, 0);
    return *end == '\0';
}

// One value of a fault: false, with the reason, when it is not a number in
// [lo, hi].
bool value(const std::string& s, const char* what, long long lo, long long hi, long long& v,
           std::string& problem) {
    if (!number(s, v)) {
        problem = std::string("the ") + what + " \"" + s + "\" is not a number";
        return false;
    }
    if (v < lo || v > hi) {
        problem = std::string("the ") + what + " " + s + " is out of range (" + std::to_string(lo) +
                  " to " + std::to_string(hi) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool parseChipFault(std::string_view text, SimFaults& faults, std::string* problem) {
    std::vector<std::string> f = fields(text);
    long long a = 0, b = 0, level = 0;
    const std::string& name = f[0];
    std::string why;
    // Prefixes the whole spec to the reason and returns false, so each check can return it
    // directly.
    auto fail = [&](std::string reason) {
        if (problem) *problem = std::string(text) + ": " + reason;
        return false;
    };
    if (name == "no-sync") {
        if (f.size() != 1) return fail("takes no value");
        faults.noSync = true;
        return true;
    }
    if (name == "stuck-data-bit") {
        if (f.size() != 2 && f.size() != 3) return fail("the form is stuck-data-bit:N[:LEVEL]");
        if (!value(f[1], "bit", 0, 31, a, why)) return fail(why);
        // level keeps its initial 0 when no LEVEL field is given.
        if (f.size() == 3 && !value(f[2], "level", 0, 1, level, why)) return fail(why);
        faults.stuckDataBit = static_cast<int>(a);
        faults.stuckDataLevel = static_cast<int>(level);
        return true;
    }
    if (name == "stuck-instruction-bit") {
        if (f.size() != 3 && f.size() != 4)
            return fail("the form is stuck-instruction-bit:CHANNEL:N[:LEVEL]");
        if (!value(f[1], "channel", 0, 3, a, why) || !value(f[2], "bit", 0, 31, b, why))
            return fail(why);
        if (f.size() == 4 && !value(f[3], "level", 0, 1, level, why)) return fail(why);
        faults.stuckInstructionChannel = static_cast<int>(a);
        faults.stuckInstructionBit = static_cast<int>(b);
        faults.stuckInstructionLevel = static_cast<int>(level);
        return true;
    }
    if (name == "wrong-rom-word") {
        if (f.size() != 2 && f.size() != 3)
            return fail("the form is wrong-rom-word:ADDRESS[:WORD]");
        if (!value(f[1], "address", 0, 511, a, why)) return fail(why);
        // The range 0-511 is checked first; isRomAddress then rejects any address inside it that
        // is not ROM.
        if (!isRomAddress(static_cast<unsigned>(a)))
            return fail("address " + f[1] + " is not in the coefficient ROM");
        // The default wrong word is the bitwise complement of the real ROM word, kept to 32 bits,
        // so every bit differs.
        long long w = ~static_cast<long long>(romWord(static_cast<unsigned>(a))) & 0xFFFFFFFFLL;
        if (f.size() == 3 && !value(f[2], "word", 0, 0xFFFFFFFFLL, w, why)) return fail(why);
        faults.wrongRomAddress = static_cast<int>(a);
        faults.wrongRomWord = static_cast<std::uint32_t>(w);
        return true;
    }
    // An unknown name returns false without setting problem.
    return false;
}

}  // namespace qrx::sim
