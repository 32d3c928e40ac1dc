// HomeScene: the menu buttons, the reused dialog and share layer, the video payment and the Back key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Sprite.h"
#include "engine/text/FontFreeType.h"
#include "game/board/WordFindWiew.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/ChapterView.h"
#include "game/screens/DailyView.h"
#include "game/screens/DialogSetting.h"
#include "game/screens/HomeScene.h"
#include "tests/game/ScreenTestWorld.h"

namespace {

/// The home screen with a stand-in settings dialog (the real one is another screen's), counting how
/// many dialogs it made.
class TestHomeScene : public HomeScene {
  public:
    // Hides HomeScene::create so that the fixture gets the counting subclass. A failed init is
    // deleted by hand because nothing else owns the scene yet. After autorelease the caller must
    // hand it to the director or retain it before the pool drains.
    static TestHomeScene* create() {
        auto* scene = new TestHomeScene();
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    int dialogsMade = 0;

  protected:
    // Counts each call, so dialogsMade tells a second creation apart from a dialog that was merely
    // shown again. The caller receives a sprite with a real size, which the home screen can
    // position like a panel.
    engine::Node* createSettingDialog() override {
        ++dialogsMade;
        engine::Sprite* dialog = engine::Sprite::create();
        dialog->setContentSize(engine::Size(600, 800));
        return dialog;
    }
};

/// An application object for openURL.
class UrlApp : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
};

// Button centres of the 720 × 1280 design.
constexpr float kPlayNow[] = {200, 800}, kLevels[] = {520, 800}, kDaily[] = {360, 460};
constexpr float kSettings[] = {90, 80}, kFacebook[] = {270, 80}, kVideo[] = {450, 80}, kMore[] = {630, 80};

// Each test starts with a stepped home screen that is already running and an empty sound record.
// Tests that need the real HomeScene or another scene replace this one themselves.
class HomeSceneTest : public ScreenTestWorld {
  protected:
    HomeSceneTest() {
        useLevels(GameTestEnv::levelLines(20), GameTestEnv::levelLines(5));
        home = TestHomeScene::create();
        harness->runWithScene(home);
        harness->step();
        // Sounds from starting the screen are dropped here, so clicks() counts just those that the
        // test's own taps cause.
        env.audio()->clear();
    }
    // The parameter is a reference to an array of exactly two floats, so a button centre with a
    // missing or extra coordinate does not compile.
    void tap(const float (&p)[2]) { harness->tap(p[0], p[1]); }
    int clicks() const {
        int n = 0;
        for (const std::string& e : env.audio()->effectsPlayed()) n += e == kSoundButton;
        return n;
    }
    // Counts the children instead of looking one up, because a lookup by tag returns a single node
    // and would hide a duplicate.
    int childrenTagged(int tag) const {
        int n = 0;
        for (engine::Node* child : home->getChildren()) n += child->getTag() == tag;
        return n;
    }
    /// The layer of the running plain scene, after the replacement has taken effect.
    engine::Node* shownLayer() const {
        // Null comes back when no scene runs or the scene is empty. A dynamic_cast of null is null
        // too, so the callers' checks fail instead of crashing.
        engine::Scene* s = harness->runningScene();
        return s && !s->getChildren().empty() ? s->getChildren().front() : nullptr;
    }

    // A plain pointer without a reference of its own: once another scene has replaced this one, it
    // must not be used until it is assigned again.
    TestHomeScene* home = nullptr;
};

TEST_F(HomeSceneTest, PlayNowOpensTheNewestUnlockedLevel) {
    struct Case {
        int storedLevel;  // 0: never stored
        int expected;
    };
    for (const Case& c : {Case{0, 1}, Case{12, 12}}) {
        // The case without a stored level has to come first, since nothing between the cases
        // removes a level once it is set.
        if (c.storedLevel) UserData::getInstance()->setLevel(c.storedLevel);
        // With the value back at 0, the expectation below can pass only if this round's tap sets
        // the level.
        GMCommon::getInstance()->setLevelIsPlay(0);
        // The game scene of the previous case has replaced the home screen: show it again.
        harness->director()->replaceScene(home = TestHomeScene::create());
        harness->step();
        env.audio()->clear();
        tap(kPlayNow);
        EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), c.expected);
        EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), TYPEGAME::OFFLINE);
        EXPECT_EQ(clicks(), 1);
        env.audio()->clear();
    }
}

// While the menu waits, a step a frame, the letter box of the board draws every capital ahead: the
// font it lays them out with and the one at frame pixels it draws them from.
TEST_F(HomeSceneTest, TheBoardsLetterBoxDrawsItsLettersWhileTheMenuWaits) {
    // The pictures font is keyed by whole frame pixels: a size of 45 at a frame scale of 1.5 would
    // give 67.5, rounded to 68. Another rounding here could fetch a different font, whose glyphs
    // the menu never drew.
    const float px = std::round(WordFindWiew::kLetterSize * harness->director()->getFrameScale());
    engine::FontFreeType* layout = engine::FontFreeType::get(kFontSFUMetaBold, WordFindWiew::kLetterSize);
    engine::FontFreeType* pictures = engine::FontFreeType::get(kFontSFUMetaBold, px);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(pictures, nullptr);
    EXPECT_TRUE(home->isScheduled("preview letters"));
    // Sixty frames leave room for the 26 capitals at one step a frame. Afterwards the task must
    // have unscheduled itself, or it would go on running for as long as the menu is shown.
    harness->step(60);
    for (char32_t c = 'A'; c <= 'Z'; ++c) {
        EXPECT_TRUE(layout->hasMetrics(c));
        EXPECT_TRUE(pictures->hasGlyph(c));
    }
    EXPECT_FALSE(home->isScheduled("preview letters"));
}

