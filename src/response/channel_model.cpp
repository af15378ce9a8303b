/*
 * Builds the ordered stage list of one channel's signal path from register images alone.
 * modelChannel walks the routing word in commonRegisters[1] backwards to find the feeding front
 * end and the upstream engines. It then appends that front end's mixer, optional coarse rotation
 * and CIC, then each engine's program stages in order, and possibly an output gain stage. The
 * running sample rate is threaded through model.outputRate from stage to stage. Each filter's taps
 * are rebuilt from decoded instruction words and from coefficient memory, ROM or the image's RAM.
 * responseInputs gathers these inputs from a computed set, with place names for basic chains.
 */
#include "response/channel_model.h"

#include <bit>
#include <cmath>
#include <complex>

#include "chip/coefficient_rom.h"
#include "regcalc/channel_registers.h"

namespace qrx {

namespace {

constexpr double kFullScale24 = 8388608.0;  // 2^23: a Q1.23 word of 1.0

// Keeps the low `bits` bits and treats the top one as a sign. Example with bits 9 and value 0x1FF:
// sign is 0x100, 0x1FF ^ 0x100 is 255, and 255 - 256 gives -1.
std::int32_t signExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<std::int32_t>(value ^ sign) - static_cast<std::int32_t>(sign);
}

// Coefficient word at address a (taken mod 512) as the engine reads it.
std::uint32_t coefficientWord(const ChannelRegisterImage& image, unsigned a) {
    // The address field decoded from an instruction is 10 bits wide, so the wrap folds it back
    // into coefficient space before the ROM and RAM checks.
    a %= kCoefficientSpace;
    // The ROM is checked first, so a ROM address never reads the image's RAM.
    if (isRomAddress(a)) return romWord(a);
    if (a >= kCoefficientRamStart && a < kCoefficientRamStart + kCoefficientWords)
        return image.coefficients[a - kCoefficientRamStart];
    // Addresses in neither the ROM nor the RAM window read as zero, which makes their taps zero.
    return 0;
}

// c(i) of the engine: word bits 31..8 as a Q1.23 fraction.
double coefficient(const ChannelRegisterImage& image, unsigned a) {
    // Example: word 0x40000000 shifted right by 8 is 0x400000 (4194304), and divided by 2^23 that
    // gives 0.5.
    return signExtend(coefficientWord(image, a) >> 8, 24) / kFullScale24;
}

// One engine instruction decoded from four consecutive 32-bit words, holding only the fields the
// response needs.
struct Instruction {
    int opcode = 0;
    int entry = 0;
    int fold = 0;
    int macs = 1;
    int taps = 1;  // N
    unsigned coefAddress = 0;
    int decimation = 1;
    int destination = 0;
};

// Instruction j occupies words 4j to 4j+3. The tap count is stored as a signed 9-bit offset.
// Example: an offset of -22 gives 23 taps for an ordinary filter, and an offset of -11 gives 23
// taps for opcode 9, where each step counts two taps.
Instruction decode(const InstructionImage& words, int j) {
    const std::uint32_t w0 = words[4 * j], w1 = words[4 * j + 1], w2 = words[4 * j + 2],
                        w3 = words[4 * j + 3];
    Instruction in;
    in.opcode = static_cast<int>((w0 >> 9) & 0x3F);
    in.entry = static_cast<int>(w0 & 0x1FF);
    in.destination = static_cast<int>((w0 >> 25) & 3);
    in.coefAddress = (w1 >> 21) & 0x3FF;
    in.decimation = static_cast<int>((w1 >> 13) & 0xFF);
    // A zero decimation field is read as 1, so the later division of the rate is never by zero.
    if (in.decimation == 0) in.decimation = 1;
    const int tapOffset = signExtend(w2 >> 21, 9);
    in.taps = in.opcode == 9 ? 1 - 2 * tapOffset : 1 - tapOffset;
    in.fold = static_cast<int>((w3 >> 22) & 3);
    in.macs = static_cast<int>(w3 & 0x1FF) + 1;
    return in;
}

// Only these opcodes become response stages. addEngine skips every other instruction without using
// up a place name.
bool isStage(int opcode) {
    switch (opcode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 9:
        case 32:
            return true;
        default:
            return false;
    }
}

// The taps of a filter instruction, laid out as the engine lays them.
void fillTaps(const ChannelRegisterImage& image, const Instruction& in, ResponseStage& st) {
    // A tap count below 1 is raised to 1, so the vector is never empty. The set lambda drops any
    // index outside 0..n-1, so a macs count larger than the taps cannot write out of bounds.
    const int n = in.taps < 1 ? 1 : in.taps;
    const int m = in.macs;
    auto c = [&](int i) { return coefficient(image, in.coefAddress + static_cast<unsigned>(i)); };
    auto set = [&](std::vector<double>& h, int index, double value) {
        if (index >= 0 && index < n) h[index] = value;
    };
    st.taps.assign(static_cast<std::size_t>(n), 0.0);
    const bool halfbandForm = (in.opcode == 2 || in.opcode == 4) && in.fold == 2;
    switch (in.opcode) {
        case 5:
            // Opcode 5 takes its taps straight from consecutive coefficients, with no symmetry.
            for (int i = 0; i < std::min(m, n); ++i) st.taps[i] = c(i);
            break;
        case 32:
            // Opcode 32 reads real and imaginary parts interleaved: tap i is c(2i) + j c(2i+1).
            st.tapsImag.assign(static_cast<std::size_t>(n), 0.0);
            for (int i = 0; i < std::min(m, n); ++i) {
                st.taps[i] = c(2 * i);
                st.tapsImag[i] = c(2 * i + 1);
            }
            break;
        case 1:
        case 2:
        case 3:
        case 4: {
            // Opcodes 1 and 2 mirror with the same sign (symmetric), and 3 and 4 mirror negated
            // (antisymmetric).
            const double sign = in.opcode <= 2 ? 1.0 : -1.0;
            if (halfbandForm) {
                // In the halfband form, only even taps and the centre are stored. Example: with n
                // = 7 and m = 3, i = 0 sets taps 0 and 6, i = 1 sets taps 2 and 4, and c(2) goes
                // to centre tap 3. Odd taps stay zero.
                for (int i = 0; i < m - 1; ++i) {
                    set(st.taps, 2 * i, c(i));
                    set(st.taps, n - 1 - 2 * i, sign * c(i));
                }
                if (n % 2 == 1) set(st.taps, (n - 1) / 2, c(m - 1));
            } else {
                // Example: with n = 5 and m = 3, the loop sets the pairs 0/4 and 1/3. At i = 2 the
                // mirror is the tap itself, so the centre keeps c(2) unnegated even for the
                // antisymmetric opcodes.
                for (int i = 0; i < m; ++i) {
                    set(st.taps, i, c(i));
                    if (n - 1 - i != i) set(st.taps, n - 1 - i, sign * c(i));
                }
            }
            break;
        }
        case 9:
            // Like the halfband form, but the centre of an odd length is fixed at 1.0 and is not
            // read from memory.
            for (int i = 0; i < m; ++i) {
                set(st.taps, 2 * i, c(i));
                set(st.taps, n - 1 - 2 * i, c(i));
            }
            if (n % 2 == 1) st.taps[(n - 1) / 2] = 1.0;
            break;
        case 8:
            // The resampler's prototype holds 32 taps per N, read from 32N consecutive
            // coefficients. It replaces the n-sized vector assigned above.
            st.taps.assign(static_cast<std::size_t>(32 * n), 0.0);
            for (int k = 0; k < 32 * n; ++k) st.taps[k] = c(k);
            break;
        default:
            break;
    }
}

// "FIR1 HB5 (23 taps, /2)": the stage's place and filter where the chain is
// known, else what the instruction does; then its taps, its decimation and
// the engine it runs on when that is another channel's.
std::string stageName(const Instruction& in, const std::string& place, int engine,
                      int ownChannel) {
    // A known place replaces the generic name from the opcode. Example result for an unplaced
    // opcode 1 stage with 15 taps, decimation 2, running on engine 0 for channel 2: "FIR (15 taps,
    // /2, engine 0)".
    std::string name = place;
    if (name.empty()) {
        const bool halfbandForm = (in.opcode == 2 || in.opcode == 4) && in.fold == 2;
        switch (in.opcode) {
            case 8:
                name = "resampler";
                break;
            case 9:
                name = "interpolating halfband";
                break;
            case 32:
                name = "complex FIR";
                break;
            default:
                name = halfbandForm ? "halfband" : "FIR";
                break;
        }
    }
    std::vector<std::string> details;
    // A resampler has no tap count shown. A decimation is shown only for decimating filters, and
    // only when it is above 1.
    if (in.opcode != 8) details.push_back(std::to_string(in.taps) + " taps");
    if (in.opcode != 8 && in.opcode != 9 && in.decimation > 1)
        details.push_back("/" + std::to_string(in.decimation));
    if (engine != ownChannel) details.push_back("engine " + std::to_string(engine));
    for (std::size_t k = 0; k < details.size(); ++k)
        name += (k == 0 ? " (" : ", ") + details[k];
    if (!details.empty()) name += ")";
    return name;
}

// Where the upper input of an engine comes from, through the routing bits
// of 0xF801: the front end reached and the engines passed on the way, in
// signal order.
void walkEngineInput(std::uint32_t routing, int engine, int& source, std::vector<int>& engines);

// Follows a bus back to what drives it. A set routing bit selects an engine's output, whose own
// input is walked first, so engines end up in signal order. Otherwise bus B falls back to bus A.
// For the third bus, the two-bit field at bits 14 and 15 picks engine 2, front end 2, or bus B.
void walkBus(std::uint32_t routing, char bus, int& source, std::vector<int>& engines) {
    auto engineOutput = [&](int e) {
        walkEngineInput(routing, e, source, engines);
        engines.push_back(e);
    };
    switch (bus) {
        case 'A':
            if (routing & (1u << 12)) {
                engineOutput(0);
            } else {
                source = 0;
            }
            return;
        case 'B':
            if (routing & (1u << 13)) {
                engineOutput(1);
            } else {
                walkBus(routing, 'A', source, engines);
            }
            return;
        default:
            switch ((routing >> 14) & 3) {
                case 1:
                    engineOutput(2);
                    return;
                case 2:
                    source = 2;
                    return;
                default:
                    walkBus(routing, 'B', source, engines);
                    return;
            }
    }
}

void walkEngineInput(std::uint32_t routing, int engine, int& source, std::vector<int>& engines) {
    switch (engine) {
        case 0:
            // Engine 0 has no bus input. Bit 11 selects the test input, marked -1, and otherwise
            // it is fed by front end 0.
            source = routing & (1u << 11) ? -1 : 0;
            return;
        case 1:
            // Example: with bits 10 and 12 set and bit 11 clear, engine 1 walks bus A to engine 0.
            // That sets source 0 and pushes engine 0, so the path is front end 0, engine 0, engine
            // 1.
            if (routing & (1u << 10)) return walkBus(routing, 'A', source, engines);
            source = 1;
            return;
        case 2:
            if (routing & (1u << 9)) return walkBus(routing, 'B', source, engines);
            source = 2;
            return;
        default:
            if (routing & (1u << 8)) return walkBus(routing, 'C', source, engines);
            source = 3;
            return;
    }
}

// Extended exponent range k of the channel's input format (QRV7431).
int exponentRange(std::uint32_t reg0, bool qrv) {
    // Nonzero only on the QRV7431 with bit 9 set and one of the extended combinations of fields c
    // and e2. The 3-bit field at bit 18 is then clamped to that combination's largest value; for
    // example, e2 = 2 allows up to 7.
    if (!qrv || (reg0 & (1u << 9)) == 0) return 0;
    const unsigned c = (reg0 >> 7) & 3, e2 = (reg0 >> 16) & 3;
    const bool extended = (e2 == 0 && c == 3) || e2 == 2 || (e2 == 3 && c < 2);
    if (!extended) return 0;
    const int largest = (e2 == 0 && c == 3) || (e2 == 3 && c == 0) ? 3 : e2 == 3 ? 1 : 7;
    return std::min(static_cast<int>((reg0 >> 18) & 7), largest);
}

void addFrontEnd(const ResponseInputs& in, int source, ChannelModel& model) {
    const auto& reg = in.images[source].registers;
    const bool qrv = in.targetDevice == kTargetQrv7431;
    const bool complexInput = qrv && (reg[0] & (1u << 22)) != 0;
    const bool interpolated = (reg[0] & (1u << 3)) != 0 && !complexInput;
    // Interpolated real input runs at the input clock rate rather than the configured gated rate.
    const double rate = interpolated ? in.inputClockRate : in.sampleRates[source];
    model.inputRate = rate;
    model.complexInput = complexInput;

    ResponseStage mixer;
    mixer.name = "carrier mixer";
    mixer.inputRate = mixer.outputRate = rate;
    mixer.gain = 131071.0 / 131072.0;  // the sine table's amplitude
    model.stages.push_back(mixer);

    // Coarse rotation exists only off the QRV7431 and for a nonzero setting. Its gain is the
    // magnitude of the ROM's cosine and sine pair for that setting.
    const unsigned coarse = (reg[4] >> 6) & 7;
    if (!qrv && coarse != 0) {
        const double c = signExtend(romWord(48 + 2 * coarse) >> 8, 24);
        const double s = signExtend(romWord(49 + 2 * coarse) >> 8, 24);
        ResponseStage rotation;
        rotation.name = "coarse phase rotation";
        rotation.inputRate = rotation.outputRate = rate;
        rotation.gain = std::hypot(c, s) / kFullScale24;
        model.stages.push_back(rotation);
    }

    ResponseStage cic;
    cic.kind = ResponseStageKind::Cic;
    // Each set bit of the 5-bit field removes one order. For example, 0b00011 gives order 3.
    cic.cicOrder = 5 - std::popcount((reg[4] >> 9) & 0x1Fu);
    // Example: a low field of 15 gives decimation 16, so a real input at 1 MHz leaves at 62.5 kHz.
    cic.cicDecimation = static_cast<int>(reg[2] & 0x1FFFF) + 1;
    const int shift = static_cast<int>(qrv ? (reg[4] >> 14) & 0x3F : (reg[4] >> 14) & 0x1F);
    // The gain is 2^(shift + k - 45). The shift field is 6 bits wide on the QRV7431 and 5 bits
    // wide otherwise.
    cic.gain = std::ldexp(1.0, shift + exponentRange(reg[0], qrv) - 45);
    cic.cicHeldPairs = complexInput;
    // Complex input is stepped as held pairs at twice the sample rate, which doubles the CIC's
    // output rate for the same decimation.
    cic.cicStepRate = complexInput ? 2 * rate : rate;
    cic.inputRate = rate;
    // An order-0 CIC passes samples through, so its decimation is forced to 1 whatever the
    // register holds.
    if (cic.cicOrder == 0) cic.cicDecimation = 1;
    cic.outputRate = cic.cicStepRate / cic.cicDecimation;
    cic.name = "CIC (order " + std::to_string(cic.cicOrder) + ", /" +
               std::to_string(cic.cicDecimation) + ")";
    model.stages.push_back(cic);
    model.outputRate = cic.outputRate;
}

// Stages of one engine's program in address order, up to its end
// instruction. Returns the destination of the last stage (-1 when none).
int addEngine(const ResponseInputs& in, int engine, int channel, ChannelModel& model) {
    const ChannelRegisterImage& image = in.images[engine];
    int destination = -1;
    // Starts at the rate the front end or the previous engine left in the model. That is why
    // modelChannel must call this in signal order.
    double rate = model.outputRate;
    const std::vector<std::string>& places = in.stagePlaces[engine];
    std::size_t stageCount = 0;
    for (int j = 0; j < kInstructionWords / 4; ++j) {
        const Instruction ins = decode(image.instructions, j);
        // This opcode and entry pair is the only thing that stops the scan early. Otherwise every
        // instruction slot is decoded.
        if (ins.opcode == 0 && ins.entry == 0x107) break;
        if (!isStage(ins.opcode)) continue;
        // stageCount counts only stage instructions, so the k-th stage is matched to the k-th
        // place name.
        const std::size_t k = stageCount++;
        ResponseStage st;
        st.name = stageName(ins, k < places.size() ? places[k] : std::string(), engine, channel);
        st.inputRate = rate;
        fillTaps(image, ins, st);
        switch (ins.opcode) {
            case 8: {
                st.kind = ResponseStageKind::Resampler;
                const auto& reg = image.registers;
                // The two registers form a 64-bit fraction, with reg[7] as the upper half.
                // Example: reg[7] = 0x80000000 and reg[8] = 0 give a ratio of 0.5, halving the
                // rate.
                st.rateRatio = reg[7] / 4294967296.0 + reg[8] / 18446744073709551616.0;
                st.outputRate = rate * st.rateRatio;
                break;
            }
            case 9:
                st.kind = ResponseStageKind::InterpolatingHalfband;
                st.outputRate = 2 * rate;
                break;
            default:
                st.kind = ins.opcode == 32 ? ResponseStageKind::ComplexFir : ResponseStageKind::Fir;
                st.decimation = ins.decimation;
                st.outputRate = rate / ins.decimation;
                break;
        }
        rate = st.outputRate;
        // Only the last stage's destination is returned, and -1 is kept when the program has no
        // stage at all.
        destination = ins.destination;
        model.stages.push_back(std::move(st));
    }
    model.outputRate = rate;
    return destination;
}

// Gain of the AGC multiplier at the minimum gain of register 17, as the chip
// works it out (gain state, then its code).
double minimumOutputGain(std::uint32_t reg17) {
    // The low 16 bits hold a 4-bit exponent and a 12-bit mantissa. Example: 0x1000 means 2^1 ×
    // 1.0, which is 2.0 before the value goes through a dB limit rounded to 2^-24 and is encoded
    // back into a clamped exponent and mantissa.
    const unsigned half = reg17 & 0xFFFF;
    const double e = (half >> 12) & 0xF, m = half & 0xFFF;
    const double limit = std::round(16777216.0 * 20.0 *
                                    std::log10(std::ldexp(1.0 + m / 4096.0, static_cast<int>(e))));
    const double g = limit / 16777216.0;
    double code_e = std::floor(g * 0.1660964047520824);
    if (code_e > 15) code_e = 15;
    double code_m =
        std::floor((std::pow(10.0, (g - 6.020599913 * code_e) / 20.0) - 1.0) * 4096.0 + 0.5);
    if (code_m > 0xFFF) code_m = 0xFFF;
    return std::ldexp((4096.0 + code_m) / 4096.0, static_cast<int>(code_e));
}

// The places of the stages a basic chain compiled, in program order.
std::vector<std::string> stagePlaces(const ChannelConfig& config, const FilterChain& chain) {
    const std::int16_t sources[3] = {config.fir1Source, config.fir2Source, config.fir3Source};
    const std::string* files[3] = {&config.fir1CoefFile, &config.fir2CoefFile,
                                   &config.fir3CoefFile};
    std::vector<std::string> places;
    // Places are produced only for compiled stages, so their order and count line up with the
    // stage instructions of the program.
    for (int i = 0; i < kStageCount; ++i) {
        if (!chain.compiled[i]) continue;
        switch (i) {
            case StageFir1:
            case StageFir2:
            case StageFir3: {
                // A chain whose stages are all bypassed runs FIR1 on the
                // unit impulse at ROM address 0, whatever its source says.
                const std::int16_t source =
                    chain.stages[i].coefAddress == 0 ? kSourceBypass : sources[i - StageFir1];
                places.push_back("FIR" + std::to_string(i - StageFir1 + 1) + " " +
                                 filterSourceName(source, *files[i - StageFir1]));
                break;
            }
            case StageResampler:
                places.push_back("resampler");
                break;
            default:
                // Every remaining compiled stage index is named as an interpolating halfband,
                // numbered from StageIhb1.
                places.push_back("IHB" + std::to_string(i - StageIhb1 + 1));
                break;
        }
    }
    return places;
}

}  // namespace

