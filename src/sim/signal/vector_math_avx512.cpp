// The block kernels compiled for AVX-512 (F, DQ, BW, VL); vector_math.cpp
// calls them only where the CPU has those.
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
#pragma clang attribute push( \
    __attribute__((target("avx2,fma,avx512f,avx512dq,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512dq,avx512bw,avx512vl")
// GCC 12's AVX-512 headers pass a deliberately undefined vector as the
// unused merge operand of unmasked operations and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "sim/signal/lanes_avx512.h"
#include "sim/signal/vector_kernels.h"

namespace qrx::sim::simd {

const VectorKernels& avx512Kernels() {
    static constexpr VectorKernels kKernels = kernelsFor<Avx512Lanes>();
    return kKernels;
}

}  // namespace qrx::sim::simd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
