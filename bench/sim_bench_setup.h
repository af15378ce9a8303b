// The simulated board set up as the simulator benchmarks use it: the
// default common registers and, per channel, the default program (HB5,
// decimate by 2, to the FIFO) fed from the channel's own port; and the
// instruction set whose kernels the simulator runs, named in every report.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "sim/board/sim_board.h"
#include "sim/signal/vector_isa.h"

namespace qrx::bench {

// The widest instruction set whose kernels this CPU runs.
inline sim::VectorIsa widestVectorIsa() {
    for (auto isa : {sim::VectorIsa::avx512, sim::VectorIsa::avx2})
        if (sim::vectorIsaSupported(isa)) return isa;
    return sim::VectorIsa::portable;
}

// The set QRX_VECTOR_ISA (portable, avx2 or avx512) names, to compare the
// sets on one machine; none when unset, unknown or missing on this CPU.
inline std::optional<sim::VectorIsa> vectorIsaFromEnvironment() {
    const char* want = std::getenv("QRX_VECTOR_ISA");
    if (!want) return std::nullopt;
    for (auto isa : {sim::VectorIsa::portable, sim::VectorIsa::avx2, sim::VectorIsa::avx512}) {
        if (std::string(want) != sim::vectorIsaName(isa)) continue;
        if (sim::vectorIsaSupported(isa)) return isa;
        std::fprintf(stderr, "this CPU lacks %s\n", want);
        return std::nullopt;
    }
    std::fprintf(stderr, "QRX_VECTOR_ISA: no instruction set %s\n", want);
    return std::nullopt;
}

// Runs the simulator's kernels of the set QRX_VECTOR_ISA names; by default
// the widest the CPU has.
inline void useVectorIsaFromEnvironment() {
    if (auto isa = vectorIsaFromEnvironment()) sim::useVectorIsa(*isa);
}

// Chooses the kernels before any benchmark runs and names them, with the
// widest set of the CPU, in the report's heading ("vector_isa: avx2 (widest
// on this CPU: avx512)"), so figures from any machine say what they measured.
inline const bool kVectorIsaNamed = [] {
    useVectorIsaFromEnvironment();
    benchmark::AddCustomContext("vector_isa", std::string(sim::vectorIsaName(sim::vectorIsa())) +
                                                  " (widest on this CPU: " +
                                                  sim::vectorIsaName(widestVectorIsa()) + ")");
    return true;
}();

inline void programCommon(sim::SimBoard& b) {
    b.writeChip(0xF801, 0x0089000F);
    b.writeChip(0xF802, 0x7F7F7FFF);
    b.writeChip(0xF803, 9);
    b.writeChip(0xF804, 0x001C9400);
    b.writeChip(0xF805, 0x003B0001);
}

// Channel c on port c (ENI pin, gated, fixed point) with the given NCO word.
inline void programChannel(sim::SimBoard& b, unsigned c, std::uint32_t ncoWord) {
    static const std::uint32_t kProgram[] = {
        0x00000001, 0,          0,          0,           // start
        0x2B0804C8, 0x03004800, 0x3D402007, 0x019FF006,  // HB5, decimate by 2, to the FIFO
        0x00000107, 0x00000D80, 0,          0,           // end
    };
    auto a = [c](unsigned off) { return static_cast<std::uint16_t>((c << 12) | off); };
    b.writeChip(a(10), 0xBF5D303B);
    for (unsigned j = 0; j < sizeof kProgram / sizeof kProgram[0]; ++j)
        b.writeChip(a(0x100 + j), kProgram[j]);
    const std::uint32_t regs[26] = {(c << 13) | 0x001C0000,
                                    0,
                                    29,
                                    3,
                                    0x00050018,
                                    ncoWord,
                                    0,
                                    0x3FFFFFFF,
                                    0xFFF75800,
                                    0,
                                    0x3F5D303B,
                                    0,
                                    0x00200802,
                                    2,
                                    0,
                                    0,
                                    0x00680068,
                                    0xFECF0000,
                                    0x12B3,
                                    0x1A0,
                                    (0x00011000u << c),
                                    0xC1,
                                    0,
                                    0x42,
                                    0,
                                    0};
    for (unsigned r = 0; r < 26; ++r) b.writeChip(a(r), regs[r]);
}

}  // namespace qrx::bench
