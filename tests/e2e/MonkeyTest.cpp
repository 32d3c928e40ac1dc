// The monkey: 20,000 seeded random touches, drags, Back presses and waits across every screen, through
// the host's own monkey, with the whole game in this process (so the sanitizer build watches every
// frame). It fails on a crash or a sanitizer report (the process dies), a store invariant broken ("level"
// never decreases, stars stay within 0-3, gold moves only by amounts the rules allow), a frame that takes
// more than 100 ms of CPU in an optimised build (the sanitizer preset; an unoptimised debug build only
// reports it), or the store failing SQLite's quick check afterwards. Frames that capture the screen for
// a share rasterise the whole screen in software and are reported apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/desktop/Monkey.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/InProcessGame.h"

namespace {

constexpr double kMaxFrameCpuSeconds = 0.100;
#ifdef NDEBUG
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

// GLYPHMAZE_MONKEY_EVENTS replaces the count for longer runs by hand (1,000,000 for the issue note).
int monkeyEvents() {
    const char* v = std::getenv("GLYPHMAZE_MONKEY_EVENTS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 20000;
}

TEST(MonkeyTest, TwentyThousandRandomEventsKeepTheGameWholeAndTheStoreSound) {
    e2e::TempDir dir;
    const int events = monkeyEvents();
    for (uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        glyphmaze::host::MonkeyReport report;
        double slowest = 0;
        long frames = 0;
        std::string slowestScene;
        long captures = 0;
        double slowestCapture = 0;
        {
            e2e::InProcessGame game(dir.path(), seed);
            ASSERT_TRUE(game.started());
            game.driver().advance(11.0f);  // the loading scene leaves within 10 s
            ASSERT_EQ(game.runningScene(), "HomeScene");
            game.resetFrameTimes();
            report = glyphmaze::host::runMonkey(game.driver(), events / 2, seed);
            slowest = game.slowestFrame();
            frames = game.framesTimed();
            captures = game.captures();
            slowestCapture = game.slowestCapture();
            slowestScene = game.slowestScene() + " (frame " + std::to_string(game.slowestFrameNumber()) + ")";
        }
        EXPECT_EQ(report.events, events / 2) << "the game ended early";
        EXPECT_EQ(report.violations, 0) << report.firstViolation;
        if (kOptimised) {
            EXPECT_LE(slowest, kMaxFrameCpuSeconds)
                << "slowest of " << frames << " frames, ending on " << slowestScene;
        }
        std::printf(
            "monkey seed %llu: %d events, %ld frames, slowest frame %.1f ms CPU, %ld screenshots "
            "(slowest %.1f ms), %d violations\n",
            static_cast<unsigned long long>(seed), report.events, frames, slowest * 1000, captures,
            slowestCapture * 1000, report.violations);
        e2e::StoreReader store(dir.path());
        ASSERT_TRUE(store.open());
        EXPECT_EQ(store.quickCheck(), "ok");
    }
}

}  // namespace
