/*
 * Each draw advances one 48-bit state by a single step, so the number and order of draws decide
 * every later value.
 */
#include "game/core/Random.h"

#include <ctime>

namespace {

constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kIncrement = 0xBULL;
constexpr uint64_t kMask = (1ULL << 48) - 1;

}  // namespace

Random::Random() {
    seed(static_cast<uint64_t>(std::time(nullptr)));
}

void Random::seed(uint64_t seedValue) {
    state_ = ((seedValue & 0xFFFFFFFFULL) << 16) | 0x330EULL;
}

long Random::nextInt() {
    // The product may wrap at 2^64; the low 48 bits stay right, since 2^48 divides 2^64.
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
    return static_cast<long>(state_ >> 17);
}

double Random::nextDouble() {
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
    return static_cast<double>(state_) / static_cast<double>(1ULL << 48);
}

int Random::nextBelow(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(nextInt() % n);
}
