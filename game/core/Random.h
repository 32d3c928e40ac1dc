#pragma once
// Random: the process's 48-bit random generator. Every random choice of the game draws from it.
//
// It is the classic 48-bit linear congruential generator: state' = (0x5DEECE66D · state + 0xB) mod 2^48,
// seeded like srand48 (the low 32 bits of the seed become the high 32 bits of the state, the low 16
// bits are 0x330E). nextInt() returns what lrand48 would, nextDouble() what drand48 would, so a seed
// reproduces the same sequence everywhere. The state is our own: libc's generator is never touched.
//
// By default the generator is seeded from the clock (seconds) when first used; the launch sequence
// reseeds it, with the host's --seed value when one was given (GameApplication::setRandomSeed).

#include <cstdint>

#include "game/core/Singleton.h"

class Random : public Singleton<Random> {
  public:
    /// Restarts the sequence. Only the low 32 bits of `seedValue` matter (as with srand48).
    void seed(uint64_t seedValue);

    /// The next value in [0, 2^31): the top 31 bits of the new state (lrand48).
    long nextInt();

    /// The next value in [0, 1): the new state divided by 2^48 (drand48).
    double nextDouble();

    /// nextInt() modulo `n`, in [0, n); 0 without drawing when n <= 0 (no modulo by zero).
    int nextBelow(int n);

    /// The raw 48-bit state, for tests.
    uint64_t state() const { return state_; }

  private:
    friend class Singleton<Random>;
    Random();

    uint64_t state_ = 0;
};
