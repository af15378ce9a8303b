/*
 * Builds one channel's section of the .sta report, following the sample rate from the CIC through
 * the three FIRs, the resampler and the interpolating halfbands. It then adds up engine clocks per
 * second and data-memory words, checks them against the limits, and sets ResourceError bits.
 * buildResourceReport does all the arithmetic and formatting into one ResourceReportSection.
 * showResourceReportBoxes turns that section's errors and warnings into message boxes.
 * writeResourceReport appends the section to the report file and shows the boxes only when the
 * append succeeded. All text is built by a printf-style helper that appends to a std::string.
 */
#include "regcalc/resource_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "regcalc/filter_stage.h"
#include "regcalc/fixed_width.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

// Capacity of the engine's data memory in words: the utilization percentage is taken against it,
// and any total above it sets DataMemoryError.
constexpr int kDataMemoryWords = 384;

// Entry k is appended when bit 1<<k of the error mask is set, so this order must follow the
// ResourceError values 1, 2, 4, 8 and 16.
constexpr const char* kErrorMessages[] = {
    "ERROR:  Resampler decimation is not >= 1.0 and < 4.0\n",
    "ERROR:  Requested data memory >384 words\n",
    "ERROR:  Insufficient clocks to compute the requested filters\n",
    "ERROR:  Insufficient clocks to output the requested number of bits on SD1\n",
    "ERROR:  Insufficient clocks to output the requested number of bits on SD2\n",
};

// The format attribute lets GCC and Clang check each call's arguments against its format string.
void add(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A first vsnprintf measures the output length. The string then grows by n+1 so the second
// vsnprintf has room for its terminating NUL, and is cut back by one to drop it. An empty result
// (n==0) or an encoding error (n<0) appends nothing.
void add(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring consumes a va_list, so the copy is measured and the original is kept for the real
    // write.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data() + start, static_cast<std::size_t>(n) + 1, format, args);
        text.resize(start + static_cast<std::size_t>(n));
    }
    va_end(args);
}

// Clocks per second are printed rounded up; the totals keep the exact sums.
long clocksPerSecond(double value) {
    return saturateToI32(truncToInt64(std::ceil(value)));
}

// Bits of one output slot by format code: codes 0..9 index the table (code 3 gives 8, code 0 gives
// 0). Code 10 counts 32 bits only on the first output, and any other code counts 0.
int slotWidth(std::int16_t format, bool firstOutput) {
    static constexpr int kWidths[] = {0, 4, 6, 8, 10, 12, 16, 20, 24, 32};
    if (format >= 0 && format <= 9) return kWidths[format];
    if (format == 10) return firstOutput ? 32 : 0;
    return 0;
}

// Bits of one output frame: every slot's width summed, e.g. codes 3, 3 and the rest 0 give 16.
std::int64_t serialBits(const std::array<std::int16_t, kSlotCount>& formats, bool firstOutput) {
    std::int64_t bits = 0;
    for (std::int16_t f : formats) bits += slotWidth(f, firstOutput);
    return bits;
}

// An output no channel is routed to is not checked against the serial clock.
bool anyRouted(const std::array<std::int16_t, kChannelCount>& route) {
    for (std::int16_t r : route) {
        if (r != 0) return true;
    }
    return false;
}

// 2^n as the report prints it; n comes from a field that files do not bound.
int powerOfTwo(std::int16_t n) {
    // Out-of-range counts print as 0 instead of shifting past an int's width, which would be
    // undefined.
    if (n < 0 || n > 30) return 0;
    return 1 << n;
}

}  // namespace

