// Eight doubles a vector: the operations vector_kernels.h is written in, for
// AVX-512 (F, DQ, BW, VL). Included only inside a region compiled for those
// (see vector_math_avx512.cpp), after every standard header.
#pragma once

namespace qrx::sim::simd {

struct Avx512Lanes {
    static constexpr unsigned kLanes = 8;
    using D = __m512d;   // a double a lane
    using I = __m512i;   // a 64-bit integer a lane
    using H = __m256i;   // a 32-bit integer a lane
    using M = __mmask8;  // a bit a lane

    static D splat(double v) { return _mm512_set1_pd(v); }
    static D zero() { return _mm512_setzero_pd(); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    static D fmadd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }    // a b + c
    static D fnmadd(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }  // c - a b
    static D fmsub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }    // a b - c
    static D sqrt(D a) { return _mm512_sqrt_pd(a); }
    static D floor(D a) {
        return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    static D nearest(D a) {
        return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static D min(D a, D b) { return _mm512_min_pd(a, b); }
    static D max(D a, D b) { return _mm512_max_pd(a, b); }
    static D abs(D a) {
        return _mm512_castsi512_pd(
            _mm512_and_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFFLL)));
    }
    static double first(D a) { return _mm512_cvtsd_f64(a); }

    // Comparisons: "above" is true for NaN as well, the others false.
    static M aboveOrNaN(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLE_UQ); }
    static M greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M greaterEqual(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    static M less(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static M equal(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static M both(M a, M b) { return static_cast<M>(a & b); }
    static M either(M a, M b) { return static_cast<M>(a | b); }
    static M differ(M a, M b) { return static_cast<M>(a ^ b); }
    static M none() { return 0; }
    static unsigned bits(M m) { return m; }
    static D select(M m, D ifClear, D ifSet) { return _mm512_mask_blend_pd(m, ifClear, ifSet); }
    static D negateWhere(D v, M m) { return _mm512_mask_xor_pd(v, m, v, splat(-0.0)); }

    static I asInt(D a) { return _mm512_castpd_si512(a); }
    static D asDouble(I a) { return _mm512_castsi512_pd(a); }
    static I splat64(long long v) { return _mm512_set1_epi64(v); }
    static I add64(I a, I b) { return _mm512_add_epi64(a, b); }
    static I sub64(I a, I b) { return _mm512_sub_epi64(a, b); }
    static I and64(I a, I b) { return _mm512_and_si512(a, b); }
    static I or64(I a, I b) { return _mm512_or_si512(a, b); }
    static I shiftRight64(I a, int n) { return _mm512_srli_epi64(a, static_cast<unsigned>(n)); }
    static M equal64(I a, I b) { return _mm512_cmpeq_epi64_mask(a, b); }
    // Lanes of q that have `bit` set.
    static M hasBit(I q, long long bit) { return _mm512_test_epi64_mask(q, splat64(bit)); }

    static H splat32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static H laneNumbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static H add32(H a, H b) { return _mm256_add_epi32(a, b); }
    static H sub32(H a, H b) { return _mm256_sub_epi32(a, b); }
    static H mul32(H a, H b) { return _mm256_mullo_epi32(a, b); }
    static H shiftRight32(H a, int n) { return _mm256_srli_epi32(a, n); }
    static H shiftLeft32(H a, int n) { return _mm256_slli_epi32(a, n); }
    static D toDouble(H a) { return _mm512_cvtepi32_pd(a); }  // signed
    static I widenUnsigned(H a) { return _mm512_cvtepu32_epi64(a); }

    // Loads and stores of the first `lanes` lanes (the others load as 0).
    static M leading(unsigned lanes) { return static_cast<M>((1u << lanes) - 1); }
    static D load(const double* p, unsigned lanes) {
        if (lanes == kLanes) return _mm512_loadu_pd(p);
        return _mm512_maskz_loadu_pd(leading(lanes), p);
    }
    static void store(double* p, D v, unsigned lanes) {
        if (lanes == kLanes) return _mm512_storeu_pd(p, v);
        _mm512_mask_storeu_pd(p, leading(lanes), v);
    }
    static H load32(const std::uint32_t* p, unsigned lanes) {
        if (lanes == kLanes) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return _mm256_maskz_loadu_epi32(leading(lanes), p);
    }
    static I load64(const std::int64_t* p, unsigned lanes) {
        if (lanes == kLanes) return _mm512_loadu_si512(p);
        return _mm512_maskz_loadu_epi64(leading(lanes), p);
    }
    // (int16)(p[k] ^ flip), widened to 32 bits.
    static H loadWords(const std::uint16_t* p, std::uint16_t flip, unsigned lanes) {
        __m128i w = lanes == kLanes ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                                    : _mm_maskz_loadu_epi16(leading(lanes), p);
        return _mm256_cvtepi16_epi32(_mm_xor_si128(w, _mm_set1_epi16(static_cast<short>(flip))));
    }
    // Lane values (integers within 16 bits) as 16-bit words.
    static void storeWords(std::uint16_t* p, D v, unsigned lanes) {
        __m128i w = _mm256_cvtepi32_epi16(_mm512_cvttpd_epi32(v));
        if (lanes == kLanes) return _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
        _mm_mask_storeu_epi16(p, leading(lanes), w);
    }
    // a[0] b[0] a[1] b[1] ... to p.
    static void storePairs(std::int64_t* p, I a, I b, unsigned lanes) {
        const __m512i low = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
        const __m512i high = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
        __m512i x = _mm512_permutex2var_epi64(a, low, b);
        __m512i y = _mm512_permutex2var_epi64(a, high, b);
        if (lanes == kLanes) {
            _mm512_storeu_si512(p, x);
            _mm512_storeu_si512(p + 8, y);
            return;
        }
        unsigned n = 2 * lanes;
        _mm512_mask_storeu_epi64(p, leading(n < 8 ? n : 8), x);
        if (n > 8) _mm512_mask_storeu_epi64(p + 8, leading(n - 8), y);
    }
    // The same for doubles, moved as their bits.
    static void storePairs(double* p, D a, D b, unsigned lanes) {
        storePairs(reinterpret_cast<std::int64_t*>(p), asInt(a), asInt(b), lanes);
    }
    // Groups of four words (w0 w1 w2 w3) a lane, as the four words apart.
    static void loadQuads(const std::uint32_t* p, unsigned lanes, H& w0, H& w1, H& w2, H& w3) {
        __m512i a, b;
        if (lanes == kLanes) {
            a = _mm512_loadu_si512(p);
            b = _mm512_loadu_si512(p + 16);
        } else {
            unsigned n = 4 * lanes;
            a = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(n >= 16 ? 0xFFFFu : (1u << n) - 1),
                                         p);
            b = n > 16
                    ? _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << (n - 16)) - 1), p + 16)
                    : _mm512_setzero_si512();
        }
        // Word j of every group: positions j, j + 4, ... of a, then of b.
        const __m512i w02 =
            _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 2, 6, 10, 14, 18, 22, 26, 30);
        const __m512i w13 =
            _mm512_setr_epi32(1, 5, 9, 13, 17, 21, 25, 29, 3, 7, 11, 15, 19, 23, 27, 31);
        __m512i x = _mm512_permutex2var_epi32(a, w02, b);
        __m512i y = _mm512_permutex2var_epi32(a, w13, b);
        w0 = _mm512_castsi512_si256(x);
        w2 = _mm512_extracti64x4_epi64(x, 1);
        w1 = _mm512_castsi512_si256(y);
        w3 = _mm512_extracti64x4_epi64(y, 1);
    }
    // Whole vectors of 32-bit words.
    using W = __m512i;
    static constexpr unsigned kWords = 16;
    static W loadW(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static void storeW(std::uint32_t* p, W v) { _mm512_storeu_si512(p, v); }
    static W splatW(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static W andW(W a, W b) { return _mm512_and_si512(a, b); }
    static W orW(W a, W b) { return _mm512_or_si512(a, b); }
    static W xorW(W a, W b) { return _mm512_xor_si512(a, b); }
    static W subW(W a, W b) { return _mm512_sub_epi32(a, b); }
    // The masked form: GCC 12's plain one warns of its own undefined operand.
    static W shiftRightW(W a, int n) {
        return _mm512_maskz_srli_epi32(static_cast<__mmask16>(0xFFFF), a, static_cast<unsigned>(n));
    }
    static W shiftLeftW(W a, int n) { return _mm512_slli_epi32(a, static_cast<unsigned>(n)); }

    // n, n + 1, ... as doubles.
    static D counts(std::int64_t n) {
        auto d = [n](int k) { return static_cast<double>(n + k); };
        return _mm512_setr_pd(d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7));
    }
};

}  // namespace qrx::sim::simd