TEST_F(HomeSceneTest, SettingsTwiceReusesOneDialogAndSlidesItInFromTheRight) {
    tap(kSettings);
    ASSERT_EQ(childrenTagged(kTagDialogSetting), 1);
    engine::Node* dialog = home->getChildByTag(kTagDialogSetting);
    EXPECT_EQ(dialog->getLocalZOrder(), 10);
    // Read before time advances, while the slide is still at its start; 360 is the middle of the
    // 720 wide design.
    EXPECT_GT(dialog->getPositionX(), 360.f) << "starts off the right edge";
    harness->advance(0.2f);
    EXPECT_FLOAT_EQ(dialog->getPositionX(), 360.f);
    EXPECT_FLOAT_EQ(dialog->getPositionY(), 640.f);

    dialog->setVisible(false);  // what closing the dialog does
    tap(kSettings);
    EXPECT_EQ(home->dialogsMade, 1);
    EXPECT_EQ(childrenTagged(kTagDialogSetting), 1);
    EXPECT_EQ(home->getChildByTag(kTagDialogSetting), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The reused dialog was left at 360 by the first slide, so a larger x proves that it was moved
    // back out before sliding in again.
    EXPECT_GT(dialog->getPositionX(), 360.f);
    harness->advance(0.2f);
    EXPECT_FLOAT_EQ(dialog->getPositionX(), 360.f);
    EXPECT_EQ(clicks(), 2);
}

TEST_F(HomeSceneTest, TheSettingsButtonOpensTheSettingsDialog) {
    harness->runWithScene(HomeScene::create());
    harness->step();
    harness->tap(kSettings[0], kSettings[1]);
    EXPECT_NE(dynamic_cast<DialogSetting*>(harness->runningScene()->getChildByTag(kTagDialogSetting)),
              nullptr);
}

TEST_F(HomeSceneTest, FacebookTwiceMakesOneLayerAndSharesTwice) {
    tap(kFacebook);
    tap(kFacebook);
    EXPECT_EQ(childrenTagged(kTagFacebookLayer), 1);
    EXPECT_NE(dynamic_cast<FacebookLayer*>(home->getChildByTag(kTagFacebookLayer)), nullptr);
    EXPECT_EQ(fb->dialogs().size(), 2u);
}

TEST_F(HomeSceneTest, AVideoPaysItsWholeGoldOntoTheDefault) {
    GameAdmob::getInstance()->init();
    tap(kVideo);
    EXPECT_NE(std::find(ads->shown().begin(), ads->shown().end(), kAdsRewarded), ads->shown().end());
    // The fraction is cut off, not rounded: 2.9 pays 2, giving 500 + 2 = 502, where rounding would
    // give 503.
    ads->triggerReward(kAdsRewarded, 2.9);
    EXPECT_EQ(UserData::getInstance()->getGold(), 502) << "500 when missing, plus 2";
    // The payment still lands after the home screen is gone.
    harness->runWithScene(engine::Scene::create());
    harness->step(2);
    // The second payment adds to the stored gold, 502 + 3 = 505, so the reward handler must not
    // depend on the home scene.
    ads->triggerReward(kAdsRewarded, 3);
    EXPECT_EQ(UserData::getInstance()->getGold(), 505);
}

TEST_F(HomeSceneTest, MoreGamesOpensTheEncodedDeveloperPage) {
    UrlApp app;
    std::vector<std::string> opened;
    engine::Application::setOpenURLRecorder([&opened](const std::string& url) { opened.push_back(url); });
    tap(kMore);
    // The recorder holds a reference to the local vector, so it is removed before the ASSERT,
    // which can leave the test early.
    engine::Application::setOpenURLRecorder(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/developer?id=Tessera%20Games");
}

TEST_F(HomeSceneTest, LevelsAndDailyOpenTheirLayersInAPlainScene) {
    tap(kLevels);
    harness->step();
    EXPECT_NE(dynamic_cast<ChapterView*>(shownLayer()), nullptr);

    // The first half has replaced the fixture's scene, so the daily button needs a new home
    // screen.
    harness->runWithScene(HomeScene::create());
    harness->step();
    harness->tap(kDaily[0], kDaily[1]);
    harness->step();
    EXPECT_NE(dynamic_cast<DailyView*>(shownLayer()), nullptr);
}

TEST_F(HomeSceneTest, BackEndsTheApplication) {
    // An unrelated key goes first, to show that the application ends because of Back and not
    // because of just any key press.
    harness->pressKey(engine::KeyCode::A);
    EXPECT_FALSE(harness->director()->isEnded());
    harness->pressKey(engine::KeyCode::BACK);
    EXPECT_TRUE(harness->director()->isEnded());
}

TEST_F(HomeSceneTest, SlidingOffAButtonDoesNothing) {
    harness->touchDown(kPlayNow[0], kPlayNow[1]);
    // The finger goes 200 units up from the button's centre before it lifts. The press began on
    // the button, so the release position alone must cancel it.
    harness->touchMove(kPlayNow[0], 1000);
    harness->touchUp(kPlayNow[0], 1000);
    harness->step();
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 0);
    EXPECT_EQ(harness->runningScene(), home);
}

TEST_F(HomeSceneTest, RendersTheMenu) {
    harness->enableRendering();
    harness->step();
    savePng("home");
    // A missing picture shows up as a log line and not as a failed call, so the log is what gets
    // checked.
    EXPECT_EQ(harness->logs().count("not created"), 0) << "every picture of the menu exists";
}

}  // namespace
