#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;

namespace {

class TextureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_ = std::make_unique<engine::testing::Harness>(Size{32, 32}, Size{32, 32});
        FileUtils::getInstance()->setResourceRoot(rendertest::resourceRoot());
        harness_->runWithScene(Scene::create());
    }
    void TearDown() override {
        TextureCache::destroyInstance();
        harness_.reset();
        SpriteFrameCache::destroyInstance();
        FileUtils::destroyInstance();
    }
    std::unique_ptr<engine::testing::Harness> harness_;
};

}  // namespace

TEST_F(TextureCacheTest, AsyncLoadCompletesNextFrameOnTheMainThreadOnce) {
    TextureCache* cache = TextureCache::getInstance();
    const std::thread::id main = std::this_thread::get_id();
    int calls = 0, secondCalls = 0;
    Texture2D* got = nullptr;
    cache->addImageAsync("sheet_rotated.png", [&](Texture2D* t) {
        ++calls, got = t;
        EXPECT_EQ(std::this_thread::get_id(), main);
    });
    cache->addImageAsync("sheet_rotated.png", [&](Texture2D*) { ++secondCalls; });  // same file, one decode
    EXPECT_EQ(calls, 0);  // never inside the call for an image not cached yet
    harness_->step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(secondCalls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getPixelsWide(), 32);
    EXPECT_EQ(cache->getTextureForKey("sheet_rotated.png"), got);
    harness_->step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);

    // Cached: completes at once, inside the call.
    int now = 0;
    cache->addImageAsync("sheet_rotated.png", [&](Texture2D* t) { now += t == got; });
    EXPECT_EQ(now, 1);
}

TEST_F(TextureCacheTest, FailedAsyncLoadCompletesWithNullAndALogLine) {
    TextureCache* cache = TextureCache::getInstance();
    int calls = 0;
    bool gotNull = false;
    for (const char* bad : {"missing.png", "truncated.png", "not_a_png.png"})
        cache->addImageAsync(bad, [&](Texture2D* t) { ++calls, gotNull = t == nullptr; });
    harness_->logs().clear();
    harness_->step();
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(gotNull);
    EXPECT_EQ(harness_->logs().count("TextureCache: "), 3);
    EXPECT_EQ(cache->textureCount(), 0u);
}

// A file the worker cannot read (here: far larger than any picture) fails on the worker, but the line
// saying so is logged on the main thread when the load completes: log sinks are never called from the
// worker, where they would race with the main thread's.
TEST_F(TextureCacheTest, TheDecodeWorkerNeverLogs) {
    char folder[] = "/tmp/glyphmaze-texture-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string huge = std::string(folder) + "/huge.png";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(::truncate(huge.c_str(), off_t{600} * 1024 * 1024), 0);  // sparse: takes no room
    FileUtils::getInstance()->setResourceRoot(folder);
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    const int sink = addLogSink([&](const std::string&) {
        if (std::this_thread::get_id() != main) ++offMain;
    });
    TextureCache* cache = TextureCache::getInstance();
    int calls = 0;
    cache->addImageAsync("huge.png", [&](Texture2D* t) { calls += t == nullptr; });
    harness_->logs().clear();
    for (int i = 0; i < 30 && calls == 0; ++i) harness_->step();
    removeLogSink(sink);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(offMain.load(), 0) << "a line was logged on the worker";
    EXPECT_EQ(harness_->logs().count("TextureCache: cannot load \"huge.png\""), 1);
    EXPECT_EQ(harness_->logs().lines().size(), 1u);
    ::unlink(huge.c_str());
    ::rmdir(folder);
}

TEST_F(TextureCacheTest, UnboundLoadNeverCallsBack) {
    TextureCache* cache = TextureCache::getInstance();
    int calls = 0;
    cache->addImageAsync("premult.png", [&](Texture2D*) { ++calls; });
    cache->unbindAllImageAsync();
    harness_->step(2);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(cache->getTextureForKey("premult.png"), nullptr);  // the decode itself was kept
}

TEST_F(TextureCacheTest, SheetLoadsAsynchronouslyIntoAPrivateCache) {
    SpriteFrameCache privateCache;
    int done = 0;
    privateCache.addSpriteFramesWithFileAsync("sheet_rotated.plist", [&](bool ok) { done += ok; });
    EXPECT_EQ(done, 0);
    EXPECT_EQ(privateCache.getSpriteFrameByName("plain.png"), nullptr);
    harness_->step();
    EXPECT_EQ(done, 1);
    EXPECT_NE(privateCache.getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"), nullptr);
}

TEST_F(TextureCacheTest, PurgeKeepsTexturesInUse) {
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* used = cache->addImage("premult.png");
    Texture2D* unused = cache->addImage("sheet_rotated.png");
    ASSERT_TRUE(used && unused);
    RefPtr<Texture2D> hold(used);
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("premult.png"), used);
    EXPECT_EQ(cache->getTextureForKey("sheet_rotated.png"), nullptr);
}

TEST_F(TextureCacheTest, TextureTakesPremultipliedPixelsAndCopiesStraightOnes) {
    const std::vector<uint8_t> straight = {200, 100, 50, 128, 10, 20, 30, 255};
    const uint32_t expected[] = {0x80193264u, 0xff1e140au};  // 200·128/255 = 100, 100 → 50, 50 → 25
    struct Case {
        bool premultiplyFirst;
        bool imageKeepsPixels;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.initWithRawData(straight, 2, 1));
        if (c.premultiplyFirst) image.premultiplyAlpha();
        RefPtr<Texture2D> tex(new Texture2D());
        tex->release();
        ASSERT_TRUE(tex->initWithImage(std::move(image)));
        ASSERT_EQ(tex->getPixelsWide(), 2);
        EXPECT_EQ(tex->getTexels()[0], expected[0]);
        EXPECT_EQ(tex->getTexels()[1], expected[1]);
        EXPECT_EQ(image.isEmpty(), !c.imageKeepsPixels);
    }
    // Through the cache: the image handed over by value leaves it; the one lent stays whole.
    Image lent;
    ASSERT_TRUE(lent.initWithRawData(straight, 2, 1, /*premultiplied=*/false));
    lent.premultiplyAlpha();
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage(lent, "lent");
    ASSERT_TRUE(a);
    EXPECT_FALSE(lent.isEmpty());
    Texture2D* b = cache->addImage(std::move(lent), "given");
    ASSERT_TRUE(b);
    EXPECT_TRUE(lent.isEmpty());
    EXPECT_TRUE(std::equal(a->getTexels(), a->getTexels() + 2, b->getTexels()));
}
