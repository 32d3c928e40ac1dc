/*
 * Drives the desktop ad plug-in in a harness that steps game time, and checks both the video card
 * on the running scene and the callbacks sent. A typical test calls init, then show, then advances
 * time or taps the card, and the outcome reaches a recording listener as ordered text lines. A
 * video watched to the end reports a reward between its presentation and its dismissal; closing it
 * or leaving the scene reports the dismissal alone. Other cases cover calls that show nothing, a
 * destroyed plug-in, a missing director and the drawn pixels.
 */
#include "plugins/ads/DesktopAds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PluginTestSupport.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "plugins/ads/SimulatedVideoCard.h"

using plugin_test::RecordingAdsListener;
using plugins::AdsSettings;
using plugins::DesktopAds;
using plugins::SimulatedVideoCard;

namespace {

class DesktopAdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before any card is made, because the card's text needs fonts from that folder.
        plugin_test::useGameResources();
        harness.runWithScene(engine::Scene::create());
        ads.setListener(&listener);
    }
    void TearDown() override { engine::FileUtils::destroyInstance(); }

    // Looks in the running scene rather than asking the plug-in, so it tells what is really on
    // screen. The result is null when there is no card.
    SimulatedVideoCard* card() const {
        return static_cast<SimulatedVideoCard*>(
            harness.runningScene()->getChildByName(SimulatedVideoCard::kNodeName));
    }
    // Taps the middle of the button, so a card must be showing. An origin of 10 and a width of 40
    // give x = 30.
    void tapClose() {
        engine::Rect r = card()->getCloseButtonRect();
        harness.tap(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }

    // Members are destroyed in reverse order: the plug-in goes before the listener it points to,
    // and both go before the harness.
    engine::testing::Harness harness;
    RecordingAdsListener listener;
    DesktopAds ads;
};

using Events = std::vector<std::string>;

TEST_F(DesktopAdsTest, BeforeInitNothingIsShown) {
    ads.show("rewarded");
    EXPECT_EQ(card(), nullptr);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(harness.logs().contains("Ads: show(\"rewarded\") before init()"));
}

TEST_F(DesktopAdsTest, AVideoWatchedToTheEndPaysThenDismisses) {
    ads.init(AdsSettings{});
    ads.show("rewarded");
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(listener.events, Events{"present rewarded"});
    EXPECT_EQ(card()->getCountdownText(), "Reward in 5 s");

    harness.advance(4.9f);
    ASSERT_NE(card(), nullptr) << "the video runs for five seconds of game time";
    // With 4.9 of 5 seconds played, 0.1 s is left and the text still says 1, so the countdown
    // rounds up.
    EXPECT_EQ(card()->getCountdownText(), "Reward in 1 s");
    EXPECT_EQ(listener.events.size(), 1u);

    // Brings the total to 5.1 s, just past the end.
    harness.advance(0.2f);
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(ads.getCard(), nullptr);
    EXPECT_EQ(listener.events, (Events{"present rewarded", "reward rewarded gold 50", "willDismiss rewarded",
                                       "didDismiss rewarded"}));
}

TEST_F(DesktopAdsTest, TheRewardAndTheLengthAreSettings) {
    AdsSettings settings;
    settings.rewardAmount = 7;
    settings.rewardCurrency = "coins";
    settings.videoSeconds = 1;
    ads.init(settings);
    ads.show("rewarded");
    harness.advance(1.05f);
    // Index 0 holds the presentation, so the reward is the second entry.
    EXPECT_EQ(listener.events[1], "reward rewarded coins 7");
}

TEST_F(DesktopAdsTest, ClosedEarlyOnlyDismissesAndTouchesDoNotReachTheGame) {
    int gameTouches = 0;
    auto* below = engine::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true to claim it.
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++gameTouches, true; };
    harness.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below,
                                                                                     harness.runningScene());
    ads.init(AdsSettings{});
    ads.show("rewarded");
    harness.tap(100, 100);  // outside the close button: swallowed, the video goes on
    EXPECT_EQ(gameTouches, 0);
    ASSERT_NE(card(), nullptr);

    harness.advance(2);
    tapClose();
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(listener.events, (Events{"present rewarded", "willDismiss rewarded", "didDismiss rewarded"}));
    // Brings the total to 7 s, beyond the five-second length, so a timer still running after the
    // close would have paid by now.
    harness.advance(5);
    EXPECT_EQ(listener.events.size(), 3u) << "no late reward";
    harness.tap(100, 100);
    EXPECT_EQ(gameTouches, 1) << "the game hears touches again";
}