ResponseInputs responseInputs(const SetComputation& set) {
    ResponseInputs in;
    in.targetDevice = set.common.targetDevice;
    for (int n = 0; n < kChannelCount; ++n) {
        in.images[n] = set.channel[n].image;
        in.hasImage[n] = set.channel[n].hasImage;
        in.sampleRates[n] = set.channels[n].sampleRate;
        // Place names are computed only for a basic chain with an image. Other programs keep an
        // empty list, so stageName falls back to naming what each instruction does.
        if (set.channel[n].hasImage && set.channel[n].basicChain)
            in.stagePlaces[n] = stagePlaces(set.channels[n], set.channel[n].chain);
    }
    in.commonRegisters = set.commonRegisters;
    in.inputClockRate = set.common.inputClockRate;
    return in;
}

bool channelEnabled(const ResponseInputs& inputs, int channel) {
    if (channel < 0 || channel >= kChannelCount || !inputs.hasImage[channel]) return false;
    // Bits 12 to 19 of register 20 are treated as the output enables. Any one set bit makes the
    // channel enabled.
    return (inputs.images[channel].registers[20] & 0xFF000u) != 0;
}

ChannelModel modelChannel(const ResponseInputs& in, int channel) {
    ChannelModel model;
    model.channel = channel;
    // source defaults to the channel itself; walkEngineInput overwrites it for every engine value
    // it handles.
    int source = channel;
    walkEngineInput(in.commonRegisters[1], channel, source, model.engines);
    // The channel's own engine is appended after the upstream engines the walk collected.
    model.engines.push_back(channel);
    model.sourceChannel = source;

    if (source >= 0) {
        if (!in.hasImage[source]) {
            // A missing front-end image leaves the model with no stages at all.
            model.complete = false;
            return model;
        }
        addFrontEnd(in, source, model);
    } else {
        // The test input: one sample sext16(U) * 2^8 per write, full scale
        // for a full-scale word; its rate is that of the writes.
        model.inputRate = model.outputRate = in.sampleRates[0];
    }
    int destination = -1;
    for (int engine : model.engines) {
        if (!in.hasImage[engine]) {
            // Stages of engines already added are kept, but the path stops at the first engine
            // without an image.
            model.complete = false;
            return model;
        }
        destination = addEngine(in, engine, channel, model);
    }
    // The output gain stage is added only when the last engine's last stage has destination 1 and
    // bit 9 of register 19 is clear. Its gain is the minimum of the gain range in register 17.
    if (destination == 1 && (in.images[channel].registers[19] & (1u << 9)) == 0) {
        ResponseStage gain;
        gain.name = "output gain";
        gain.inputRate = gain.outputRate = model.outputRate;
        gain.gain = minimumOutputGain(in.images[channel].registers[17]);
        gain.outputGain = true;
        model.stages.push_back(gain);
    }
    return model;
}

}  // namespace qrx
