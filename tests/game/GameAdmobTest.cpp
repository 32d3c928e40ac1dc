/*
 * Runs GameAdmob against a test double of the ads plug-in and checks what passes between them.
 * init makes the facade the plug-in's listener and configures the plug-in; showVideo then stores a
 * callback and asks for the rewarded placement. The double's trigger calls play the ad network's
 * part: a reward goes through the facade to the stored callback, and a dismissal makes the facade
 * cache that placement again. The callback stays until another showVideo replaces it. The desktop
 * test uses the simulated video instead and follows the gold into UserData.
 */
#include "game/platform/GameAdmob.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/core/GMConstants.h"
#include "game/core/GameApplication.h"
#include "game/core/UserData.h"
#include "game/platform/GameAnalytics.h"
#include "game/platform/GameReview.h"
#include "game/platform/PlatformLaunch.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/ads/DesktopAds.h"
#include "plugins/ads/SimulatedVideoCard.h"
#include "plugins/facebook/FacebookDouble.h"
#include "plugins/review/ReviewDouble.h"
#include "tests/game/GameTestEnv.h"

namespace {

class GameAdmobTest : public ::testing::Test {
  protected:
    void SetUp() override { ads = plugins::AdsDouble::install(); }
    void TearDown() override {
        resetAllSingletonsForTesting();  // GameAdmob unregisters before its plug-in goes
        plugins::AdsPlugin::install(nullptr);
    }
    GameTestEnv env;
    plugins::AdsDouble* ads = nullptr;
    std::vector<int> paid;
    // A reward of 0 is recorded too, so an empty list means that the callback was not run at all.
    GameAdmob::RewardCallback recorder() {
        return [this](int amount) { paid.push_back(amount); };
    }
};

TEST_F(GameAdmobTest, BeforeInitNothingIsShownAndALaterRewardPaysNothing) {
    GameAdmob* admob = GameAdmob::getInstance();
    // Without init no video is shown and the callback is not kept, so the reward after init finds
    // nobody to pay.
    admob->showVideo(recorder());
    EXPECT_TRUE(ads->shown().empty());
    EXPECT_FALSE(admob->hasRewardCallback()) << "the callback is dropped";
    admob->init();
    ads->triggerReward("rewarded", 10);
    EXPECT_TRUE(paid.empty());
}

TEST_F(GameAdmobTest, InitRegistersAndConfiguresThePlugIn) {
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    EXPECT_TRUE(admob->isReady());
    EXPECT_EQ(ads->getListener(), admob);
    EXPECT_EQ(ads->initCount(), 1);
    EXPECT_EQ(ads->settings().rewardAmount, 50);
    EXPECT_EQ(ads->settings().rewardCurrency, "gold");
    EXPECT_EQ(ads->settings().units.count(kAdsRewarded), 1u);
}

TEST_F(GameAdmobTest, RewardAmountsAreTruncatedAndNeverNegative) {
    // The fraction is dropped, so 2.9 pays 2; negative amounts and NaN pay 0. 1e12 is held at
    // INT_MAX, because converting a double outside int's range is undefined in C++.
    struct Case {
        double amount;
        int pays;
    } cases[] = {{2.9, 2}, {50, 50},  {1, 1},   {0.99, 0},      {0, 0},
                 {-3, 0},  {-0.5, 0}, {NAN, 0}, {1e12, INT_MAX}};
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    admob->showVideo(recorder());
    for (const Case& c : cases) {
        paid.clear();
        ads->triggerReward("rewarded", c.amount);
        // The callback runs even for a payment of 0, and exactly once per reward.
        ASSERT_EQ(paid.size(), 1u) << c.amount;
        EXPECT_EQ(paid[0], c.pays) << c.amount;
    }
}

TEST_F(GameAdmobTest, TheLastCallbackIsKeptAndPaysForEachReward) {
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    std::vector<int> first;
    admob->showVideo([&](int a) { first.push_back(a); });
    // The second call replaces the stored callback, though both videos are shown; the kept one
    // then serves two rewards without another showVideo.
    admob->showVideo(recorder());
    EXPECT_EQ(ads->shown(), (std::vector<std::string>{"rewarded", "rewarded"}));
    ads->triggerReward("rewarded", 5);
    ads->triggerReward("whatever", 7, "coins");  // name and currency are not looked at
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(paid, (std::vector<int>{5, 7}));
}

TEST_F(GameAdmobTest, ACallbackMayAskForTheNextVideo) {
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    admob->showVideo([&](int a) {
        paid.push_back(a);
        // This replaces the stored callback while that callback is still running, so the facade
        // must keep the running one alive until it returns. The 3 is recorded here and the 4 by
        // the new callback.
        admob->showVideo(recorder());
    });
    ads->triggerReward("rewarded", 3);
    ads->triggerReward("rewarded", 4);
    EXPECT_EQ(paid, (std::vector<int>{3, 4}));
}

TEST_F(GameAdmobTest, ADismissalCachesTheSamePlacementAgain) {
    GameAdmob::getInstance()->init();
    for (const char* name : {"rewarded", "gameover", "home"}) ads->triggerDismiss(name);
    EXPECT_EQ(ads->cached(), (std::vector<std::string>{"rewarded", "gameover", "home"}));
}

TEST_F(GameAdmobTest, BannersAndFullScreenDoNotReachThePlugIn) {
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    // These calls are made after init, so the empty lists come from the facade passing nothing on
    // and not from its being unready.
    for (const char* name : {kAdsHome, kAdsTopBanner, "anything"}) {
        admob->showBanner(name);
        admob->hideBanner(name);
    }
    admob->showFull();
    EXPECT_TRUE(ads->shown().empty());
    EXPECT_TRUE(ads->hidden().empty());
    EXPECT_TRUE(ads->cached().empty());
}

TEST_F(GameAdmobTest, ADestroyedFacadeStopsListening) {
    GameAdmob::getInstance()->init();
    resetAllSingletonsForTesting();
    EXPECT_EQ(ads->getListener(), nullptr);
    ads->triggerReward("rewarded", 3);  // reaches nothing
}

TEST_F(GameAdmobTest, TheLaunchHooksStartAdvertisingFacebookAndReviewInOrder) {
    plugins::FacebookDouble* fb = plugins::FacebookDouble::install();
    plugins::ReviewDouble* review = plugins::ReviewDouble::install();
    GameApplication::PlatformServices services = platformLaunchServices();
    services.advertising();
    services.facebook();
    services.review();
    EXPECT_EQ(ads->initCount(), 1);
    EXPECT_EQ(ads->getListener(), GameAdmob::getInstance());
    EXPECT_EQ(fb->initCount(), 1);
    EXPECT_FALSE(fb->settings().appId.empty());
    EXPECT_EQ(review->initCount(), 1);
    GameReview::getInstance()->onShowReview();
    GameAnalytics::getInstance()->logEvent("Ask Friends");
    EXPECT_EQ(review->showCount(), 0) << "the game shows no review prompt";
    // TearDown removes only the ads plug-in, so this test takes away the two it installed itself.
    plugins::FacebookPlugin::install(nullptr);
    plugins::ReviewPlugin::install(nullptr);
}

// The desktop stand-in end to end: the video pays the configured 50 gold into the store after five
// seconds of game time, then is cached again.
TEST(GameAdmobDesktopTest, TheSimulatedVideoPaysFiftyGold) {
    GameTestEnv env;
    engine::FileUtils::getInstance()->setResourceRoot(GLYPHMAZE_RES_DIR);
    // No double is installed here, so GameAdmob works with the desktop plug-in.
    plugins::AdsPlugin::install(nullptr);
    engine::testing::Harness harness;
    harness.runWithScene(engine::Scene::create());
    GameAdmob* admob = GameAdmob::getInstance();
    admob->init();
    admob->showVideo([](int amount) { UserData::getInstance()->addGold(amount); });
    // Gold starts at 500 and is unchanged at 4.9 s; the next step reaches 5.1 s, past the
    // five-second video, and 50 is added.
    harness.advance(4.9f);
    EXPECT_EQ(UserData::getInstance()->getGold(), 500);
    harness.advance(0.2f);
    EXPECT_EQ(UserData::getInstance()->getGold(), 550);
    EXPECT_EQ(harness.runningScene()->getChildByName(plugins::SimulatedVideoCard::kNodeName), nullptr);
    resetAllSingletonsForTesting();
}

}  // namespace
