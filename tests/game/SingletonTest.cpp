/*
 * Checks how a lazily built singleton is constructed, initialised and destroyed. A small subclass
 * tallies constructor, onCreate and destructor runs in static counters that outlive the instance,
 * so both tests set them to zero at a chosen moment and read off what the following calls added.
 */
#include "game/core/Singleton.h"

#include <gtest/gtest.h>

namespace {

class Counted : public Singleton<Counted> {
  public:
    static inline int constructed = 0;
    static inline int created = 0;
    static inline int destroyed = 0;
    Counted* seenInOnCreate = nullptr;

    void onCreate() override {
        ++created;
        seenInOnCreate = getInstance();  // re-entrant: same instance, no second onCreate
    }
    ~Counted() override { ++destroyed; }

  private:
    // The base class builds the object through the private constructor, so it has to be a friend.
    friend class Singleton<Counted>;
    Counted() { ++constructed; }
};

TEST(SingletonTest, FirstUseConstructsAndRunsOnCreateOnce) {
    resetAllSingletonsForTesting();
    Counted::constructed = Counted::created = Counted::destroyed = 0;
    Counted* a = Counted::getInstance();
    Counted* b = Counted::getInstance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->seenInOnCreate, a);
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_EQ(Counted::created, 1);
}

TEST(SingletonTest, TestResetGivesAFreshInstance) {
    Counted::getInstance();
    // Zeroed with an instance already alive: the reset below then accounts for the one
    // destruction, and the next getInstance() for the one construction.
    Counted::constructed = Counted::created = Counted::destroyed = 0;
    resetAllSingletonsForTesting();
    EXPECT_EQ(Counted::destroyed, 1);
    Counted::getInstance();
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_EQ(Counted::created, 1);
    resetAllSingletonsForTesting();
    resetAllSingletonsForTesting();  // nothing left: a no-op
    EXPECT_EQ(Counted::destroyed, 2);
}

}  // namespace
