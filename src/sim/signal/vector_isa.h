// The kernels of vector_math.h for one instruction set, and the sets this
// build has them for. vector_math.cpp picks the widest the CPU runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrx::sim {

enum class VectorIsa { portable, avx2, avx512 };

// Whether this CPU runs the kernels of `isa`.
bool vectorIsaSupported(VectorIsa isa);
// The kernels in use: the widest supported unless chosen with useVectorIsa.
VectorIsa vectorIsa();
// Runs the kernels of `isa` from now on (tests and comparisons between the
// sets; not while the simulator runs). False, and no change, when the CPU
// lacks it.
bool useVectorIsa(VectorIsa isa);
const char* vectorIsaName(VectorIsa isa);

namespace simd {

struct VectorKernels {
    void (*cosines)(const double* x, double scale, double* out, unsigned n);
    void (*sinCos)(const double* x, double* sinOut, double* cosOut, unsigned n);
    void (*chirpArguments)(std::int64_t n0, double clkHz, double period, double f0, double df,
                           double twoPeriod, double* out, unsigned n);
    void (*toneCosines)(std::int64_t n0, double clkHz, double omega, double phase, double amplitude,
                        double* out, unsigned n);
    void (*normalPairs)(const std::uint32_t* words, unsigned pairs, double* z);
    void (*normalRadii)(const double* u, double* r, unsigned n);
    void (*roundedSinCos)(const std::uint32_t* index, double step, double amplitude, double* cosOut,
                          double* sinOut, unsigned n);
    void (*mixRounded)(const std::uint32_t* index, const std::int64_t* u, double step,
                       double amplitude, std::int64_t* outIQ, unsigned n);
    void (*mixRoundedWords)(const std::uint16_t* word, std::uint16_t flip, std::uint32_t phase,
                            std::uint32_t advance, double step, double amplitude,
                            std::int64_t* outIQ, unsigned n);
    void (*mersenneTwist)(std::uint32_t* state);
    void (*mersenneTemper)(const std::uint32_t* state, std::uint32_t* out, std::size_t n);
    unsigned (*encodeSum)(const double* const* terms, const double* scales, unsigned termCount,
                          unsigned from, unsigned to, double bound, std::uint16_t* word,
                          std::uint32_t* unsureAt);
};

// Each defined in its own translation unit, compiled for its instruction set.
const VectorKernels& avx2Kernels();
const VectorKernels& avx512Kernels();

}  // namespace simd
}  // namespace qrx::sim
