/*
 * Checks the game's random generator against the C library's srand48, lrand48 and drand48, and
 * pins down how it treats wide seeds and bounds of zero or less.
 */
#include "game/core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/game/GameTestEnv.h"

namespace {

class RandomTest : public ::testing::Test {
  protected:
    // Declared before the generator pointer, so the environment exists when getInstance() is first
    // called here.
    GameTestEnv env;
    Random* random = Random::getInstance();
};

TEST_F(RandomTest, MatchesTheClassicFortyEightBitSequence) {
    for (long seed : {0L, 1L, 42L, 1700000000L, 0x7fffffffL}) {
        srand48(seed);
        random->seed(static_cast<uint64_t>(seed));
        for (int i = 0; i < 200; ++i) ASSERT_EQ(random->nextInt(), lrand48()) << seed << " draw " << i;
        // Both are seeded again, because the integer draws have moved them on.
        srand48(seed);
        random->seed(static_cast<uint64_t>(seed));
        for (int i = 0; i < 50; ++i)
            ASSERT_DOUBLE_EQ(random->nextDouble(), drand48()) << seed << " draw " << i;
    }
}

TEST_F(RandomTest, OnlyTheLowThirtyTwoBitsOfTheSeedCount) {
    // This is 2^32 + 5, whose low 32 bits equal 5.
    random->seed(0x100000005ULL);
    long a = random->nextInt();
    random->seed(5);
    EXPECT_EQ(random->nextInt(), a);
}

TEST_F(RandomTest, NextBelowStaysInRangeAndNeverDividesByZero) {
    random->seed(7);
    for (int n : {1, 2, 3, 10, 1000}) {
        for (int i = 0; i < 100; ++i) {
            int v = random->nextBelow(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
        }
    }
    // A bound of zero or less returns 0 without using up a draw, so the sequence is undisturbed.
    uint64_t before = random->state();
    EXPECT_EQ(random->nextBelow(0), 0);
    EXPECT_EQ(random->nextBelow(-3), 0);
    EXPECT_EQ(random->state(), before);
}

TEST_F(RandomTest, ASeedRepeatsItsSequence) {
    random->seed(2024);
    long first[5];
    for (long& v : first) v = random->nextInt();
    random->seed(2024);
    for (long v : first) EXPECT_EQ(random->nextInt(), v);
}

}  // namespace