// Sections are written in this order: rate chain, engine usage, memory usage, then error and
// warning lines. fin holds the FIR input rate, r the running rate, and fout the final rate used
// for the serial checks.
ResourceReportSection buildResourceReport(const ResourceReportInputs& in, const ChannelConfig& c,
                                          const FilterChain& chain) {
    ResourceReportSection out;
    std::string& t = out.text;
    const int n = c.interpHalfbands;
    const bool firActive[3] = {c.fir1Source != kSourceBypass, c.fir2Source != kSourceBypass,
                               c.fir3Source != kSourceBypass};
    const std::int16_t decimations[3] = {c.fir1Decimation, c.fir2Decimation, c.fir3Decimation};
    std::int64_t dk[3];
    // A bypassed FIR counts as decimation 1, so the rate chain and run counts below can multiply
    // dk without testing activity again.
    for (int k = 0; k < 3; ++k) dk[k] = firActive[k] ? decimations[k] : 1;
    const bool resampler = c.resamplerEnable != 0;

    add(t, " Channel %i Processing and Resource Usage\n", in.channel);
    add(t, " \n");

    double fin;
    // When another channel's front end feeds this engine, the CIC is skipped and the FIR input
    // rate is the source rate over the composite decimation to the engine, e.g. 10 MHz / 8 = 1.25
    // MHz.
    if (in.sourceChannel != in.channel) {
        add(t, "CIC%d unused (source channel is %d)\n\n", in.channel, in.sourceChannel);
        fin = in.sourceRate / in.decimationToEngine;
    } else {
        add(t, "CIC\n");
        add(t, " Input Sample Rate ..................................%11.8lg\n", in.sourceRate);
        // The CIC decimation counts here even when the CIC is bypassed.
        fin = in.sourceRate / c.cicDecimation;
        add(t, " Decimation .........%6li    CIC Output Rate ......%11.9lg\n\n",
            static_cast<long>(c.cicDecimation), fin);
    }

    add(t, "FIRs\n");
    add(t, " Input Sample Rate ..................................%11.9lg\n", fin);
    double r = fin;
    for (int k = 0; k < 3; ++k) {
        add(t, " FIR%d\n", k + 1);
        r = r / static_cast<double>(dk[k]);
        if (firActive[k]) {
            add(t, "  Decimation ........%6i    FIR%d Output Rate .....%11.9lg\n",
                static_cast<int>(dk[k]), k + 1, r);
        } else {
            add(t, "  Decimation ........bypass    FIR%d Output Rate .....%11.9lg\n", k + 1, r);
        }
    }

    add(t, " RESAMPLER \n");
    if (resampler) {
        // q is the resampler's own ratio from its input rate to its configured output rate, e.g.
        // 200 kHz into 80 kHz gives 2.5. A ratio outside (1.0, 4.0] sets ResamplerRatioError.
        const double q = r / c.resamplerRate;
        add(t, "  Decimation ..... %8lg    Resamp Output Rate ...%11.9lg\n", q, c.resamplerRate);
        if (q > 4.0 || q <= 1.0) out.errors |= ResamplerRatioError;
        r = c.resamplerRate;
    } else {
        add(t, "  Decimation ........bypass    Resamp Output Rate ...%11.9lg\n", r);
    }

    add(t, " INTERPOLATION HBF\n");
    // Each halfband doubles the rate, so n=2 multiplies it by 4.
    r = r * std::ldexp(1.0, n);
    if (n != 0) {
        add(t, "  Interpolation .....%6i    IHBF Output Rate .....%11.9lg\n", powerOfTwo(n), r);
    } else {
        add(t, "  Interpolation .....bypass    IBHF Output Rate .....%11.9lg\n", r);
    }
    const double fout = r;
    add(t, "\n\n");

    // One engine run per output of the FIR chain.
    const std::int64_t p = dk[0] * dk[1] * dk[2];
    // The engine runs once per FIR-chain output, e.g. 1.25 MHz / (2*2*4) gives 78125 runs per
    // second.
    const double u = fin / static_cast<double>(p);
    add(t, "FIR Engine Usage\n");
    add(t, " Peak Engine Run Rate:     %lg\n", u);
    add(t, "  \n");
    add(t, "                                Clocks       Total  \n");
    add(t, " FIR      Inputs  Outputs  Compute   Total  Clk/sec \n");
    add(t, "           /run    /run    /output   /run           \n");
    // s adds up clocks per run; z adds up clocks per second, and z is what is compared with the
    // input clock.
    std::int64_t s = 0;
    double z = 0.0;
    auto computeClocks = [&](int stage) {
        const StageInstruction& i = chain.instructions[stage];
        // Compute clocks per output are MACs per output times cycles per MAC, and the product goes
        // through wrapToI16.
        return std::int64_t{wrapToI16(std::int64_t{i.macsPerOutput} * i.cyclesPerMac)};
    };
    if (firActive[0]) {
        const std::int64_t g = computeClocks(StageFir1);
        // Per run, FIR1 takes p inputs and makes p/dk[0] outputs of g clocks each. For example,
        // p=16, dk[0]=2 and g=10 give 16 + 80 = 96 clocks.
        const std::int64_t total = p + divideOrZero(g * p, dk[0]);
        add(t, " FIR1       %2i     %2i       %3i      %3i   %9li\n", static_cast<int>(p),
            static_cast<int>(divideOrZero(p, dk[0])), static_cast<int>(g), static_cast<int>(total),
            clocksPerSecond(total * u));
        s += total;
        z += total * u;
    }
    if (firActive[1]) {
        const std::int64_t g = computeClocks(StageFir2);
        // FIR2's inputs per run are only its own and FIR3's decimations multiplied.
        const std::int64_t p2 = dk[1] * dk[2];
        const std::int64_t total = p2 + divideOrZero(g * p2, dk[1]);
        add(t, " FIR2       %2i     %2i       %3i      %3i   %9li\n", static_cast<int>(p2),
            static_cast<int>(divideOrZero(p2, dk[1])), static_cast<int>(g), static_cast<int>(total),
            clocksPerSecond(total * u));
        s += total;
        z += total * u;
    }
    if (firActive[2]) {
        const std::int64_t g = computeClocks(StageFir3);
        // FIR3 takes dk[2] inputs and makes one output per run.
        const std::int64_t total = dk[2] + g;
        add(t, " FIR3       %2i      1       %3i      %3i   %9li\n", static_cast<int>(dk[2]),
            static_cast<int>(g), static_cast<int>(total), clocksPerSecond(total * u));
        s += total;
        z += total * u;
    }
    if (resampler) {
        // The resampler and halfbands have fixed costs written as literals: 7 clocks each for
        // RESAMP and IHB1, and 10 for IHB2.
        add(t, " RESAMP      1      1         6        7   %9li\n", clocksPerSecond(7 * u));
        s += 7;
        z += 7 * u;
    }
    // Halfband clocks scale with the resampler's output rate when it is on, otherwise with the run
    // rate u.
    const double x = resampler ? c.resamplerRate : u;
    if (n != 0) {
        add(t, " IHB1        1      2         6        7   %9li\n", clocksPerSecond(7 * x));
        s += 7;
        z += 7 * x;
    }
    if (n > 1) {
        add(t, " IHB2        2      4         4       10   %9li\n", clocksPerSecond(10 * x));
        s += 10;
        z += 10 * x;
    }
    // Per-run overhead is 3 clocks when both the resampler and halfbands are active, otherwise 2.
    const int overhead = resampler && n > 0 ? 3 : 2;
    add(t, " Overhead                             %2i   %9li\n\n", overhead,
        clocksPerSecond(overhead * u));
    s += overhead;
    z += overhead * u;
    add(t, " TOTAL                              %4i   %9li\n", static_cast<int>(s),
        clocksPerSecond(z));
    // Clocks per second as a percentage of the input clock; a sum above the clock sets
    // EngineClockError.
    add(t, " UTILIZATION                                 %2.3lg %%\n\n", z * 100 / in.clock);
    if (z > in.clock) out.errors |= EngineClockError;

    add(t, " Memory Usage\n");
    add(t, "    FIR      Data Memory     Coef Memory   Taps \n");
    add(t, "             Start    Size      Start   \n");
    std::int64_t memory = 0;
    // Prints one memory row and adds that stage's data buffer size, from dataBufferWords, to the
    // running total.
    auto memoryRow = [&](const char* format, int stage) {
        const StageInstruction& i = chain.instructions[stage];
        const std::int64_t size = dataBufferWords(i);
        add(t, format, static_cast<unsigned>(static_cast<std::uint16_t>(i.dataAddress)),
            static_cast<int>(size),
            static_cast<unsigned>(static_cast<std::uint16_t>(i.coefAddress)),
            static_cast<int>(chain.stages[stage].taps));
        memory += size;
    };
    const bool allBypassed =
        !firActive[0] && !firActive[1] && !firActive[2] && !resampler && n == 0;
    if (allBypassed) {
        add(t, "  All Filters Bypassed -- Unit Impulse \n");
        // With every stage bypassed no rows are printed and the total is fixed at 3 words.
        memory = 3;
    } else {
        if (firActive[0])
            memoryRow("   FIR1     0x%4.4X    %4i      0x%4.4X     %4i \n", StageFir1);
        if (firActive[1])
            memoryRow("   FIR2     0x%4.4X    %4i      0x%4.4X     %4i \n", StageFir2);
        if (firActive[2])
            memoryRow("   FIR3     0x%4.4X    %4i      0x%4.4X     %4i \n", StageFir3);
        if (resampler)
            memoryRow("   RESAMP   0x%4.4X    %4i      0x%4.4X     %4i \n", StageResampler);
        if (n != 0) memoryRow("   IHB1     0x%4.4X    %4i      0x%4.4X     %4i \n", StageIhb1);
        // The IHB2 row is printed only when n is exactly 2.
        if (n == 2) memoryRow("   IHB2     0x%4.4X    %4i      0x%4.4X     %4i \n", StageIhb2);
    }
    add(t, "                    _\n");
    add(t, "     Total            %4i  (%2.3lg%% utilization)\n", static_cast<int>(memory),
        static_cast<double>(memory) * 100 / kDataMemoryWords);
    if (memory > kDataMemoryWords) out.errors |= DataMemoryError;
    add(t, "\n\n");

    // Format 10 counts only on output 1, whose firstOutput flag is true.
    const double w1 = static_cast<double>(serialBits(c.out1SlotFormat, true));
    const double w2 = static_cast<double>(serialBits(c.out2SlotFormat, false));
    // Output rate times frame bits must fit within the serial clock, e.g. 32 bits at 1 MHz needs
    // serialClock of at least 32e6. With serialClock 0, any routed output with nonzero width
    // fails.
    if (w1 * fout > in.serialClock && anyRouted(c.routeOut1)) out.errors |= SerialOutput1Error;
    if (w2 * fout > in.serialClock && anyRouted(c.routeOut2)) out.errors |= SerialOutput2Error;

    for (int bit = 0; bit < 5; ++bit) {
        if (out.errors & (1 << bit)) out.errorText += kErrorMessages[bit];
    }
    if (out.errors != 0) add(t, "%s\n", out.errorText.c_str());
    // Warnings come only from the first three stages, the FIRs, and only from active ones.
    for (int k = 0; k < 3; ++k) {
        if (!firActive[k]) continue;
        for (const std::string& warning : chain.stages[k].warnings)
            out.warningText += "WARNING:  " + warning + "\n";
    }
    if (!out.warningText.empty()) add(t, "%s\n", out.warningText.c_str());
    add(t, "\n------------------------------------------------------------\n\n\n");
    return out;
}

// The error box comes first, then the warning box, and each only when its text is present.
void showResourceReportBoxes(Console& console, int channel, const ResourceReportSection& section) {
    if (section.errors != 0) {
        char caption[64];
        std::snprintf(caption, sizeof caption, "Channel %d Configuration Error", channel);
        console.messageBox(caption, section.errorText + "\nSee .sta file for details.\n",
                           MessageIcon::Error);
    }
    if (!section.warningText.empty()) {
        char caption[64];
        std::snprintf(caption, sizeof caption, "Channel %d Coefficient File Warning", channel);
        console.messageBox(caption, section.warningText, MessageIcon::Warning);
    }
}

int writeResourceReport(Console& console, const ResourceReportInputs& in,
                        const ChannelConfig& config, const std::string& baseName,
                        const FilterChain& chain) {
    // The section is built before anything is written; if the append fails, the path is reported
    // and 1 is returned with no boxes shown.
    const std::string path = baseName + ".sta";
    const ResourceReportSection section = buildResourceReport(in, config, chain);
    if (!appendFileAtomically(path, section.text)) {
        reportFileNotOpened(console, path);
        return 1;
    }
    showResourceReportBoxes(console, in.channel, section);
    return 0;
}

}  // namespace qrx
