// GMLoadingScene: the sheet chain, the time-driven percentage and the exit to the home screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "game/core/GMConstants.h"
#include "game/screens/GMLoadingScene.h"
#include "game/ui/GMImageManager.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/facebook/FacebookDouble.h"
#include "tests/game/GameTestEnv.h"

namespace {

using engine::testing::Harness;

/// Sheet requests that the test completes by hand (or never).
struct Requests {
    struct Request {
        std::string path, key;
        GMLoadingScene::LoadDone done, failed;
    };
    std::vector<Request> list;
    void complete(size_t i) {
        Request& r = list.at(i);
        auto done = std::move(r.done);
        r.failed = nullptr;
        done(r.path, r.key);
    }
    /// The sheet cannot be loaded (its loader has said why).
    void fail(size_t i) {
        Request& r = list.at(i);
        auto failed = std::move(r.failed);
        r.done = nullptr;
        failed(r.path, r.key);
    }
};

/// The loading scene with a hand-driven loader and a count of label updates.
class ManualLoadingScene : public GMLoadingScene {
  public:
    static ManualLoadingScene* create(std::shared_ptr<Requests> requests, std::shared_ptr<int> labelSets) {
        auto* scene = new ManualLoadingScene(std::move(requests), std::move(labelSets));
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }

  protected:
    ManualLoadingScene(std::shared_ptr<Requests> requests, std::shared_ptr<int> labelSets)
        : requests_(std::move(requests)), labelSets_(std::move(labelSets)) {}

    SheetLoader makeSheetLoader() const override {
        std::shared_ptr<Requests> requests = requests_;  // not the scene: the chain may outlive it
        return [requests](const std::string& path, const std::string& key, LoadDone done, LoadDone failed) {
            requests->list.push_back({path, key, std::move(done), std::move(failed)});
        };
    }
    void setLabelPercent(int percent) override {
        ++*labelSets_;
        GMLoadingScene::setLabelPercent(percent);
    }

  private:
    std::shared_ptr<Requests> requests_;
    std::shared_ptr<int> labelSets_;
};

class LoadingSceneTest : public ::testing::Test {
  protected:
    LoadingSceneTest() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(GLYPHMAZE_RES_DIR, ignored)) {
            fs::create_symlink(entry.path(), fs::path(env.resDir()) / entry.path().filename(), ignored);
        }
        plugins::AdsDouble::install();
        plugins::FacebookDouble::install();
        harness = std::make_unique<Harness>();
    }
    ~LoadingSceneTest() override {
        // A completion that never came holds the chain, whose loader holds the list: drop them.
        requests->list.clear();
        harness.reset();
        resetAllSingletonsForTesting();
        plugins::AdsPlugin::install(nullptr);
        plugins::FacebookPlugin::install(nullptr);
    }

    std::string runningType() const {
        engine::Scene* s = harness->runningScene();
        return s ? s->getTypeName() : "";
    }
    std::string nextType() const {
        engine::Scene* s = harness->director()->getNextScene();
        return s ? s->getTypeName() : "";
    }

    GameTestEnv env;
    std::unique_ptr<Harness> harness;
    std::shared_ptr<Requests> requests = std::make_shared<Requests>();
};

const std::vector<std::pair<std::string, std::string>> kSheets = {
    {"buttons.plist", "buttons"}, {"shop.plist", "shop"},         {"word.plist", "word"},
    {"stage.plist", "stage"},     {"UI_words.plist", "UI_words"}, {"daily.plist", "daily"}};

std::string loadedLine(const std::string& path, const std::string& key) {
    return "GMLoadingScene::load res success :: " + path + " :: " + key;
}

TEST_F(LoadingSceneTest, FastSheetsLeaveOnTheNextFrameAtALowPercentage) {
    GMLoadingScene* scene = GMLoadingScene::createScene();
    ASSERT_NE(scene, nullptr);
    harness->runWithScene(scene);
    EXPECT_EQ(scene->getLoadingLabel()->getString(), "Loading 0 %");

    int loadedAt = -1, frames = 0;
    int percentWhenLeaving = -1;
    while (runningType() == "GMLoadingScene" && frames < 120) {
        harness->step();
        ++frames;
        if (loadedAt < 0 && scene->isAllLoaded()) loadedAt = frames;
        if (percentWhenLeaving < 0 && nextType() == "HomeScene")
            percentWhenLeaving = scene->getShownPercent();
    }
    ASSERT_GT(loadedAt, 0) << "the six sheets did not arrive";
    EXPECT_LE(loadedAt, 60) << "within the first second";
    EXPECT_EQ(runningType(), "HomeScene");
    // The exit test of the frame after the last completion hands over; the director switches a frame on.
    EXPECT_LE(frames, loadedAt + 2);
    EXPECT_GE(percentWhenLeaving, 0);
    EXPECT_LE(percentWhenLeaving, 9);

    // Six lines, in queue order, path then key.
    std::vector<std::string> loaded;
    for (const std::string& line : harness->logs().lines())
        if (line.find("GMLoadingScene::load res success") != std::string::npos) loaded.push_back(line);
    ASSERT_EQ(loaded.size(), kSheets.size());
    for (size_t i = 0; i < kSheets.size(); ++i) {
        EXPECT_NE(loaded[i].find(loadedLine(kSheets[i].first, kSheets[i].second)), std::string::npos)
            << loaded[i];
        EXPECT_TRUE(GMImageManager::getInstance()->isSheetLoaded(kSheets[i].first));
    }
}

