// The 32-bit Mersenne Twister (MT19937) with the reference initialisation
// by array, so the noise of a seed is the same in any implementation
// (std::seed_seq scrambles keys differently).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/signal/vector_math.h"

namespace qrx::sim {

class MersenneTwister {
  public:
    MersenneTwister() { initByArray({0}); }

    void initByArray(const std::vector<std::uint32_t>& key) {
        initGenrand(19650218u);
        std::size_t i = 1, j = 0;
        std::size_t k = kN > key.size() ? kN : key.size();
        for (; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + key[j] +
                     static_cast<std::uint32_t>(j);
            ++i;
            ++j;
            if (i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
            if (j >= key.size()) j = 0;
        }
        for (k = kN - 1; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) -
                     static_cast<std::uint32_t>(i);
            ++i;
            if (i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
        }
        mt_[0] = 0x80000000u;
    }

    std::uint32_t next() {
        if (index_ >= kN) twist();
        return temper(mt_[index_++]);
    }

    // The next n outputs, as n calls of next() would give them.
    void fill(std::uint32_t* out, std::size_t n) {
        while (n > 0) {
            if (index_ >= kN) twist();
            std::size_t take = kN - index_ < n ? kN - index_ : n;
            mersenneTemper(mt_.data() + index_, out, take);
            index_ += take;
            out += take;
            n -= take;
        }
    }

    // Uniform in [0, 1) with 53-bit resolution.
    double uniform53() {
        std::uint32_t a = next(), b = next();
        return uniform53(a, b);
    }
    // The same from two successive outputs w1, w2.
    static double uniform53(std::uint32_t w1, std::uint32_t w2) {
        return ((w1 >> 5) * 67108864.0 + (w2 >> 6)) * (1.0 / 9007199254740992.0);
    }

    static constexpr std::size_t kN = 624;
    static constexpr std::size_t kM = 397;
    static constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
    static constexpr std::uint32_t kUpperMask = 0x80000000u, kLowerMask = 0x7FFFFFFFu;
    static constexpr std::uint32_t kTemperB = 0x9D2C5680u, kTemperC = 0xEFC60000u;

    static std::uint32_t temper(std::uint32_t y) {
        y ^= y >> 11;
        y ^= (y << 7) & kTemperB;
        y ^= (y << 15) & kTemperC;
        y ^= y >> 18;
        return y;
    }
    // The new value of a state word from its old value and the words after
    // it and kM on (kM - kN on, already new, at the end of the state).
    static std::uint32_t twisted(std::uint32_t word, std::uint32_t next, std::uint32_t far) {
        std::uint32_t y = (word & kUpperMask) | (next & kLowerMask);
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
    }
    // One twist of a whole state, word by word (mersenneTwist does the same
    // by vectors).
    static void twistState(std::uint32_t* mt) {
        std::size_t i = 0;
        for (; i < kN - kM; ++i) mt[i] = twisted(mt[i], mt[i + 1], mt[i + kM]);
        for (; i < kN - 1; ++i) mt[i] = twisted(mt[i], mt[i + 1], mt[i + kM - kN]);
        mt[kN - 1] = twisted(mt[kN - 1], mt[0], mt[kM - 1]);
    }

  private:
    void initGenrand(std::uint32_t s) {
        mt_[0] = s;
        for (std::size_t i = 1; i < kN; ++i)
            mt_[i] =
                1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
        index_ = kN;
    }

    void twist() {
        mersenneTwist(mt_.data());
        index_ = 0;
    }

    std::array<std::uint32_t, kN> mt_{};
    std::size_t index_ = kN;
};

// A noise pair's angle u1 2 pi and its second uniform u2 from the pair's four
// words, as the scalar code rounds them.
inline double pairAngle(const std::uint32_t* w) {
    return MersenneTwister::uniform53(w[0], w[1]) * 2.0 * 3.14159265358979323846;
}
inline double pairUniform(const std::uint32_t* w) {
    return MersenneTwister::uniform53(w[2], w[3]);
}

}  // namespace qrx::sim
