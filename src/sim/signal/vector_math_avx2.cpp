// The block kernels compiled for AVX2 and FMA; vector_math.cpp calls them only
// where the CPU has those.
#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sim/signal/mersenne_twister.h"
#include "sim/signal/vector_isa.h"
#include "sim/signal/vector_math.h"

// Every standard header comes before this point: only the code below is
// compiled for the instruction set. Fused operations appear only where
// written as such (the library is built without contraction), so the plain
// products and sums round as the scalar formulas do.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "sim/signal/lanes_avx2.h"
#include "sim/signal/vector_kernels.h"

namespace qrx::sim::simd {

const VectorKernels& avx2Kernels() {
    static constexpr VectorKernels kKernels = kernelsFor<Avx2Lanes>();
    return kKernels;
}

}  // namespace qrx::sim::simd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
