#pragma once
// ScreenTestWorld: a fixture base for tests of screens — a fresh game world (GameTestEnv) whose resource
// folder shows the assembled game resources (pictures, sheets, fonts, sounds; linked, not copied) next to
// the test's own level files, a headless director (engine::testing::Harness, 720 × 1280), the six sprite
// sheets loaded through GMImageManager, and the advertising and Facebook plug-ins replaced by doubles.
//
//     class MyScreenTest : public ScreenTestWorld {};
//     TEST_F(MyScreenTest, ...) { GMCommon::getInstance()->goToGameOffLine(1); harness->step(); ... }
//
// With rendering on, frame() and changedArea() let a test check what was drawn (still screens, traces
// left behind); savePng(name) writes the current frame to build/.../test-output/NAME.png to look at.
// Pictures for review come from scripts/screens, which plays tests/screens/ in the real game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

    /// The frame just drawn (rendering must be on): RGBA, top row first; empty without rendering.
    std::vector<uint8_t> frame() const {
        engine::Renderer* r = harness->renderer();
        if (!r) return {};
        return std::vector<uint8_t>(
            r->pixels(), r->pixels() + static_cast<size_t>(r->frameWidth()) * r->frameHeight() * 4);
    }

    /// The smallest rectangle, in design points (the frame is 720 x 1280, like the design), that holds
    /// every pixel in which two frames differ; Rect::ZERO when they are equal.
    engine::Rect changedArea(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
        engine::Renderer* r = harness->renderer();
        if (!r || a.size() != b.size()) return engine::Rect::ZERO;
        const int w = r->frameWidth(), h = r->frameHeight();
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = (static_cast<size_t>(y) * w + x) * 4;
                if (std::memcmp(&a[i], &b[i], 4) == 0) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) return engine::Rect::ZERO;
        // Rows count down from the top; design points count up from the bottom.
        return engine::Rect(static_cast<float>(x0), static_cast<float>(h - 1 - y1),
                            static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1));
    }

    /// `node`'s content rectangle in world (design) points, grown by one point on every side for the
    /// edges' anti-aliasing.
    static engine::Rect worldBox(const engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Rect r = node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
        return engine::Rect(r.origin.x - 1, r.origin.y - 1, r.size.width + 2, r.size.height + 2);
    }

    /// True when `inner` lies inside `outer`.
    static bool within(const engine::Rect& inner, const engine::Rect& outer) {
        return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
               inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
    }

    /// "x,y WxH", for failure messages.
    static std::string describe(const engine::Rect& r) {
        return std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " +
               std::to_string(r.size.width) + "x" + std::to_string(r.size.height);
    }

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
