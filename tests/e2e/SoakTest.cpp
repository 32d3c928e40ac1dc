// Soak: two simulated hours of autoplay with scene changes between the levels (home screen, calendar,
// chapter list and back), headless and fast-forwarded, with the resident memory sampled every simulated
// minute. After a ten-minute warm-up it may grow by less than 2 MB; LeakSanitizer (sanitizer build)
// checks the exit. GLYPHMAZE_SOAK_MINUTES replaces the two hours for shorter or longer runs by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/GMCommon.h"
#include "hosts/desktop/GameAgent.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/InProcessGame.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the allocator keeps freed memory in quarantine: RSS says nothing
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

double soakMinutes() {
    const char* v = std::getenv("GLYPHMAZE_SOAK_MINUTES");
    const double m = v ? std::atof(v) : 0;
    return m > 0 ? m : 120;
}

TEST(SoakTest, TwoSimulatedHoursOfPlayKeepTheMemoryFlat) {
    e2e::TempDir dir;
    const double total = soakMinutes() * 60, warmUp = std::min(600.0, total / 4);
    e2e::InProcessGame game(dir.path(), 11);
    ASSERT_TRUE(game.started());
    glyphmaze::host::HeadlessDriver& driver = game.driver();
    GMCommon* common = GMCommon::getInstance();

    long warmKiB = 0, peakKiB = 0, lastKiB = 0;
    double nextSample = 60;
    int won = 0, rounds = 0;
    while (game.seconds() < total && !driver.ended()) {
        // Five levels from the home screen, then a tour of two other screens and back home.
        const int w = glyphmaze::host::autoplay(driver, 5);
        ASSERT_EQ(w, 5) << "autoplay got stuck after " << won << " levels";
        won += w;
        common->goToScreen(rounds % 2 ? GMCommon::Screen::CALENDAR : GMCommon::Screen::MATCH);
        driver.advance(1.0f);
        driver.pressBack();
        driver.advance(1.0f);
        if (game.runningScene() != "HomeScene") {  // a game or a dialog: leave it for the home screen
            driver.pressBack();
            driver.advance(0.5f);
        }
        ++rounds;
        if (game.seconds() >= nextSample) {
            nextSample = game.seconds() + 60;
            lastKiB = e2e::residentKiB();
            if (game.seconds() < warmUp) {
                warmKiB = lastKiB;
            } else {
                if (warmKiB == 0) warmKiB = lastKiB;
                peakKiB = std::max(peakKiB, lastKiB);
            }
        }
    }
    std::printf(
        "soak: %.0f simulated minutes, %d levels won, %d screen tours, RSS after warm-up %ld KiB, "
        "peak %ld KiB, last %ld KiB, growth %ld KiB%s\n",
        game.seconds() / 60, won, rounds, warmKiB, peakKiB, lastKiB, peakKiB - warmKiB,
        kSanitized ? " (sanitizer build: not judged)" : "");
    EXPECT_GE(game.seconds(), total);
    if (!kSanitized) {
        EXPECT_LT(peakKiB - warmKiB, 2048);
    }
}

}  // namespace
