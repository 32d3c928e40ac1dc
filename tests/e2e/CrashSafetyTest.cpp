// Crash safety of progress: the game is killed with SIGKILL at random moments while the autoplay wins
// chapter levels, and restarted on the same store, round after round. After every kill the store passes
// SQLite's quick check, the next run opens it without a complaint, and "level", "gold" and "v_int" form
// a state the game really passed through: never a torn win (gold paid without the level, or the other
// way round), never older than what was on disk just before the kill.
//
// The moment of the kill has to be unpredictable in a real process, so this test, unlike the others,
// waits in real time after each start: a random time (seeded; the seed is printed) between half and
// twice the time this build needs to win its first level, plus 0.3 s.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/core/LevelCodec.h"
#include "tests/e2e/E2eSupport.h"

namespace {

constexpr int kRounds = 50;
constexpr int kStartGold = 500;
constexpr int kGoldPerWord = 10;

struct Progress {
    long long level = 1, gold = kStartGold;
    std::string foundSlots;  // "v_int"
};

Progress readProgress(const e2e::StoreReader& store) {
    return {store.intOr("level", 1), store.intOr("gold", kStartGold),
            store.stringValue("v_int").value_or("")};
}

class CrashSafetyTest : public ::testing::Test {
  protected:
    e2e::TempDir dir;
    std::vector<int> words = e2e::chapterWordCounts();

    // Gold after winning levels 1 .. level - 1, each for the first time, without hints.
    long long goldAt(long long level) const {
        long long gold = kStartGold;
        for (long long l = 1; l < level && l <= static_cast<long long>(words.size()); ++l)
            gold += kGoldPerWord * words[static_cast<size_t>(l - 1)];
        return gold;
    }

    // A state the autoplay passes through: gold matches the level, and the found slots are distinct
    // indices into that level's word list.
    ::testing::AssertionResult reachable(const Progress& p) const {
        if (p.level < 1 || p.level > static_cast<long long>(words.size()))
            return ::testing::AssertionFailure() << "level " << p.level << " out of range";
        if (p.gold != goldAt(p.level))
            return ::testing::AssertionFailure() << "gold " << p.gold << " at level " << p.level
                                                 << " (a win pays " << goldAt(p.level) << ")";
        std::set<int> seen;
        for (const std::string& piece : LevelCodec::getVectorString(p.foundSlots, ',')) {
            const int slot = std::atoi(piece.c_str());
            if (std::to_string(slot) != piece || slot < 0 ||
                slot >= words[static_cast<size_t>(p.level - 1)] || !seen.insert(slot).second)
                return ::testing::AssertionFailure()
                       << "v_int \"" << p.foundSlots << "\" at level " << p.level;
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> args(int round) const {
        return {"--headless", "--data-dir", dir.path(), "--seed", std::to_string(round + 1),
                "--autoplay", "100000"};
    }
};

TEST_F(CrashSafetyTest, KillsAtRandomMomentsNeverTearOrLoseAWin) {
    ASSERT_FALSE(words.empty());
    // Kills land from the middle of the start-up to well into play: the range follows how long this
    // build takes to win its first level (a sanitizer build is several times slower).
    e2e::TempDir calibration;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(
        e2e::runGlyphmaze({"--headless", "--data-dir", calibration.path(), "--autoplay", "1"}, calibration),
        0);
    const int firstWinMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    const unsigned seed = std::random_device{}();
    std::printf("crash-safety seed %u, first win after %d ms\n", seed, firstWinMs);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(firstWinMs / 2, 2 * firstWinMs + 300);

    Progress last;  // what the previous restart found
    int killedWhileRunning = 0, levelsAcrossKills = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const std::string errFile = dir.file("stderr-" + std::to_string(round) + ".txt");
        Progress before;
        {
            e2e::Process game(args(round), errFile);
            ASSERT_TRUE(game.started());
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
            // What is on disk a moment before the kill: the kill may only add to it.
            {
                e2e::StoreReader store(dir.path());
                if (store.open()) before = readProgress(store);
            }
            ASSERT_FALSE(game.ended()) << "the game ended before the kill:\n" << e2e::readFile(errFile);
            kill(game.pid(), SIGKILL);
            game.wait();
            ++killedWhileRunning;
        }
        const std::string log = e2e::readFile(errFile);
        EXPECT_EQ(log.find("UserDefault:"), std::string::npos) << "the store complained on start:\n" << log;

        e2e::StoreReader store(dir.path());
        if (!store.open()) {  // killed before the first write: nothing to check yet
            EXPECT_EQ(last.level, 1);
            continue;
        }
        ASSERT_EQ(store.quickCheck(), "ok");
        Progress now = readProgress(store);
        ASSERT_TRUE(reachable(now));
        EXPECT_GE(now.level, before.level) << "rolled back past what was on disk before the kill";
        EXPECT_GE(now.level, last.level);
        levelsAcrossKills += static_cast<int>(now.level - last.level);
        last = now;
    }

    // A last, clean run from the surviving store wins on from where it stands.
    std::string err;
    ASSERT_EQ(e2e::runGlyphmaze({"--headless", "--data-dir", dir.path(), "--autoplay", "2"}, dir, &err), 0)
        << err;
    e2e::StoreReader store(dir.path());
    ASSERT_EQ(store.quickCheck(), "ok");
    Progress end = readProgress(store);
    EXPECT_TRUE(reachable(end));
    EXPECT_EQ(end.level, last.level + 2);
    EXPECT_EQ(end.foundSlots, "");
    std::printf(
        "crash-safety: %d rounds killed with SIGKILL, %d levels won across the kills, final level %lld\n",
        killedWhileRunning, levelsAcrossKills, end.level);
}

}  // namespace
