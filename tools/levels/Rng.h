#pragma once
// A small seeded random generator (xoshiro256**, seeded through splitmix64) whose sequence is the same on
// every platform and standard library, so a generate command reproduces its files byte for byte.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace levels {

class Rng {
  public:
    explicit Rng(uint64_t seed) {
        for (auto& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    uint64_t next() {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    /// Uniform in [0, n); 0 when n <= 0.
    int below(int n) {
        if (n <= 0) return 0;
        const uint64_t bound = static_cast<uint64_t>(n);
        const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;  // reject the biased tail
        uint64_t v = next();
        while (v >= limit) v = next();
        return static_cast<int>(v % bound);
    }

    /// Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }

    /// Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    bool chance(double p) { return unit() < p; }

    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<size_t>(below(static_cast<int>(i)))]);
    }

    /// Index drawn with probability proportional to its weight; -1 when every weight is 0.
    int weighted(const std::vector<double>& weights) { return weighted(weights.data(), weights.size()); }

    /// The same over `count` weights.
    int weighted(const double* weights, size_t count) {
        double total = 0;
        for (size_t i = 0; i < count; ++i) total += weights[i];
        if (total <= 0) return -1;
        double pick = unit() * total;
        for (size_t i = 0; i < count; ++i) {
            pick -= weights[i];
            if (pick < 0 && weights[i] > 0) return static_cast<int>(i);
        }
        for (size_t i = count; i > 0; --i) {
            if (weights[i - 1] > 0) return static_cast<int>(i - 1);
        }
        return -1;
    }

  private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t state_[4];
};

}  // namespace levels
