// Shared helpers for the simulator tests: a clock the test moves by hand,
// and the register set-up of the default configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/board/sim_eval_board.h"
#include "base/clock.h"

namespace qrx::sim::testing {

class ManualClock final : public Clock {
  public:
    std::int64_t micros = 0;
    std::int64_t microsOfDay() override { return micros; }
    void sleepMs(int ms) override { micros += ms * 1000LL; }
};

// The default FIR1 (HB5, decimate by 2, to the FIFO) between a start and an
// end instruction whose word 1 names the FIFO at 384, 64 entries.
inline const std::vector<std::uint32_t>& defaultProgram() {
    static const std::vector<std::uint32_t> words = {
        0x00000001, 0,          0,          0,           // start
        0x2B0804C8, 0x03004800, 0x3D402007, 0x019FF006,  // HB5
        0x00000107, 0x00000D80, 0,          0,           // end
    };
    return words;
}

struct ChannelSetup {
    std::uint32_t reg0 = 0x001C9000;
    std::uint32_t ncoWord = 0;
    std::uint32_t reg20 = 0x00211000;
    std::uint32_t reg19 = 0x1A0;
    std::uint32_t reg17 = 0xFECF0000;
    std::uint32_t reg18 = 0x12B3;
    std::uint32_t reg16 = 0x00680068;
    std::vector<std::uint32_t> program = defaultProgram();
};

// Programs channel c the way the board programming does: hold, memories,
// registers 0-25 (soft reset last), then a SyncIn through 0xF809.
inline void programChannel(SimBoard& b, unsigned c, const ChannelSetup& s) {
    auto a = [c](unsigned off) { return static_cast<std::uint16_t>((c << 12) | off); };
    b.writeChip(a(10), 0x80000000u | 0x3F5D303Bu);
    for (std::size_t j = 0; j < s.program.size(); ++j)
        b.writeChip(a(0x100 + static_cast<unsigned>(j)), s.program[j]);
    const std::uint32_t regs[26] = {
        s.reg0,  0,          29,      3,          0x00050018, s.ncoWord, 0, 0x3FFFFFFF, 0xFFF75800,
        0,       0x3F5D303B, 0,       0x00200802, 2,          0,         0, s.reg16,    s.reg17,
        s.reg18, s.reg19,    s.reg20, 0xC1,       0,          0x42,      0, 0};
    for (unsigned r = 0; r < 26; ++r) b.writeChip(a(r), regs[r]);
}

inline void programCommon(SimBoard& b, std::uint32_t upWord = 0x4000) {
    b.writeChip(0xF800, 0);
    b.writeChip(0xF801, 0x0089000F);
    b.writeChip(0xF802, 0x7F7F7FFF);
    b.writeChip(0xF803, 9);
    b.writeChip(0xF804, 0x001C9400);
    b.writeChip(0xF805, 0x003B0001);
    b.writeChip(0xF807, upWord);
    for (unsigned i = 0; i < 32; ++i) b.writeChip(static_cast<std::uint16_t>(0xF820 + i), i);
}

// Arms a capture of `samples` samples of the outputs in `mask` (bit 0 = A)
// at `bytes` bytes and reads `words` words through board register 32.
inline std::vector<std::uint16_t> capture(SimBoard& b, unsigned samples, unsigned bytes,
                                          unsigned mask, unsigned words) {
    unsigned t = samples - 1;
    std::uint16_t reg3 = static_cast<std::uint16_t>(((t >> 16) & 0xF) | ((bytes - 1) << 4));
    for (unsigned x = 0; x < 4; ++x)
        if (mask & (1u << x)) reg3 |= static_cast<std::uint16_t>(1u << (13 - x));
    b.writeRegister(2, static_cast<std::uint16_t>(t));
    b.writeRegister(3, reg3);
    b.writeRegister(1, 0);
    b.writeRegister(1, 1);
    b.writeRegister(1, 3);
    std::vector<std::uint16_t> out;
    for (unsigned i = 0; i < words; ++i) out.push_back(b.readRegister(32));
    return out;
}

}  // namespace qrx::sim::testing
