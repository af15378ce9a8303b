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

bool number(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 0);
    return *end == '\0' && v >= lo && v <= hi;
}

}  // namespace

bool parseChipFault(std::string_view text, SimFaults& faults) {
    std::vector<std::string> f = fields(text);
    long long a = 0, b = 0, level = 0;
    const std::string& name = f[0];
    if (name == "no-sync" && f.size() == 1) {
        faults.noSync = true;
        return true;
    }
    if (name == "stuck-data-bit" && (f.size() == 2 || f.size() == 3)) {
        if (!number(f[1], 0, 31, a)) return false;
        if (f.size() == 3 && !number(f[2], 0, 1, level)) return false;
        faults.stuckDataBit = static_cast<int>(a);
        faults.stuckDataLevel = static_cast<int>(level);
        return true;
    }
    if (name == "stuck-instruction-bit" && (f.size() == 3 || f.size() == 4)) {
        if (!number(f[1], 0, 3, a) || !number(f[2], 0, 31, b)) return false;
        if (f.size() == 4 && !number(f[3], 0, 1, level)) return false;
        faults.stuckInstructionChannel = static_cast<int>(a);
        faults.stuckInstructionBit = static_cast<int>(b);
        faults.stuckInstructionLevel = static_cast<int>(level);
        return true;
    }
    if (name == "wrong-rom-word" && (f.size() == 2 || f.size() == 3)) {
        if (!number(f[1], 0, 511, a) || !isRomAddress(static_cast<unsigned>(a))) return false;
        long long w = ~static_cast<long long>(romWord(static_cast<unsigned>(a))) & 0xFFFFFFFFLL;
        if (f.size() == 3 && !number(f[2], 0, 0xFFFFFFFFLL, w)) return false;
        faults.wrongRomAddress = static_cast<int>(a);
        faults.wrongRomWord = static_cast<std::uint32_t>(w);
        return true;
    }
    return false;
}

}  // namespace qrx::sim
