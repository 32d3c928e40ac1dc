/*
 * Launches GameApplication with prepared level files and a recording audio backend, then checks
 * the state it leaves behind. Launching starts the platform services, loads the levels, applies
 * the stored music and sound switches and runs the scene made by the factory. Seed, date, services
 * and factory are therefore set on the application before launch. Results are read back from the
 * singletons, the Director and the audio records. Surface attributes and the native entry point
 * are tested apart from this launch path.
 */
#include "game/core/GameApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/NativeEntry.h"
#include "game/core/Random.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "tests/game/GameTestEnv.h"

namespace {

using Op = engine::RecordingAudioBackend::Op;

class GameApplicationTest : public ::testing::Test {
  protected:
    GameTestEnv env;
    // Held by pointer so that one test can drop it early and launch with no view in place.
    std::unique_ptr<engine::testing::Harness> harness = std::make_unique<engine::testing::Harness>();
    engine::Scene* firstScene = nullptr;

    void SetUp() override {
        // Written before launch, which reads them. The 100 offline lines give 31 loaded levels,
        // the 12 online lines give 12.
        env.writeLevelFile(kFileLevelsOffline, GameTestEnv::levelLines(100));
        env.writeLevelFile(kFileLevelsOnline, GameTestEnv::levelLines(12, 16));
    }

    void launch(GameApplication& app) {
        app.setFirstSceneFactory([this] { return firstScene = engine::Scene::create(); });
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after launch would still run.
        ASSERT_TRUE(app.applicationDidFinishLaunching());
    }
};

TEST_F(GameApplicationTest, FirstLaunchLoadsLevelsStartsTheMusicAndRunsTheFirstScene) {
    GameApplication app;
    launch(app);
    EXPECT_EQ(GMCommon::getInstance()->getLevelsOffline().size(), 31u);
    EXPECT_EQ(GMCommon::getInstance()->getLevelsOnline().size(), 12u);
    EXPECT_TRUE(SoundGame::getInstance()->getMusicOn());
    EXPECT_TRUE(SoundGame::getInstance()->getSoundOn());
    EXPECT_EQ(env.audio()->currentMusic(), "background.mp3");
    EXPECT_TRUE(env.audio()->isMusicLooping());
    EXPECT_TRUE(env.audio()->isBackgroundMusicPlaying());

    engine::Director* director = engine::Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), firstScene);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), engine::Size(720, 1280));
    // Scaled uniformly: a stretched design distorts every picture on a screen of another shape.
    EXPECT_EQ(director->getOpenGLView()->getResolutionPolicy(), engine::ResolutionPolicy::EXPAND);
    const auto& paths = engine::FileUtils::getInstance()->getSearchPaths();
    // Stepping back three from the end of a shorter list is undefined, so a short list stops the
    // test here.
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(paths.end() - 3, paths.end()),
              (std::vector<std::string>{"tutorial/", "lang/", "sound/"}));
}

TEST_F(GameApplicationTest, StoredSwitchesDecideMusicAndSound) {
    struct Case {
        bool music, sound;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        // Each pass starts from new singletons and an empty audio record; the switches are then
        // stored before launch, which reads them.
        resetAllSingletonsForTesting();
        env.audio()->clear();
        UserData::getInstance()->setMusic(c.music);
        UserData::getInstance()->setSound(c.sound);
        GameApplication app;
        launch(app);
        EXPECT_EQ(SoundGame::getInstance()->getMusicOn(), c.music);
        EXPECT_EQ(SoundGame::getInstance()->getSoundOn(), c.sound);
        EXPECT_EQ(env.audio()->isBackgroundMusicPlaying(), c.music);
        // With music off there is no play request at all, not one that is started and then
        // stopped.
        EXPECT_EQ(env.audio()->recordsOf(Op::PlayMusic).empty(), !c.music);
    }
}

TEST_F(GameApplicationTest, BackgroundAndForegroundOnlyPauseTheFrameLoop) {
    GameApplication app;
    launch(app);
    // Launch itself plays music, so its records are dropped first; the empty list checked below
    // then concerns the two app events alone.
    env.audio()->clear();
    app.applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(env.audio()->records().empty());  // music neither paused nor restarted
    EXPECT_EQ(GMCommon::getInstance()->getLevelsOffline().size(), 31u);
}

TEST_F(GameApplicationTest, TheHostsSeedAndDateReplaceTheClock) {
    GameApplication app;
    app.setRandomSeed(77);
    app.setStartDate(2024, 3, 15);
    launch(app);
    // The seed sits above the low 16 bits: 77 × 65536 + 13070 = 5059342. A random draw during
    // launch would move the state on and fail this check.
    EXPECT_EQ(Random::getInstance()->state(), (77ULL << 16) | 0x330EULL);  // seeded, nothing drawn yet
    EXPECT_EQ(GMCommon::getInstance()->getDateYear(), 2024);
    EXPECT_EQ(GMCommon::getInstance()->getDateMonth(), 3);
    EXPECT_EQ(GMCommon::getInstance()->getDateDay(), 15);
}

TEST_F(GameApplicationTest, PlatformServicesStartInOrderBeforeTheLevels) {
    std::vector<std::string> calls;
    auto hook = [&](const char* name) {
        // name is copied into the returned hook because the parameter is gone by the time the hook
        // runs; calls is held by reference and outlives the application.
        return [&calls, name] {
            calls.push_back(name);
            calls.push_back(GMCommon::getInstance()->getLevelsOffline().empty() ? "no levels" : "levels");
        };
    };
    GameApplication app;
    app.setPlatformServices({hook("advertising"), hook("facebook"), hook("review")});
    launch(app);
    EXPECT_EQ(calls, (std::vector<std::string>{"advertising", "no levels", "facebook", "no levels", "review",
                                               "no levels"}));
}

TEST_F(GameApplicationTest, WithoutAViewOneIsCreatedAndAMissingSceneFallsBack) {
    // Dropping the harness and the Director leaves no view, so launch has to create one, 720 ×
    // 1280 in size.
    harness.reset();
    engine::Director::destroyInstance();
    GameApplication app;
    app.setFirstSceneFactory([] { return nullptr; });
    engine::LogCapture log;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    engine::Director* director = engine::Director::getInstance();
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(720, 1280));
    EXPECT_NE(director->getRunningScene(), nullptr);
    EXPECT_TRUE(log.contains("GameApplication: the first-scene factory made no scene"));
    // With the harness gone, the test itself has to destroy the Director it caused to be made.
    engine::Director::destroyInstance();
}

TEST_F(GameApplicationTest, AsksForAnRgba8SurfaceWithDepthAndStencil) {
    GameApplication app;
    app.initGLContextAttrs();
    const engine::GLContextAttrs& a = app.getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{a.r, a.g, a.b, a.a, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

TEST_F(GameApplicationTest, TheNativeEntryPointHoldsOneApplication) {
    engine::LogCapture log;
    glyphmazeAppInit(nullptr);
    GameApplication* first = heldGameApplication();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine::Application::getInstance(), first);
    EXPECT_TRUE(log.contains("main: "));

    // A second start is allowed. The first pointer is not used again, since the held application
    // may now be another one.
    glyphmazeAppInit(nullptr);
    ASSERT_NE(heldGameApplication(), nullptr);
    EXPECT_EQ(engine::Application::getInstance(), heldGameApplication());

    // Releasing empties the holder and also leaves the engine without a current application.
    releaseHeldGameApplication();
    EXPECT_EQ(heldGameApplication(), nullptr);
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

}  // namespace
