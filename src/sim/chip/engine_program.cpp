/*
 * Decodes one channel's 32 four-word instructions into the EngineProgram that FilterEngine walks
 * on each run. The first End instruction marks the last instruction of a run and gives the FIFO's
 * address and size. For each stage, decode sets the cost, decimation and tap count, expands the
 * folded coefficients into full taps with buildTaps, and keeps only the taps that are not zero.
 * Resampler stages instead keep their raw prototype words. Last, the stages fed from the upper
 * input are listed so the engine can write incoming samples into their rings.
 */
#include "sim/chip/engine_program.h"

#include "sim/chip/chip_model.h"

namespace qrx::sim {

namespace {

// Keeps the top 24 bits as a signed value, so 0xFFFFFF00 gives -1. Addresses past 511 wrap, so a +
// i stays inside the coefficient memory.
std::int64_t coefficient(const Chip& chip, unsigned c, unsigned address) {
    return static_cast<std::int32_t>(chip.coefficientWord(c, address % 512)) >> 8;
}

bool isStageOpcode(unsigned op) {
    // These values match StageKind, so decode can cast the opcode directly.
    return (op >= 1 && op <= 5) || op == 8 || op == 9 || op == 32;
}

// Taps h[0..N-1] built for increasing i, a later assignment winning.
std::vector<std::int64_t> buildTaps(const Chip& chip, unsigned c, const Instruction& ins,
                                    unsigned a, int m, std::vector<std::int64_t>& im) {
    int n = ins.taps;
    std::vector<std::int64_t> h(static_cast<std::size_t>(n > 0 ? n : 0), 0);
    if (n <= 0) return h;
    auto coef = [&](int i) { return coefficient(chip, c, a + static_cast<unsigned>(i)); };
    switch (ins.kind) {
        case StageKind::Asymmetric:
            for (int i = 0; i < m && i < n; ++i) h[i] = coef(i);
            break;
        case StageKind::Complex:
            im.assign(h.size(), 0);
            for (int i = 0; i < m && i < n; ++i) {
                h[i] = coef(2 * i);
                im[i] = coef(2 * i + 1);
            }
            break;
        case StageKind::SymmetricEven:
        case StageKind::SymmetricOdd:
        case StageKind::AntisymmetricEven:
        case StageKind::AntisymmetricOdd: {
            bool anti =
                ins.kind == StageKind::AntisymmetricEven || ins.kind == StageKind::AntisymmetricOdd;
            // Only m folded coefficients are stored, and each one sets h[i] and its mirror n-1-i,
            // negated for antisymmetric kinds. With n=5 and m=3: h0=h4=c0, h1=h3=c1, h2=c2.
            if (!ins.halfband) {
                for (int i = 0; i < m; ++i) {
                    if (i < n) h[i] = coef(i);
                    int mirror = n - 1 - i;
                    if (mirror >= 0 && mirror < n && mirror != i)
                        h[mirror] = anti ? -coef(i) : coef(i);
                }
            } else {
                // Halfband coefficients land only on even taps, the odd taps stay zero, and the
                // last coefficient is the centre. With n=7 and m=3: h0=h6=c0, h2=h4=c1, h3=c2.
                for (int i = 0; i < m - 1; ++i) {
                    if (2 * i < n) h[2 * i] = coef(i);
                    int mirror = n - 1 - 2 * i;
                    if (mirror >= 0 && mirror < n && mirror != 2 * i)
                        h[mirror] = anti ? -coef(i) : coef(i);
                }
                if (n % 2 == 1 && m >= 1) h[(n - 1) / 2] = coef(m - 1);
            }
            break;
        }
        case StageKind::InterpolatingHalfband:
            for (int i = 0; i < m; ++i) {
                if (2 * i < n) h[2 * i] = coef(i);
                int mirror = n - 1 - 2 * i;
                if (mirror >= 0 && mirror < n) h[mirror] = coef(i);
            }
            // 2^23 is unity, because finish() rounds the sum down by 23 bits.
            h[(n - 1) / 2] = std::int64_t{1} << 23;  // the copy
            break;
        case StageKind::Resampler:
            break;
    }
    return h;
}

}  // namespace

EngineProgram EngineProgram::decode(const Chip& chip, unsigned c) {
    EngineProgram p;
    const auto& mem = chip.channel(c).instruction;
    bool endSeen = false;
    for (unsigned j = 0; j < 32; ++j) {
        std::uint32_t w0 = mem[4 * j], w1 = mem[4 * j + 1], w2 = mem[4 * j + 2],
                      w3 = mem[4 * j + 3];
        Instruction& ins = p.instructions[j];
        unsigned opcode = (w0 >> 9) & 0x3Fu;
        unsigned entry = w0 & 0x1FFu;
        unsigned control = (w0 >> 18) & 0x7FFu;
        ins.dest = (control >> 7) & 3u;
        ins.serial = (control >> 6) & 1u;
        ins.next = control & 0x1Fu;
        ins.dataAddress = w1 & 0x3FFu;
        // Three bits give ring sizes from 8 to 1024 words, always a power of two, which the
        // FilterEngine masks rely on.
        ins.size = 1u << (((w1 >> 10) & 7u) + 3);
        // Opcode 0 with entry 0x001, 0x104 or 0x107 is Start, Link or End; any other entry stays a
        // NoOp with cost 0.
        if (opcode == 0) {
            if (entry == 0x001)
                ins.type = InstructionType::Start;
            else if (entry == 0x104)
                ins.type = InstructionType::Link;
            else if (entry == 0x107)
                ins.type = InstructionType::End;
            ins.cost = ins.type == InstructionType::NoOp ? 0 : 1;
            // Only the first End counts. Without any End, last stays 31.
            if (ins.type == InstructionType::End && !endSeen) {
                endSeen = true;
                p.last = j;
                p.hasEnd = true;
                p.fifoAddress = ins.dataAddress;
                p.fifoSize = ins.size;
            }
            continue;
        }
        // Other opcodes keep the NoOp type and cost 0, although their control fields are already
        // set.
        if (!isStageOpcode(opcode)) continue;
        ins.type = InstructionType::Stage;
        ins.kind = static_cast<StageKind>(opcode);
        ins.upperInput = (entry >> 3) & 1u;
        ins.fir1Active = (w0 >> 29) != 0;
        unsigned fold = (w3 >> 22) & 3u;
        ins.halfband = fold == 2 && (opcode == 2 || opcode == 4);
        unsigned a = (w1 >> 21) & 0x3FFu;
        unsigned d = (w1 >> 13) & 0xFFu;
        // A zero field means a decimation of 1, so divides() in FilterEngine never sees 0.
        ins.decimation = d == 0 ? 1 : d;
        int tapOffset = static_cast<int>((w2 >> 21) & 0x1FFu);
        // Sign-extends the 9-bit field: 509 becomes -3, which gives N = 4, or N = 7 for an
        // interpolating halfband.
        if (tapOffset >= 256) tapOffset -= 512;
        ins.taps = opcode == 9 ? 1 - 2 * tapOffset : 1 - tapOffset;
        unsigned inputsPerRun = (w2 >> 12) & 0x1FFu;
        unsigned outputsPerRun = ((w2 >> 3) & 0x1FFu) + 1;
        unsigned cyclesPerMac = ((w3 >> 9) & 3u) + 1;
        int m = static_cast<int>(w3 & 0x1FFu) + 1;
        // These are the clocks the stage adds to a run. For example, 2 inputs, m=4, 1 cycle per
        // MAC and 2 outputs cost 2 + 4*1*2 = 10.
        ins.cost = opcode == 9 ? inputsPerRun * (1 + m * cyclesPerMac)
                               : inputsPerRun + m * cyclesPerMac * outputsPerRun;
        if (ins.kind == StageKind::Resampler) {
            // FilterEngine reads entry phase + 32k of these 32*N words.
            if (ins.taps > 0)
                for (int k = 0; k < 32 * ins.taps; ++k)
                    ins.prototype.push_back(coefficient(chip, c, a + static_cast<unsigned>(k)));
            continue;
        }
        if (ins.kind == StageKind::InterpolatingHalfband && ins.taps >= 3)
            ins.copyDelay = static_cast<unsigned>((ins.taps - 3) / 4);
        std::vector<std::int64_t> im;
        std::vector<std::int64_t> h = buildTaps(chip, c, ins, a, m, im);
        for (std::size_t i = 0; i < h.size(); ++i) {
            std::int64_t hi = im.empty() ? 0 : im[i];
            unsigned index = static_cast<unsigned>(i);
            if (ins.kind == StageKind::InterpolatingHalfband) {
                if (i % 2 == 1) continue;              // the odd phase is the copy
                index = static_cast<unsigned>(i / 2);  // h[i] meets x[k - i/2]
            }
            // Zero taps are dropped, so the engine's multiply loops visit only the terms that are
            // not zero.
            if (h[i] != 0 || hi != 0) ins.nonZero.push_back({index, h[i], hi});
        }
    }
    // The engine writes each upper-input sample into these stages' rings in this order.
    for (unsigned j = 0; j < 32; ++j)
        if (p.instructions[j].type == InstructionType::Stage && p.instructions[j].upperInput)
            p.upperStages[p.upperStageCount++] = static_cast<std::uint8_t>(j);
    return p;
}

}  // namespace qrx::sim
