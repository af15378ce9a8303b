// CIC decimator: N integrators and N combs on 68-bit registers (modular
// arithmetic carried in 128 bits), output sat_24(rnd_40(.)).
#pragma once

#include <array>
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

  private:
    static std::int32_t output(__int128 s) {
        s = (s + (static_cast<__int128>(1) << 39)) >> 40;
        if (s > 0x7FFFFF) return 0x7FFFFF;
        if (s < -0x800000) return -0x800000;
        return static_cast<std::int32_t>(s);
    }

    std::array<unsigned __int128, 5> integrators_{};
    std::array<unsigned __int128, 5> combs_{};
    std::uint32_t count_ = 0;
};

}  // namespace qrx::sim
