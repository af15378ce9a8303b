// CIC decimator: N integrators and N combs on 68-bit registers (modular
// arithmetic carried in 128 bits), output sat_24(rnd_40(.)).
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrx::sim {

class Cic {
  public:
    void clear() {
        integrators_ = {};
        combs_ = {};
        count_ = 0;
    }

    // One front-end step with input a = u_mix (before the shift). Returns
    // true and sets y when an output is formed.
    bool step(std::int64_t u, unsigned order, std::uint32_t decimation, unsigned shift,
              std::int32_t& y) {
        using u128 = unsigned __int128;
        u128 a = static_cast<u128>(static_cast<__int128>(u) << shift);
        if (order == 0) {
            y = output(static_cast<__int128>(u) << shift);
            return true;
        }
        integrators_[0] += a;
        for (unsigned j = 1; j < order; ++j) integrators_[j] += integrators_[j - 1];
        if (++count_ < decimation) return false;
        count_ = 0;
        u128 v = integrators_[order - 1];
        for (unsigned j = 0; j < order; ++j) {
            u128 next = v - combs_[j];
            combs_[j] = v;
            v = next;
        }
        y = output(static_cast<__int128>(v << 60) >> 60);  // sext_68
        return true;
    }

    // step() with the order fixed at compile time, for the hot loops.
    template <unsigned Order>
    bool stepOrder(std::int64_t u, std::uint32_t decimation, unsigned shift, std::int32_t& y) {
        using u128 = unsigned __int128;
        if constexpr (Order == 0) {
            y = output(static_cast<__int128>(u) << shift);
            return true;
        } else {
            u128 a = static_cast<u128>(static_cast<__int128>(u) << shift);
            integrators_[0] += a;
            for (unsigned j = 1; j < Order; ++j) integrators_[j] += integrators_[j - 1];
            if (++count_ < decimation) return false;
            count_ = 0;
            u128 v = integrators_[Order - 1];
            for (unsigned j = 0; j < Order; ++j) {
                u128 next = v - combs_[j];
                combs_[j] = v;
                v = next;
            }
            y = output(static_cast<__int128>(v << 60) >> 60);  // sext_68
            return true;
        }
    }

    static std::int32_t output(__int128 s) {
        s = (s + (static_cast<__int128>(1) << 39)) >> 40;
        if (s > 0x7FFFFF) return 0x7FFFFF;
        if (s < -0x800000) return -0x800000;
        return static_cast<std::int32_t>(s);
    }

  private:
    template <unsigned Order>
    friend class NarrowCic;
    std::array<unsigned __int128, 5> integrators_{};
    std::array<unsigned __int128, 5> combs_{};
    std::uint32_t count_ = 0;
};

// A Cic for the hot loop with every register kept as register / 2^shift in
// 64-bit modular arithmetic. Exact while all registers are multiples of
// 2^shift (they are, unless the shift changed without a CIC reset) and the
// 68 - shift significant bits fit in 64: load() says whether they do.
template <unsigned Order>
class NarrowCic {
  public:
    bool load(const Cic& c, unsigned shift) {
        if (shift < 4 || shift > 64) return false;
        using u128 = unsigned __int128;
        const u128 low = (static_cast<u128>(1) << shift) - 1;
        for (unsigned j = 0; j < 5; ++j) {
            if ((c.integrators_[j] & low) != 0 || (c.combs_[j] & low) != 0) return false;
            integrators_[j] = static_cast<std::uint64_t>(c.integrators_[j] >> shift);
            combs_[j] = static_cast<std::uint64_t>(c.combs_[j] >> shift);
        }
        count_ = c.count_;
        shift_ = shift;
        signShift_ = 64 - (68 - shift);
        return true;
    }
    void store(Cic& c) const {
        using u128 = unsigned __int128;
        for (unsigned j = 0; j < 5; ++j) {
            c.integrators_[j] = static_cast<u128>(integrators_[j]) << shift_;
            c.combs_[j] = static_cast<u128>(combs_[j]) << shift_;
        }
        c.count_ = count_;
    }
    // Cic::stepOrder<Order> with the same shift as load().
    bool step(std::int64_t u, std::uint32_t decimation, std::int32_t& y) {
        static_assert(Order >= 1 && Order <= 5);
        integrators_[0] += static_cast<std::uint64_t>(u);
        for (unsigned j = 1; j < Order; ++j) integrators_[j] += integrators_[j - 1];
        if (++count_ < decimation) return false;
        count_ = 0;
        y = comb(integrators_[Order - 1]);
        return true;
    }

    // step() over m inputs of this CIC (I) and `q` (Q), which run the same
    // schedule; inIQ holds the pairs I, Q. The position of each input that
    // forms an output goes to formedAt, the outputs to yi and yq. Returns the
    // number of outputs. Both integrator chains advance side by side in one
    // vector register, in runs up to the next output.
    unsigned runPair(NarrowCic& q, const std::int64_t* inIQ, unsigned m, std::uint32_t decimation,
                     unsigned* formedAt, std::int32_t* yi, std::int32_t* yq) {
        __m128i acc[Order], combs[Order];
        for (unsigned o = 0; o < Order; ++o) {
            acc[o] = pair(integrators_[o], q.integrators_[o]);
            combs[o] = pair(combs_[o], q.combs_[o]);
        }
        std::uint32_t count = count_;
        unsigned outputs = 0;
        unsigned j = 0;
        if (atRest() && q.atRest() && allZero(inIQ, 2 * std::size_t{m}))
            return restingPair(q, m, decimation, formedAt, yi, yq);
        while (j < m) {
            // A count past the decimation (it was lowered) forms an output at once.
            std::uint32_t need = count < decimation ? decimation - count : 1;
            unsigned run = m - j < need ? m - j : need;
            // Unrolled: the loop's own count and branch were a third of its
            // instructions.
#pragma GCC unroll 4
            for (unsigned end = j + run; j < end; ++j) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inIQ + 2 * j));
                acc[0] = _mm_add_epi64(acc[0], x);
                for (unsigned o = 1; o < Order; ++o) acc[o] = _mm_add_epi64(acc[o], acc[o - 1]);
            }
            count += run;
            if (count < decimation) continue;
            count = 0;
            // Both combs side by side as well.
            __m128i v = acc[Order - 1];
            for (unsigned o = 0; o < Order; ++o) {
                __m128i next = _mm_sub_epi64(v, combs[o]);
                combs[o] = v;
                v = next;
            }
            formedAt[outputs] = j - 1;
            yi[outputs] = output(low(v));
            yq[outputs++] = output(high(v));
        }
        for (unsigned o = 0; o < Order; ++o) {
            integrators_[o] = low(acc[o]);
            q.integrators_[o] = high(acc[o]);
            combs_[o] = low(combs[o]);
            q.combs_[o] = high(combs[o]);
        }
        count_ = q.count_ = count;
        return outputs;
    }

    // Every register zero, as after a reset.
    bool atRest() const {
        std::uint64_t any = 0;
        for (unsigned j = 0; j < 5; ++j) any |= integrators_[j] | combs_[j];
        return any == 0;
    }

    // runPair over m zeros while this CIC and `q` are at rest: zeros leave
    // every register zero and form zeros (a silent port, a channel's state
    // since reset), so only the decimation count moves.
    unsigned restingPair(NarrowCic& q, unsigned m, std::uint32_t decimation, unsigned* formedAt,
                         std::int32_t* yi, std::int32_t* yq) {
        std::uint32_t count = count_;
        unsigned outputs = 0;
        unsigned j = 0;
        while (j < m) {
            std::uint32_t need = count < decimation ? decimation - count : 1;
            if (m - j < need) {
                count += m - j;
                break;
            }
            j += need;
            count = 0;
            formedAt[outputs] = j - 1;
            yi[outputs] = output(0);
            yq[outputs++] = output(0);
        }
        count_ = q.count_ = count;
        return outputs;
    }

  private:
    static bool allZero(const std::int64_t* v, std::size_t n) {
        std::int64_t any = 0;
        for (std::size_t k = 0; k < n; ++k) any |= v[k];
        return any == 0;
    }
    static __m128i pair(std::uint64_t low, std::uint64_t high) {
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }
    static std::uint64_t low(__m128i v) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)); }
    static std::uint64_t high(__m128i v) { return low(_mm_unpackhi_epi64(v, v)); }

    std::int32_t comb(std::uint64_t v) {
        for (unsigned j = 0; j < Order; ++j) {
            std::uint64_t next = v - combs_[j];
            combs_[j] = v;
            v = next;
        }
        return output(v);
    }

    // sext_68 of the comb's register / 2^shift, then the common output
    // rounding. Below a shift of 40 the rounding is done in 64 bits: the
    // half is added as the bit below the cut, which cannot overflow.
    std::int32_t output(std::uint64_t v) const {
        std::int64_t s = static_cast<std::int64_t>(v << signShift_) >> signShift_;
        if (shift_ >= 40)
            return Cic::output(static_cast<__int128>(s) * (static_cast<__int128>(1) << shift_));
        const unsigned cut = 40 - shift_;
        std::int64_t r = (s >> cut) + ((s >> (cut - 1)) & 1);
        return r > 0x7FFFFF ? 0x7FFFFF : r < -0x800000 ? -0x800000 : static_cast<std::int32_t>(r);
    }

    std::array<std::uint64_t, 5> integrators_{};
    std::array<std::uint64_t, 5> combs_{};
    std::uint32_t count_ = 0;
    unsigned shift_ = 0;
    unsigned signShift_ = 0;
};

}  // namespace qrx::sim
