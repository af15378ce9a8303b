// Four doubles a vector: the operations vector_kernels.h is written in, for
// AVX2 and FMA. Included only inside a region compiled for those (see
// vector_math_avx2.cpp), after every standard header.
#pragma once

namespace qrx::sim::simd {

// Only static functions over AVX2 intrinsics, with the same names and roles as Avx512Lanes, so
// code written against these names can run with either width.
struct Avx2Lanes {
    static constexpr unsigned kLanes = 4;
    using D = __m256d;  // a double a lane
    using I = __m256i;  // a 64-bit integer a lane
    using H = __m128i;  // a 32-bit integer a lane
    using M = __m256d;  // a lane mask (all ones or all zeros a lane)

    static D splat(double v) { return _mm256_set1_pd(v); }
    static D zero() { return _mm256_setzero_pd(); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    // Fused: the product is not rounded before the addition, so a result can differ in the last
    // bit from mul followed by add.
    static D fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }    // a b + c
    static D fnmadd(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }  // c - a b
    static D fmsub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }    // a b - c
    static D sqrt(D a) { return _mm256_sqrt_pd(a); }
    static D floor(D a) { return _mm256_floor_pd(a); }
    // Ties go to even, e.g. 2.5 gives 2 and 3.5 gives 4; NO_EXC suppresses the inexact exception.
    static D nearest(D a) {
        return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    // When either operand is NaN, min and max return the second operand b, so min(NaN, b) is b but
    // min(a, NaN) is NaN.
    static D min(D a, D b) { return _mm256_min_pd(a, b); }
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    // Clears only the sign bit, so -0.0 becomes 0.0 and a NaN stays a NaN.
    static D abs(D a) {
        return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL)));
    }
    static double first(D a) { return _mm256_cvtsd_f64(a); }

    // Comparisons: "above" is true for NaN as well, the others false.
    static M aboveOrNaN(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NLE_UQ); }
    // Ordered and quiet: false when either side is NaN, and a quiet NaN raises no exception.
    static M greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static M greaterEqual(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static M less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static M equal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static M both(M a, M b) { return _mm256_and_pd(a, b); }
    static M either(M a, M b) { return _mm256_or_pd(a, b); }
    static M differ(M a, M b) { return _mm256_xor_pd(a, b); }
    static M none() { return _mm256_setzero_pd(); }
    // Takes the sign bit of each lane, with lane j as bit j; with lanes 0 and 2 set the result is
    // 5.
    static unsigned bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
    // blendv looks only at each mask lane's sign bit, so masks must be all ones or all zeros, as
    // the comparisons give.
    static D select(M m, D ifClear, D ifSet) { return _mm256_blendv_pd(ifClear, ifSet, m); }
    // ANDing the mask with -0.0 keeps just the sign bit in set lanes, and XOR flips only that bit
    // there; clear lanes are XORed with 0 and pass unchanged.
    static D negateWhere(D v, M m) { return _mm256_xor_pd(v, _mm256_and_pd(m, splat(-0.0))); }

    // Reinterprets the bits and converts nothing.
    static I asInt(D a) { return _mm256_castpd_si256(a); }
    static D asDouble(I a) { return _mm256_castsi256_pd(a); }
    static I splat64(long long v) { return _mm256_set1_epi64x(v); }
    static I add64(I a, I b) { return _mm256_add_epi64(a, b); }
    static I sub64(I a, I b) { return _mm256_sub_epi64(a, b); }
    static I and64(I a, I b) { return _mm256_and_si256(a, b); }
    static I or64(I a, I b) { return _mm256_or_si256(a, b); }
    static I shiftRight64(I a, int n) { return _mm256_srli_epi64(a, n); }
    // The all-ones integer result is cast so that it can feed both, either and select like a
    // double comparison.
    static M equal64(I a, I b) { return _mm256_castsi256_pd(_mm256_cmpeq_epi64(a, b)); }
    // Lanes of q that have `bit` set.
    static M hasBit(I q, long long bit) { return equal64(and64(q, splat64(bit)), splat64(bit)); }

    static H splat32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static H laneNumbers() { return _mm_setr_epi32(0, 1, 2, 3); }
    static H add32(H a, H b) { return _mm_add_epi32(a, b); }
    static H sub32(H a, H b) { return _mm_sub_epi32(a, b); }
    // Keeps the low 32 bits of each product, so overflow wraps.
    static H mul32(H a, H b) { return _mm_mullo_epi32(a, b); }
    static H shiftRight32(H a, int n) { return _mm_srli_epi32(a, n); }
    static H shiftLeft32(H a, int n) { return _mm_slli_epi32(a, n); }
    // A word at or above 2^31 comes out negative; every 32-bit value is exact as a double.
    static D toDouble(H a) { return _mm256_cvtepi32_pd(a); }  // signed
    static I widenUnsigned(H a) { return _mm256_cvtepu32_epi64(a); }

    // Loads and stores of the first `lanes` lanes (the others load as 0).
    static D load(const double* p, unsigned lanes) {
        if (lanes == kLanes) return _mm256_loadu_pd(p);
        alignas(32) double b[kLanes] = {};
        for (unsigned j = 0; j < lanes; ++j) b[j] = p[j];
        return _mm256_load_pd(b);
    }
    // A partial store writes only p[0 .. lanes), leaving later elements untouched; lanes 0 writes
    // nothing.
    static void store(double* p, D v, unsigned lanes) {
        if (lanes == kLanes) return _mm256_storeu_pd(p, v);
        alignas(32) double b[kLanes];
        _mm256_store_pd(b, v);
        for (unsigned j = 0; j < lanes; ++j) p[j] = b[j];
    }
    static H load32(const std::uint32_t* p, unsigned lanes) {
        if (lanes == kLanes) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        alignas(16) std::uint32_t b[kLanes] = {};
        for (unsigned j = 0; j < lanes; ++j) b[j] = p[j];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(b));
    }
    static I load64(const std::int64_t* p, unsigned lanes) {
        if (lanes == kLanes) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        alignas(32) std::int64_t b[kLanes] = {};
        for (unsigned j = 0; j < lanes; ++j) b[j] = p[j];
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
    }
    // (int16)(p[k] ^ flip), widened to 32 bits.
    static H loadWords(const std::uint16_t* p, std::uint16_t flip, unsigned lanes) {
        __m128i w;
        if (lanes == kLanes) {
            w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        } else {
            alignas(16) std::uint16_t b[8] = {};
            for (unsigned j = 0; j < lanes; ++j) b[j] = p[j];
            w = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        }
        return _mm_cvtepi16_epi32(_mm_xor_si128(w, _mm_set1_epi16(static_cast<short>(flip))));
    }
    // Lane values (integers within 16 bits) as 16-bit words.
    static void storeWords(std::uint16_t* p, D v, unsigned lanes) {
        __m128i w = _mm_packs_epi32(_mm256_cvttpd_epi32(v), _mm_setzero_si128());
        if (lanes == kLanes) return _mm_storel_epi64(reinterpret_cast<__m128i*>(p), w);
        alignas(16) std::uint16_t b[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(b), w);
        for (unsigned j = 0; j < lanes; ++j) p[j] = b[j];
    }
    // a[0] b[0] a[1] b[1] ... to p.
    static void storePairs(std::int64_t* p, I a, I b, unsigned lanes) {
        __m256i lo = _mm256_unpacklo_epi64(a, b), hi = _mm256_unpackhi_epi64(a, b);
        __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
        if (lanes == kLanes) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4), second);
            return;
        }
        alignas(32) std::int64_t t[2 * kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(t + 4), second);
        std::memcpy(p, t, 2 * lanes * sizeof t[0]);  // bits: p may hold doubles
    }
    // The same for doubles, moved as their bits.
    static void storePairs(double* p, D a, D b, unsigned lanes) {
        storePairs(reinterpret_cast<std::int64_t*>(p), asInt(a), asInt(b), lanes);
    }
    // Groups of four words (w0 w1 w2 w3) a lane, as the four words apart.
    static void loadQuads(const std::uint32_t* p, unsigned lanes, H& w0, H& w1, H& w2, H& w3) {
        __m256i a, b;
        if (lanes == kLanes) {
            a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
        } else {
            alignas(32) std::uint32_t t[4 * kLanes] = {};
            for (unsigned k = 0; k < 4 * lanes; ++k) t[k] = p[k];
            a = _mm256_load_si256(reinterpret_cast<const __m256i*>(t));
            b = _mm256_load_si256(reinterpret_cast<const __m256i*>(t + 8));
        }
        // Groups 0, 1 and 2, 3 into w0 | w2 and w1 | w3 of all four.
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        a = _mm256_permutevar8x32_epi32(a, order);
        b = _mm256_permutevar8x32_epi32(b, order);
        __m256i w02 = _mm256_unpacklo_epi64(a, b), w13 = _mm256_unpackhi_epi64(a, b);
        w0 = _mm256_castsi256_si128(w02);
        w2 = _mm256_extracti128_si256(w02, 1);
        w1 = _mm256_castsi256_si128(w13);
        w3 = _mm256_extracti128_si256(w13, 1);
    }
    // Whole vectors of 32-bit words.
    using W = __m256i;
    static constexpr unsigned kWords = 8;
    static W loadW(const std::uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void storeW(std::uint32_t* p, W v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static W splatW(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static W andW(W a, W b) { return _mm256_and_si256(a, b); }
    static W orW(W a, W b) { return _mm256_or_si256(a, b); }
    static W xorW(W a, W b) { return _mm256_xor_si256(a, b); }
    static W subW(W a, W b) { return _mm256_sub_epi32(a, b); }
    static W shiftRightW(W a, int n) { return _mm256_srli_epi32(a, n); }
    static W shiftLeftW(W a, int n) { return _mm256_slli_epi32(a, n); }

    // n, n + 1, ... as doubles.
    static D counts(std::int64_t n) {
        return _mm256_set_pd(static_cast<double>(n + 3), static_cast<double>(n + 2),
                             static_cast<double>(n + 1), static_cast<double>(n));
    }
};

}  // namespace qrx::sim::simd
