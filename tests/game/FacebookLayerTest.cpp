/*
 * Checks how the share layer turns requests into Facebook dialogs, with a test double standing in
 * for the plugin. The fixture installs the double first and then runs an empty scene, so a layer
 * created on that scene registers with the double as its listener. Share requests end up as
 * entries in the double's dialog list, which the tests read back. A screen capture completes only
 * when the harness steps a frame, so what it leaves behind is checked after step().
 */
#include "game/platform/FacebookLayer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"
#include "plugins/facebook/FacebookDouble.h"
#include "tests/game/GameTestEnv.h"

using plugins::FacebookShareInfo;

namespace {

class FacebookLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fb = plugins::FacebookDouble::install();
        harness.runWithScene(engine::Scene::create());
    }
    void TearDown() override { plugins::FacebookPlugin::install(nullptr); }

    engine::Scene* scene() { return harness.runningScene(); }

    // Declared before the harness, so it is built first and destroyed last, and its folders
    // outlast the running scene.
    GameTestEnv env;
    engine::testing::Harness harness;
    plugins::FacebookDouble* fb = nullptr;
    int callbacks = 0;
};

TEST_F(FacebookLayerTest, OneLayerPerHostFoundAgainByItsTag) {
    FacebookLayer* first = FacebookLayer::getOrCreate(scene());
    FacebookLayer* second = FacebookLayer::getOrCreate(scene());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(scene()->getChildByTag(kTagFacebookLayer), first);
    // The count proves that the second call found the first layer instead of adding another under
    // the same tag.
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
    EXPECT_EQ(FacebookLayer::getOrCreate(nullptr), nullptr);
}

TEST_F(FacebookLayerTest, TheNewestLayerListensAndADestroyedOneStops) {
    FacebookLayer* a = FacebookLayer::getOrCreate(scene());
    EXPECT_EQ(fb->getListener(), a);
    // The lookup goes by host, so a node inside the same scene gets a layer of its own, and that
    // one takes over as listener.
    engine::Node* other = engine::Node::create();
    scene()->addChild(other);
    FacebookLayer* b = FacebookLayer::getOrCreate(other);
    EXPECT_EQ(fb->getListener(), b);
    a->removeFromParent();  // not the listener any more: leaves b in place
    // Removal alone can leave a layer alive until the frame ends; the step lets it go before the
    // listener is checked.
    harness.step();
    EXPECT_EQ(fb->getListener(), b);
    // Taking the host away takes b with it, and as b is the current listener, the slot is cleared.
    other->removeFromParent();
    harness.step();
    EXPECT_EQ(fb->getListener(), nullptr);
    fb->triggerShareSuccess();  // a late notification reaches nothing
    fb->triggerShareCancel();
}

TEST_F(FacebookLayerTest, ALinkShareAsksForTheStorePage) {
    FacebookLayer::getOrCreate(scene())->onShareLink(nullptr);
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(fb->dialogs().size(), 1u);
    const FacebookShareInfo& info = fb->dialogs()[0];
    EXPECT_EQ(info.type, FacebookShareInfo::Type::LINK);
    EXPECT_EQ(info.link, "https://play.google.com/store/apps/details?id=com.tessera.glyphmaze");
    EXPECT_EQ(info.title, "Glyphmaze3");
    EXPECT_EQ(info.text, "Train your brain and test vocabulary");
    EXPECT_EQ(info.image, GameConfig::kSharePictureUrl);
    fb->triggerShareFailed();  // outcomes are ignored
}

TEST_F(FacebookLayerTest, AScreenshotIsWrittenAndSharedByItsFullPath) {
    harness.enableRendering();
    FacebookLayer* layer = FacebookLayer::getOrCreate(scene());
    layer->onCaptureScreen(nullptr, [this] { ++callbacks; });
    EXPECT_EQ(callbacks, 0) << "the capture completes after the next frame";
    harness.step();
    const std::string path = env.dataDir() + "/screen.png";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(callbacks, 1);
    ASSERT_EQ(fb->dialogs().size(), 1u);
    EXPECT_EQ(fb->dialogs()[0].type, FacebookShareInfo::Type::PHOTO);
    // Compared as paths, not strings, so a doubled separator between folder and file name makes no
    // difference.
    EXPECT_EQ(std::filesystem::path(fb->dialogs()[0].image), std::filesystem::path(path));
    EXPECT_TRUE(fb->dialogs()[0].link.empty());
    EXPECT_TRUE(fb->dialogs()[0].title.empty());
}

TEST_F(FacebookLayerTest, TwoRequestsKeepTheLastCallbackAndOpenTwoDialogs) {
    harness.enableRendering();
    FacebookLayer* layer = FacebookLayer::getOrCreate(scene());
    int first = 0;
    layer->onCaptureScreen(nullptr, [&] { ++first; });
    // Both requests are made before a frame passes. The layer keeps one callback, so this one
    // replaces the first, yet both captures complete and each runs it: 0 calls for the first, 2
    // for the second.
    layer->onCaptureScreen(nullptr, [this] { ++callbacks; });
    harness.step();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(fb->dialogs().size(), 2u);
}

TEST_F(FacebookLayerTest, AFailedCaptureOpensNoDialogButRunsTheCallback) {
    harness.enableRendering();
    // A plain file where the folder should be: nothing can be written below it.
    env.writeResource("blocker", "x");
    engine::FileUtils::getInstance()->setWritablePath(env.resDir() + "/blocker/");
    FacebookLayer::getOrCreate(scene())->onCaptureScreen(nullptr, [this] { ++callbacks; });
    harness.step();
    // The callback means that the attempt is over, not that it worked; it gets no argument that
    // tells the two apart.
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(fb->dialogs().empty());
}

TEST_F(FacebookLayerTest, WithoutDrawingTheCaptureFailsAndTheCallbackStillRuns) {
    // Rendering is left off on purpose: with no drawn frame there is nothing to capture.
    FacebookLayer::getOrCreate(scene())->onCaptureScreen(nullptr, [this] { ++callbacks; });
    harness.step();
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(fb->dialogs().empty());
    EXPECT_TRUE(harness.logs().contains("FacebookLayer: nothing is drawn"));
}

TEST_F(FacebookLayerTest, ALayerGoneBeforeTheCaptureCompletesIsNotCalled) {
    harness.enableRendering();
    FacebookLayer* layer = FacebookLayer::getOrCreate(scene());
    harness.step();  // the scene is its only owner now
    layer->onCaptureScreen(nullptr, [this] { ++callbacks; });
    layer->removeFromParent();
    // One frame is enough for a capture to complete; the second shows that nothing arrives late
    // either.
    harness.step(2);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(fb->dialogs().empty());
}

}  // namespace
