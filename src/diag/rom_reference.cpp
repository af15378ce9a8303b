#include "diag/rom_reference.h"

#include "chip/coefficient_rom.h"

namespace qrx {
namespace {

// The address ranges the memory test reads, in its order: the bypasses and
// halfbands, the 45-degree phasors, the resampler prototype's first half, and
// its mirror image read downwards.
struct RomRange {
    int first;
    int last;  // inclusive; below first to read downwards
};
constexpr RomRange kTestOrder[] = {{0, 39}, {48, 62}, {288, 382}, {479, 385}};

}  // namespace

std::vector<RomCheck> romReferenceChecks() {
    std::vector<RomCheck> checks;
    for (const RomRange& r : kTestOrder) {
        const int step = r.last >= r.first ? 1 : -1;
        for (int a = r.first;; a += step) {
            const auto address = static_cast<std::uint16_t>(a);
            checks.push_back({address, romWord(address)});
            if (a == r.last) break;
        }
    }
    return checks;
}

}  // namespace qrx