TEST_F(LoadingSceneTest, SheetsAreRequestedOneAtATimeInQueueOrder) {
    auto labelSets = std::make_shared<int>(0);
    harness->runWithScene(ManualLoadingScene::create(requests, labelSets));
    EXPECT_TRUE(requests->list.empty()) << "the first frame waits for no sheet";
    harness->step();
    for (size_t i = 0; i < kSheets.size(); ++i) {
        ASSERT_EQ(requests->list.size(), i + 1) << "the next sheet waits for the previous one";
        EXPECT_EQ(requests->list[i].path, kSheets[i].first);
        EXPECT_EQ(requests->list[i].key, kSheets[i].second);
        harness->step(3);
        requests->complete(i);
    }
    EXPECT_EQ(requests->list.size(), kSheets.size());
    EXPECT_EQ(harness->logs().count("GMLoadingScene::load res success"), 6);
}

TEST_F(LoadingSceneTest, AStuckSheetCountsTenPerSecondAndLeavesAtOneHundred) {
    auto labelSets = std::make_shared<int>(0);
    auto* scene = ManualLoadingScene::create(requests, labelSets);
    harness->runWithScene(scene);
    harness->step();        // the first frame asks for the first sheet
    requests->complete(0);  // buttons arrives; shop never does
    ASSERT_EQ(requests->list.size(), 2u);

    int frame = 1, lastPercent = 0, leftAt = -1;
    while (leftAt < 0 && frame < 700) {
        harness->step();
        ++frame;
        const int shown = scene->getShownPercent();
        // Ten per second of frame time (1/60 s frames: one percent per six frames), never backwards.
        EXPECT_LE(std::abs(shown - frame / 6), 1) << "frame " << frame;
        EXPECT_GE(shown, lastPercent);
        lastPercent = shown;
        char expected[32];
        std::snprintf(expected, sizeof expected, "Loading %d %%", shown);
        EXPECT_EQ(scene->getLoadingLabel()->getString(), expected);
        if (nextType() == "HomeScene") leftAt = frame;
        if (frame == 60) {
            EXPECT_NEAR(shown, 10, 1);
        }
    }
    EXPECT_NEAR(leftAt, 600, 1);
    EXPECT_EQ(scene->getShownPercent(), 100) << "leaves on the frame that reaches 100 %";
    // One label update per whole percent over ~600 frames.
    EXPECT_EQ(*labelSets, 100);
    harness->step();
    EXPECT_EQ(runningType(), "HomeScene");
    EXPECT_EQ(requests->list.size(), 2u) << "later sheets were not requested by the stuck chain";
}

TEST_F(LoadingSceneTest, ALateCompletionSkipsTheDepartedSceneAndTheRestKeepLoading) {
    auto labelSets = std::make_shared<int>(0);
    harness->runWithScene(ManualLoadingScene::create(requests, labelSets));
    harness->step();
    requests->complete(0);
    harness->advance(10.f);
    harness->step(2);
    ASSERT_EQ(runningType(), "HomeScene");
    harness->step(2);  // the loading scene has been released by now

    // The shop sheet arrives late: the chain, not the scene, takes it and asks for the next one.
    requests->complete(1);
    ASSERT_EQ(requests->list.size(), 3u);
    EXPECT_EQ(requests->list[2].path, "word.plist");
    for (size_t i = 2; i < kSheets.size(); ++i) {
        ASSERT_EQ(requests->list.size(), i + 1);
        EXPECT_EQ(requests->list[i].path, kSheets[i].first);
        requests->complete(i);
    }
    EXPECT_EQ(requests->list.size(), kSheets.size()) << "nothing beyond the six sheets";
    EXPECT_EQ(harness->logs().count("GMLoadingScene::load res success"), 6);
    EXPECT_EQ(runningType(), "HomeScene");
}

