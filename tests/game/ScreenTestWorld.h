#pragma once
// ScreenTestWorld: a fixture base for tests of screens — a fresh game world (GameTestEnv) whose resource
// folder shows the assembled game resources (pictures, sheets, fonts, sounds; linked, not copied) next to
// the test's own level files, a headless director (engine::testing::Harness, 720 × 1280), the six sprite
// sheets loaded through GMImageManager, and the advertising and Facebook plug-ins replaced by doubles.
//
//     class MyScreenTest : public ScreenTestWorld {};
//     TEST_F(MyScreenTest, ...) { GMCommon::getInstance()->goToGameOffLine(1); harness->step(); ... }
//
// savePng(name) writes the current frame to build/.../test-output/NAME.png to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/facebook/FacebookDouble.h"
#include "tests/game/GameTestEnv.h"

class ScreenTestWorld : public ::testing::Test {
  protected:
    ScreenTestWorld() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(GLYPHMAZE_RES_DIR, ignored)) {
            fs::create_symlink(entry.path(), fs::path(env.resDir()) / entry.path().filename(), ignored);
        }
        ads = plugins::AdsDouble::install();
        fb = plugins::FacebookDouble::install();
        harness = std::make_unique<engine::testing::Harness>();
        harness->runWithScene(engine::Scene::create());
        loadSheets();
    }

    ~ScreenTestWorld() override {
        harness.reset();
        resetAllSingletonsForTesting();  // listeners unregister before their plug-ins go
        plugins::AdsPlugin::install(nullptr);
        plugins::FacebookPlugin::install(nullptr);
    }

    /// Level files: `offline` chapter levels and `online` challenge puzzles, loaded into GMCommon.
    void useLevels(const std::vector<std::string>& offline, const std::vector<std::string>& online) {
        env.writeLevelFile(kFileLevelsOffline, offline);
        env.writeLevelFile(kFileLevelsOnline, online);
        GMCommon::getInstance()->loadLevelsOffline();
        GMCommon::getInstance()->readDataChallenge();
    }

    engine::Scene* scene() const { return harness->runningScene(); }

    /// Writes the frame just drawn (rendering must be on) to test-output/NAME.png.
    void savePng(const std::string& name) {
        engine::Renderer* r = harness->renderer();
        if (!r) return;
        const int w = r->frameWidth(), h = r->frameHeight();
        std::vector<uint8_t> px(r->pixels(), r->pixels() + static_cast<size_t>(w) * h * 4);
        engine::Image image;
        if (!image.initWithRawData(std::move(px), w, h, true)) return;
        std::string dir = std::string(GLYPHMAZE_BINARY_DIR) + "/test-output";
        std::filesystem::create_directories(dir);
        image.saveToFile(dir + "/" + name + ".png");
    }

    GameTestEnv env;
    std::unique_ptr<engine::testing::Harness> harness;
    plugins::AdsDouble* ads = nullptr;
    plugins::FacebookDouble* fb = nullptr;

  private:
    void loadSheets() {
        const GMPlistLoadingData sheets[] = {{kPath_Buton, kKey_Button},    {kPath_Shop, kKey_Shop},
                                             {kPath_Word, kKey_Word},       {kPath_Stage, kKey_Stage},
                                             {kPath_UI_Word, kKey_UI_Word}, {kPath_Daily, kKey_Daily}};
        int loaded = 0;
        for (const GMPlistLoadingData& sheet : sheets) {
            GMImageManager::getInstance()->load_plist(
                sheet.path, sheet.key, [&loaded](const std::string&, const std::string&) { ++loaded; });
        }
        for (int frame = 0; frame < 600 && loaded < 6; ++frame) harness->step();
        EXPECT_EQ(loaded, 6) << "the sprite sheets did not load from " << GLYPHMAZE_RES_DIR;
    }
};
