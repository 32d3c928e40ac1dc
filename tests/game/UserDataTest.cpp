/*
 * Tests the player's stored progress: gold, level, experience, wins and losses, settings, daily
 * challenges and found-word slots. Values go through UserData to named keys in the UserDefault
 * store, and several tests look at those keys directly to tell a default from a stored value.
 * Plain setters come first, then the booking calls, which change several values together.
 * Restarting the store in the middle of a test shows what really reached it. The last two tests
 * book against a locked store and inside a transaction that is rolled back, where nothing may
 * remain.
 */
#include "game/core/UserData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/UserDefault.h"
#include "engine/testing/LogCapture.h"
#include "tests/game/GameTestEnv.h"

namespace {

class UserDataTest : public ::testing::Test {
  protected:
    GameTestEnv env;
    // Members are initialised in the order they are declared, so env has to stay above this one:
    // the test world must exist before UserData is first asked for.
    UserData* data = UserData::getInstance();

    // Closes and reopens the store, as a new run of the game would.
    void restartStore() {
        // The singletons go first, while the store they use still exists; then the store itself is
        // dropped and the new UserData reads from a freshly opened one. The old pointer is
        // dangling after the reset, so `data` has to be fetched again.
        resetAllSingletonsForTesting();
        engine::UserDefault::destroyInstance();
        data = UserData::getInstance();
    }
};

TEST_F(UserDataTest, FirstRunDefaultsOfEveryKey) {
    // Each row names a stored key, a getter and the value that getter gives while the key is
    // absent. Switches are turned into 1 and 0 so that one table can hold them with the numbers.
    struct Case {
        const char* key;
        std::function<int(UserData*)> read;
        int expected;
    };
    const Case cases[] = {
        {"gold", [](UserData* d) { return d->getGold(); }, 500},
        {"level", [](UserData* d) { return d->getLevel(); }, 1},
        {"exp", [](UserData* d) { return d->getExp(); }, 0},
        {"win", [](UserData* d) { return d->getWin(); }, 0},
        {"lost", [](UserData* d) { return d->getLost(); }, 0},
        {"music", [](UserData* d) { return d->getMusic() ? 1 : 0; }, 1},
        {"sound", [](UserData* d) { return d->getSound() ? 1 : 0; }, 1},
        {"notify", [](UserData* d) { return d->getNotify() ? 1 : 0; }, 1},
        {"indexchallenge", [](UserData* d) { return d->getIndexChallenge(); }, 1},
        {"level_ch_2024_3_15", [](UserData* d) { return d->getLevelChallenge(2024, 3, 15); }, 1},
        {"level_ch_1999_12_31", [](UserData* d) { return d->getLevelChallenge(1999, 12, 31); }, 1},
        {"star_2024_3_15", [](UserData* d) { return d->getStar(2024, 3, 15); }, 0},
        {"v_int", [](UserData* d) { return static_cast<int>(d->getVectorIntWordFills().size()); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(data), c.expected) << c.key;
        EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey(c.key)) << c.key << ": a read must not store";
    }
}

TEST_F(UserDataTest, EveryWriteLandsUnderItsKeyAndSurvivesARestart) {
    // The expected values all differ from the defaults, so a write that got lost would read back
    // as the default (gold 500, level 1) and fail.
    struct Case {
        const char* key;
        std::function<void(UserData*)> write;
        std::function<int(UserData*)> read;
        int expected;
    };
    const Case cases[] = {
        {"gold", [](UserData* d) { d->setGold(-40); }, [](UserData* d) { return d->getGold(); }, -40},
        {"level", [](UserData* d) { d->setLevel(12); }, [](UserData* d) { return d->getLevel(); }, 12},
        {"exp", [](UserData* d) { d->setExp(77); }, [](UserData* d) { return d->getExp(); }, 77},
        {"win", [](UserData* d) { d->setWin(3); }, [](UserData* d) { return d->getWin(); }, 3},
        {"lost", [](UserData* d) { d->setLost(4); }, [](UserData* d) { return d->getLost(); }, 4},
        {"indexchallenge", [](UserData* d) { d->setIndexChallenge(9); },
         [](UserData* d) { return d->getIndexChallenge(); }, 9},
        {"music", [](UserData* d) { d->setMusic(false); }, [](UserData* d) { return d->getMusic() ? 1 : 0; },
         0},
        {"sound", [](UserData* d) { d->setSound(false); }, [](UserData* d) { return d->getSound() ? 1 : 0; },
         0},
        {"notify", [](UserData* d) { d->setNotify(false); },
         [](UserData* d) { return d->getNotify() ? 1 : 0; }, 0},
        {"level_ch_2024_1_5", [](UserData* d) { d->setLevelChallenge(2024, 1, 5, 4); },
         [](UserData* d) { return d->getLevelChallenge(2024, 1, 5); }, 4},
        {"star_2024_11_30", [](UserData* d) { d->setStar(2024, 11, 30, 2); },
         [](UserData* d) { return d->getStar(2024, 11, 30); }, 2},
    };
    // The whole table is written before the one restart, so two settings that shared a key would
    // overwrite each other and show up below.
    for (const Case& c : cases) c.write(data);
    restartStore();
    for (const Case& c : cases) {
        EXPECT_TRUE(engine::UserDefault::getInstance()->hasKey(c.key)) << c.key;
        EXPECT_EQ(c.read(data), c.expected) << c.key;
    }
    // Neighbouring days keep their defaults: the date is part of the key.
    EXPECT_EQ(data->getLevelChallenge(2024, 1, 6), 1);
    // Day 3 must not pick up the stored day 30, although "2024_11_3" is the beginning of
    // "2024_11_30".
    EXPECT_EQ(data->getStar(2024, 11, 3), 0);
}

TEST_F(UserDataTest, IncrementsReadTheDefaultThenWrite) {
    // No gold is stored yet, so the first sum starts from the default: 500 + 25 = 525, then 525 -
    // 600 = -75. Gold may go below zero.
    EXPECT_EQ(data->addGold(25), 525);
    EXPECT_EQ(data->addGold(-600), -75);
    EXPECT_EQ(data->getGold(), -75);
    data->setLevel(data->getLevel() + 1);
    data->setIndexChallenge(data->getIndexChallenge() + 1);
    EXPECT_EQ(data->getLevel(), 2);
    EXPECT_EQ(data->getIndexChallenge(), 2);
}

TEST_F(UserDataTest, WordFillsParsing) {
    struct Case {
        std::string stored;
        std::vector<int> expected;
    };
    // Empty pieces between commas are skipped, so "1,,3" gives two numbers. A piece is read up to
    // the first character that does not belong to a number: "3x" gives 3, and "a" gives 0 but
    // still takes a place. A leading blank and a minus sign are accepted, and a number too large
    // for int ends at 2147483647.
    const Case cases[] = {
        {"", {}},
        {"0", {0}},
        {"1,2,3", {1, 2, 3}},
        {"1,,3", {1, 3}},
        {",5,", {5}},
        {",,,", {}},
        {"a,2", {0, 2}},
        {"3x,4", {3, 4}},
        {" 7,8", {7, 8}},
        {"-1,2", {-1, 2}},
        {"99999999999", {2147483647}},
    };
    for (const Case& c : cases) {
        data->setVectorIntWordFills(c.stored);
        EXPECT_EQ(data->getVectorIntWordFills(), c.expected) << '"' << c.stored << '"';
    }
}

TEST_F(UserDataTest, WordFillsWrittenFromSlotsReadBack) {
    data->setVectorIntWordFills(std::vector<int>{4, 0, 2});
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int"), "4,0,2");
    EXPECT_EQ(data->getVectorIntWordFills(), (std::vector<int>{4, 0, 2}));
    // An empty list is written under the key as well; the fallback "unset" would come back if the
    // key were missing.
    data->setVectorIntWordFills(std::vector<int>{});
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", "unset"), "");
}

TEST_F(UserDataTest, OfflineWinBooking) {
    struct Case {
        int storedLevel, levelPlayed, words;
        int goldAfter, levelAfter;
        bool wordFillsCleared;
    };
    // Ten gold are paid per word, so 4 words make 500 + 40 = 540. Pay and unlocking are decided
    // separately: a level at or beyond the stored one pays, but the stored level goes up and the
    // slots are cleared just when the two are equal.
    const Case cases[] = {
        {5, 5, 4, 540, 6, true},   // the newest level: paid, unlocked, found words cleared
        {5, 3, 4, 500, 5, false},  // a replay: nothing changes
        {5, 7, 2, 520, 5, false},  // a level beyond the newest one pays but unlocks nothing
        {1, 1, 0, 500, 2, true},   // no words, no gold
    };
    // Gold, level and slots are set anew for each row, so no row builds on the result of the one
    // before.
    for (const Case& c : cases) {
        data->setGold(500);
        data->setLevel(c.storedLevel);
        data->setVectorIntWordFills("1,2");
        UserData::OfflineWin win = data->bookOfflineWin(c.levelPlayed, c.words);
        EXPECT_EQ(data->getGold(), c.goldAfter) << c.levelPlayed;
        EXPECT_EQ(win.goldPaid, c.goldAfter - 500) << c.levelPlayed;
        EXPECT_EQ(data->getLevel(), c.levelAfter) << c.levelPlayed;
        EXPECT_EQ(win.levelRaised, c.levelAfter != c.storedLevel) << c.levelPlayed;
        EXPECT_EQ(data->getVectorIntWordFills().empty(), c.wordFillsCleared) << c.levelPlayed;
    }
    // No booking above may leave a transaction open, including those that changed nothing.
    EXPECT_FALSE(engine::UserDefault::getInstance()->inTransaction());
}

TEST_F(UserDataTest, ADaysFourChallengeWins) {
    // The day's level starts at 1 and bookChallengeWin() returns the raised one, so four wins give
    // 2, 3, 4 and 5. The stars after each round follow it: level 2 stands for one star, 3 and 4
    // for two, 5 for three.
    const int expectedDay[] = {2, 3, 4, 5};
    const int expectedStars[] = {1, 2, 2, 3};
    EXPECT_EQ(data->getStar(2024, 3, 15), 0);
    for (int win = 0; win < 4; ++win) {
        int n = data->bookChallengeWin(2024, 3, 15);
        EXPECT_EQ(n, expectedDay[win]);
        data->bookChallengeBonus(2024, 3, 15, n);
        EXPECT_EQ(data->getLevelChallenge(2024, 3, 15), expectedDay[win]);
        EXPECT_EQ(data->getStar(2024, 3, 15), expectedStars[win]);
    }
    // The index runs on by one per win, from 1 to 5, and is not tied to a date, whereas the level
    // belongs to its day: the 16th is still at 1.
    EXPECT_EQ(data->getIndexChallenge(), 5);
    EXPECT_EQ(data->getGold(), 500 + 4 * 20);
    EXPECT_EQ(data->getLevelChallenge(2024, 3, 16), 1);
}

TEST_F(UserDataTest, MatchBookings) {
    // The stake is 20 either way. A win also adds one to experience and one to the wins; a loss
    // adds one to the losses and leaves experience alone.
    data->setGold(20);
    EXPECT_EQ(data->bookMatchResult(true), 20);
    EXPECT_EQ(data->getGold(), 40);
    EXPECT_EQ(data->getExp(), 1);
    EXPECT_EQ(data->getWin(), 1);
    EXPECT_EQ(data->getLost(), 0);

    data->setGold(20);
    EXPECT_EQ(data->bookMatchResult(false), -20);
    EXPECT_EQ(data->getGold(), 0);
    EXPECT_EQ(data->getExp(), 1);
    EXPECT_EQ(data->getWin(), 1);
    EXPECT_EQ(data->getLost(), 1);

    // Walking out costs the same 20 as a loss and is counted as one, even though it takes the gold
    // from 0 to -20.
    data->bookMatchAbandoned();
    EXPECT_EQ(data->getGold(), -20);
    EXPECT_EQ(data->getLost(), 2);
}

// Every number stays in its range: values stored beyond it read as the limit, writes beyond it store the
// limit, and increments at the limit saturate instead of overflowing.
TEST_F(UserDataTest, CountersSaturateAtTheirLimits) {
    constexpr int kMax = UserData::kMaxCount;
    struct Case {
        const char* key;
        std::function<int(UserData*)> read;
        int readsAtIntMax, readsAtIntMin;
    };
    // Gold is the one value here whose lower limit is negative. The levels and the index stop at
    // 1, the counters and stars at 0; a day's level ends at 5 and its stars at 3.
    const Case cases[] = {
        {"gold", [](UserData* d) { return d->getGold(); }, kMax, -kMax},
        {"level", [](UserData* d) { return d->getLevel(); }, kMax, 1},
        {"exp", [](UserData* d) { return d->getExp(); }, kMax, 0},
        {"win", [](UserData* d) { return d->getWin(); }, kMax, 0},
        {"lost", [](UserData* d) { return d->getLost(); }, kMax, 0},
        {"indexchallenge", [](UserData* d) { return d->getIndexChallenge(); }, kMax, 1},
        {"level_ch_2024_3_15", [](UserData* d) { return d->getLevelChallenge(2024, 3, 15); }, 5, 1},
        {"star_2024_3_15", [](UserData* d) { return d->getStar(2024, 3, 15); }, 3, 0},
    };
    engine::UserDefault* store = engine::UserDefault::getInstance();
    for (const Case& c : cases) {
        // Written straight to the store, past the limits that UserData's setters apply, so that
        // the getter meets a value out of range.
        store->setIntegerForKey(c.key, INT_MAX);
        EXPECT_EQ(c.read(data), c.readsAtIntMax) << c.key;
        store->setIntegerForKey(c.key, INT_MIN);
        EXPECT_EQ(c.read(data), c.readsAtIntMin) << c.key;
    }

    data->setGold(INT_MAX);
    EXPECT_EQ(store->getIntegerForKey("gold"), kMax) << "a write beyond the range stores the limit";
    // Gold is at kMax already, so adding INT_MAX makes a sum too large for int; the result must be
    // the limit and not a wrapped number. Adding INT_MIN then goes from the top limit to the
    // bottom one in a single step.
    EXPECT_EQ(data->addGold(INT_MAX), kMax);
    EXPECT_EQ(data->addGold(INT_MIN), -kMax);
    data->setStar(2024, 3, 15, 7);
    EXPECT_EQ(store->getIntegerForKey("star_2024_3_15"), 3);

    // Every booking at the limits.
    data->setGold(kMax);
    data->setLevel(kMax);
    // The level played equals the stored one, which would otherwise raise it, but nothing lies
    // above kMax, so levelRaised has to be false.
    UserData::OfflineWin win = data->bookOfflineWin(kMax, 6);
    EXPECT_EQ(data->getGold(), kMax);
    EXPECT_EQ(data->getLevel(), kMax);
    EXPECT_FALSE(win.levelRaised);
    for (const char* key : {"exp", "win", "lost"}) store->setIntegerForKey(key, INT_MAX);
    // The call reports the stake of the match, 20, even though gold is at its limit and cannot
    // take it.
    EXPECT_EQ(data->bookMatchResult(true), 20);
    EXPECT_EQ(data->bookMatchResult(false), -20);
    data->bookMatchAbandoned();
    EXPECT_EQ(data->getExp(), kMax);
    EXPECT_EQ(data->getWin(), kMax);
    EXPECT_EQ(data->getLost(), kMax);
    store->setIntegerForKey("level_ch_2024_3_15", 5);
    store->setIntegerForKey("indexchallenge", INT_MAX);
    EXPECT_EQ(data->bookChallengeWin(2024, 3, 15), 5) << "a finished day stays finished";
    EXPECT_EQ(data->getIndexChallenge(), kMax);
    // At the lower limit the 20 for an abandoned match can no longer be taken off.
    data->setGold(-kMax);
    data->bookMatchAbandoned();
    EXPECT_EQ(data->getGold(), -kMax);
}

// Another process holds the store's write lock past its timeout: the win is booked not at all (not half),
// the booking says so in one line and reports nothing paid.
TEST_F(UserDataTest, AWinTheStoreCannotTakeIsNotReportedAsStored) {
    data->setLevel(4);
    const std::string path = engine::UserDefault::getInstance()->getStorePath();
    ASSERT_FALSE(path.empty());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
    // booking below meets a store that another connection has reserved for writing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Declared outside the block because the result is checked after the log capture has ended.
    UserData::OfflineWin win;
    {
        engine::LogCapture logs;
        win = data->bookOfflineWin(4, 5);
        // One line from UserData and one from UserDefault: the failure is logged once in each
        // layer and not once for each value.
        EXPECT_EQ(logs.count("UserData: the chapter win could not be stored; progress is unchanged"), 1);
        EXPECT_EQ(logs.count("UserDefault:"), 1);
    }
    // The lock is given up and the second connection closed before the restart, so the reopened
    // store can be read for what was really kept.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(win.goldPaid, 0);
    EXPECT_FALSE(win.levelRaised);
    restartStore();
    EXPECT_EQ(data->getLevel(), 4);
    EXPECT_EQ(data->getGold(), 500);
}

TEST_F(UserDataTest, BookingInsideAnOuterTransactionThatRollsBackLeavesNothing) {
    {
        // Both bookings run inside this transaction, so what they write depends on it. It ends
        // with the block and without a commit, which undoes their work too.
        engine::UserDefault::Transaction outer;
        data->bookMatchResult(true);
        data->bookOfflineWin(1, 3);
    }  // not committed
    // Reads the values from a reopened store, so nothing held in memory can stand in for them.
    restartStore();
    EXPECT_EQ(data->getGold(), 500);
    EXPECT_EQ(data->getExp(), 0);
    EXPECT_EQ(data->getLevel(), 1);
}

}  // namespace