// Any sheet that cannot be loaded is skipped without a line of the scene's own: the chain goes on, the
// later sheets load, and the scene leaves once the last one has reported — before or after it left.
TEST_F(LoadingSceneTest, ASheetThatCannotLoadIsSkippedAndTheRestLoad) {
    for (size_t bad = 0; bad < kSheets.size(); ++bad) {
        SCOPED_TRACE(kSheets[bad].first);
        requests->list.clear();
        harness->logs().clear();
        auto labelSets = std::make_shared<int>(0);
        auto* scene = ManualLoadingScene::create(requests, labelSets);
        harness->runWithScene(scene);
        harness->step();
        for (size_t i = 0; i < kSheets.size(); ++i) {
            ASSERT_EQ(requests->list.size(), i + 1);
            EXPECT_EQ(requests->list[i].path, kSheets[i].first);
            if (i == bad)
                requests->fail(i);
            else
                requests->complete(i);
        }
        EXPECT_TRUE(scene->isAllLoaded());
        EXPECT_EQ(harness->logs().count("GMLoadingScene::load res success"), 5);
        EXPECT_EQ(harness->logs().count(loadedLine(kSheets[bad].first, kSheets[bad].second)), 0);
        EXPECT_EQ(harness->logs().count("GMLoadingScene"), 5) << "the skip adds no line of its own";
        harness->step(2);
        EXPECT_EQ(runningType(), "HomeScene");
    }
    // The same after the scene has left at 100 %: the departed chain skips the sheet too.
    requests->list.clear();
    harness->runWithScene(ManualLoadingScene::create(requests, std::make_shared<int>(0)));
    harness->step();
    harness->advance(10.f);
    harness->step(4);
    ASSERT_EQ(runningType(), "HomeScene");
    requests->fail(0);
    for (size_t i = 1; i < kSheets.size(); ++i) {
        ASSERT_EQ(requests->list.size(), i + 1);
        requests->complete(i);
    }
    EXPECT_EQ(requests->list.size(), kSheets.size());
}

TEST_F(LoadingSceneTest, RealSheetsLeftBehindStillLoadForLaterScreens) {
    // A departed scene leaves its chain on the real manager: every sheet ends up registered.
    auto* scene = GMLoadingScene::createScene();
    harness->runWithScene(scene);
    scene->loadFinish();  // leave before the first sheet has arrived
    for (int i = 0; i < 30; ++i) harness->step();
    EXPECT_EQ(runningType(), "HomeScene");
    for (const auto& sheet : kSheets) EXPECT_TRUE(GMImageManager::getInstance()->isSheetLoaded(sheet.first));
}

// Only the sheets the home screen shows are decoded before its first frame: the others are registered
// (every screen can be built at once) on stand-ins, whose texels land within two frames after it.
TEST_F(LoadingSceneTest, TheHomeScreenDrawsNoStandInAndTheOtherSheetsLandRightAfterIt) {
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    harness->enableRendering();
    harness->runWithScene(GMLoadingScene::createScene());
    for (int i = 0; i < 60 && runningType() != "HomeScene"; ++i) harness->step();
    ASSERT_EQ(runningType(), "HomeScene");  // entered and drawn in this frame

    std::vector<engine::Node*> open = {harness->runningScene()};
    int sprites = 0;
    while (!open.empty()) {
        engine::Node* node = open.back();
        open.pop_back();
        open.insert(open.end(), node->getChildren().begin(), node->getChildren().end());
        if (auto* sprite = dynamic_cast<engine::Sprite*>(node); sprite && sprite->getTexture()) {
            ++sprites;
            EXPECT_FALSE(textures->isStandIn(sprite->getTexture()))
                << sprite->getTexture()->getPath()
                << ": a sheet the home screen shows must be decoded before it";
        }
    }
    EXPECT_GT(sprites, 5);
    auto textureOf = [](const std::string& plist) {
        return engine::TextureCache::getInstance()->getTextureForKey(plist.substr(0, plist.size() - 6) +
                                                                     ".png");
    };
    for (const auto& [plist, key] : kSheets) {
        SCOPED_TRACE(plist);
        EXPECT_TRUE(GMImageManager::getInstance()->isSheetLoaded(plist));
        ASSERT_NE(textureOf(plist), nullptr);
        EXPECT_EQ(textures->isStandIn(textureOf(plist)), !GMLoadingScene::isShownByHome(plist));
    }
    EXPECT_FALSE(GMLoadingScene::isShownByHome(kPath_Word)) << "the board's sheet waits";

    harness->step(2);
    EXPECT_EQ(textures->pendingAsyncCount(), 0u);
    for (const auto& [plist, key] : kSheets) {
        SCOPED_TRACE(plist);
        EXPECT_FALSE(textures->isStandIn(textureOf(plist)));
        EXPECT_GT(textureOf(plist)->getPixelsWide(), 0);
    }
}

}  // namespace