TEST_F(DesktopAdsTest, BannersFullScreenAndASecondVideoDoNothing) {
    ads.init(AdsSettings{});
    for (const char* name : {"home", "top_banner", "gameover"}) ads.show(name);
    ads.cache("rewarded");
    ads.hide("home");
    EXPECT_EQ(card(), nullptr);
    EXPECT_TRUE(listener.events.empty());

    ads.show("rewarded");
    // The same pointer and a child count of one show that the second call neither replaces the
    // card nor stacks another on it.
    SimulatedVideoCard* first = card();
    ads.show("rewarded");
    EXPECT_EQ(card(), first);
    EXPECT_EQ(harness.runningScene()->getChildrenCount(), 1u);
    EXPECT_EQ(listener.events, Events{"present rewarded"});
}

TEST_F(DesktopAdsTest, LeavingTheScreenCountsAsClosedEarly) {
    ads.init(AdsSettings{});
    ads.show("rewarded");
    harness.director()->replaceScene(engine::Scene::create());
    // The scene change needs frames to take effect, and the old scene's card goes with it.
    harness.step(2);
    EXPECT_EQ(ads.getCard(), nullptr);
    EXPECT_EQ(listener.events, (Events{"present rewarded", "willDismiss rewarded", "didDismiss rewarded"}));
    ads.show("rewarded");
    EXPECT_NE(card(), nullptr) << "a new video can be shown on the new screen";
}

TEST_F(DesktopAdsTest, APlugInDestroyedMidVideoIsNotCalledBack) {
    // A separate instance is used because the fixture's own plug-in lives until the test object is
    // destroyed.
    auto other = std::make_unique<DesktopAds>();
    other->setListener(&listener);
    other->init(AdsSettings{});
    other->show("rewarded");
    ASSERT_NE(card(), nullptr);
    other.reset();
    harness.advance(6);  // the card finishes without an owner
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(listener.events, Events{"present rewarded"});
}

// A plain TEST, because the fixture's harness would bring a director with it. The assertion below
// uses peekInstance, which does not create one.
TEST(DesktopAdsNoScreenTest, WithoutADirectorTheVideoFailsToPresent) {
    ASSERT_EQ(engine::Director::peekInstance(), nullptr);
    RecordingAdsListener listener;
    DesktopAds ads;
    ads.setListener(&listener);
    ads.init(AdsSettings{});
    ads.show("rewarded");
    EXPECT_EQ(listener.events, Events{"failPresent rewarded"});
}

TEST_F(DesktopAdsTest, RendersTheSimulatedVideoCard) {
    engine::Renderer* renderer = harness.enableRendering();
    ads.init(AdsSettings{});
    ads.show("rewarded");
    harness.advance(1.5f);
    const int w = renderer->frameWidth(), h = renderer->frameHeight();
    // Copies the frame at four bytes per pixel. The lambda below reads the third byte of a pixel:
    // with w = 100, point (5, 5) is at (5 * 100 + 5) * 4 + 2 = 2022.
    std::vector<uint8_t> px(renderer->pixels(), renderer->pixels() + static_cast<size_t>(w) * h * 4);
    // The middle of the card is the card's colour, the corner of the screen the dark cover.
    auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * w + x) * 4 + 2]; };
    EXPECT_GT(at(w / 2, h / 2 + 60), 40);
    EXPECT_LT(at(5, 5), 20);
    engine::Image image;
    // Moving the buffer empties px, so the pixel checks must come before this.
    ASSERT_TRUE(image.initWithRawData(std::move(px), w, h, true));
    std::filesystem::create_directories(std::string(GLYPHMAZE_BINARY_DIR) + "/test-output");
    EXPECT_TRUE(image.saveToFile(std::string(GLYPHMAZE_BINARY_DIR) + "/test-output/simulated_video.png"));
}

}  // namespace
