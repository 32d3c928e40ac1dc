/*
 * Loads pictures into the shared texture cache and checks when, on which thread and with what
 * result each request completes. A request is handed to a worker for decoding, and its callback
 * runs on the main thread while the harness steps, so tests make a request, step, and then look at
 * counters set by the callback. A file marked for later decoding first completes as an empty
 * texture that is filled in place once decoding is started. Failures show as null textures, log
 * lines or a texture that stays empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "PlatformTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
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
        // Drops the resource root as well, since some tests point it at a temporary folder of
        // their own.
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
    // One step has to complete both requests, however long the decode takes, so the frame cannot
    // pass by a decode that is still running.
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
    // Adds one only if the callback runs and brings the same texture object as the first load.
    cache->addImageAsync("sheet_rotated.png", [&](Texture2D* t) { now += t == got; });
    EXPECT_EQ(now, 1);
}

TEST_F(TextureCacheTest, FailedAsyncLoadCompletesWithNullAndALogLine) {
    TextureCache* cache = TextureCache::getInstance();
    int calls = 0;
    bool gotNull = false;
    // Three ways to fail: no such file, a picture cut short, and content that is not a picture.
    // Each has to answer with null.
    for (const char* bad : {"missing.png", "truncated.png", "not_a_png.png"})
        cache->addImageAsync(bad, [&](Texture2D* t) { ++calls, gotNull = t == nullptr; });
    // Cleared after the requests are made, so the lines counted below belong to the completion and
    // not to the asking.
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
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the X
    // characters.
    char folder[] = "/tmp/glyphmaze-texture-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string huge = std::string(folder) + "/huge.png";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Extends the empty file to 600 MB without writing any data.
    ASSERT_EQ(::truncate(huge.c_str(), off_t{600} * 1024 * 1024), 0);  // sparse: takes no room
    FileUtils::getInstance()->setResourceRoot(folder);
    const std::thread::id main = std::this_thread::get_id();
    // Atomic because a sink called from the worker would change it while the main thread runs.
    std::atomic<int> offMain{0};
    const int sink = addLogSink([&](const std::string&) {
        if (std::this_thread::get_id() != main) ++offMain;
    });
    TextureCache* cache = TextureCache::getInstance();
    int calls = 0;
    cache->addImageAsync("huge.png", [&](Texture2D* t) { calls += t == nullptr; });
    harness_->logs().clear();
    // Bounded, so that a load that never completes fails the check on calls instead of hanging the
    // test.
    for (int i = 0; i < 30 && calls == 0; ++i) harness_->step();
    // The sink refers to locals of this test and must be gone before they are.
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
    // Lets go of the callbacks only. The worker's result still enters the cache, so a later
    // request finds it there.
    cache->unbindAllImageAsync();
    harness_->step(2);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(cache->getTextureForKey("premult.png"), nullptr);  // the decode itself was kept
}

TEST_F(TextureCacheTest, SheetLoadsAsynchronouslyIntoAPrivateCache) {
    SpriteFrameCache privateCache;
    int done = 0;
    // Adds one only on success, so the 1 below means one completion that went well.
    privateCache.addSpriteFramesWithFileAsync("sheet_rotated.plist", [&](bool ok) { done += ok; });
    EXPECT_EQ(done, 0);
    // No frame may show before completion, or a caller could draw from a sheet that is only half
    // loaded.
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
    // Holds a reference besides the cache's own, which is what marks the texture as in use. The
    // other texture has none, and after the purge its pointer must not be followed, so it is
    // looked up by key.
    RefPtr<Texture2D> hold(used);
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("premult.png"), used);
    EXPECT_EQ(cache->getTextureForKey("sheet_rotated.png"), nullptr);
}

TEST_F(TextureCacheTest, TextureTakesPremultipliedPixelsAndCopiesStraightOnes) {
    const std::vector<uint8_t> straight = {200, 100, 50, 128, 10, 20, 30, 255};
    // Packed as alpha, blue, green, red from the highest byte down: 0x80193264 is alpha 128, blue
    // 25, green 50, red 100. The second pixel is opaque, so multiplying leaves it unchanged.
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
        // Gives back the reference that came with creation, leaving tex as the only owner.
        tex->release();
        // The move only permits the texture to take the pixels. Premultiplied ones are taken and
        // leave the image empty; straight ones are multiplied into a copy, and the image keeps its
        // own.
        ASSERT_TRUE(tex->initWithImage(std::move(image)));
        ASSERT_EQ(tex->getPixelsWide(), 2);
        EXPECT_EQ(tex->getTexels()[0], expected[0]);
        EXPECT_EQ(tex->getTexels()[1], expected[1]);
        EXPECT_EQ(image.isEmpty(), !c.imageKeepsPixels);
    }
    // Through the cache: the image handed over by value leaves it; the one lent stays whole.
    Image lent;
    ASSERT_TRUE(lent.initWithRawData(straight, 2, 1, /*premultiplied=*/false));
    // Only premultiplied pixels can be handed over without a copy, so this is needed for the image
    // to end up empty after the move below.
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

// A file decoded later: its sheet's frames are cut from an empty stand-in at once, the stand-in draws
// nothing (and is not decoded) until the decodes start, and then the texels land in the same texture
// object, so the frame and the sprite holding it draw the picture without being told. A stand-in asked
// for after the start completes with its texels already in.
TEST_F(TextureCacheTest, ALaterFileCompletesAsAStandInThatTakesItsTexelsInPlace) {
    TextureCache* cache = TextureCache::getInstance();
    Renderer* renderer = harness_->enableRendering();
    // Has to come before the sheet is loaded, otherwise its picture would be decoded in the
    // ordinary way.
    cache->decodeLater("sheet_rotated.png");
    SpriteFrameCache sheets;
    int done = 0;
    sheets.addSpriteFramesWithFileAsync("sheet_rotated.plist", [&](bool ok) { done += ok; });
    harness_->step();
    ASSERT_EQ(done, 1);
    SpriteFrame* frame = sheets.getSpriteFrameByName("trimmed.png");  // rotated: its size is checked
    ASSERT_NE(frame, nullptr);
    Texture2D* standIn = frame->getTexture();
    EXPECT_TRUE(cache->isStandIn(standIn));
    EXPECT_EQ(standIn->getPixelsWide(), 0);
    // The real size is known although the texture still reports 0, so the sheet's frames can be
    // checked against 32 × 32 before any decoding.
    EXPECT_EQ(cache->laterPixelSize(standIn).width, 32);
    EXPECT_EQ(cache->laterPixelSize(standIn).height, 32);
    EXPECT_EQ(cache->pendingAsyncCount(), 1u) << "a picture set change waits for it";

    harness_->step();
    // The frame before the sprite is added, kept as the measure of what drawn blank means.
    const Image empty = rendertest::frameImage(*renderer);
    Sprite* sprite = Sprite::createWithSpriteFrame(sheets.getSpriteFrameByName("plain.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(Vec2(16, 16));
    harness_->runningScene()->addChild(sprite);
    harness_->step(3);
    EXPECT_TRUE(cache->isStandIn(standIn)) << "nothing is decoded before the start";
    auto same = [](const Image& a, const Image& b) {
        // The lengths are compared first, so that memcmp does not read past the end of the shorter
        // picture.
        return a.getDataLen() == b.getDataLen() && std::memcmp(a.getData(), b.getData(), a.getDataLen()) == 0;
    };
    EXPECT_TRUE(same(rendertest::frameImage(*renderer), empty)) << "drawn blank";

    cache->startLaterDecodes();
    harness_->step();
    EXPECT_FALSE(cache->isStandIn(standIn));
    // The frame still points at the same object. Nothing has to be exchanged in frames or sprites
    // when the texels arrive.
    EXPECT_EQ(frame->getTexture(), standIn);
    EXPECT_EQ(cache->getTextureForKey("sheet_rotated.png"), standIn);
    Image reference;
    ASSERT_TRUE(
        reference.initWithImageFile(FileUtils::getInstance()->fullPathForFilename("sheet_rotated.png")));
    // Texels are stored premultiplied, so the straight pixels from the file must be multiplied
    // before the bytes can be compared.
    reference.premultiplyAlpha();
    ASSERT_EQ(standIn->getPixelsWide(), 32);
    // Both sizes are asserted first, because memcmp below reads 32 * 32 * 4 = 4096 bytes from the
    // texels.
    ASSERT_EQ(standIn->getPixelsHigh(), 32);
    EXPECT_EQ(std::memcmp(standIn->getTexels(), reference.getData(), reference.getDataLen()), 0);
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
    // The texels arrived during an earlier step; this one draws a frame with them.
    harness_->step();
    EXPECT_FALSE(same(rendertest::frameImage(*renderer), empty)) << "the sprite draws its picture now";

    cache->decodeLater("premult.png");
    Texture2D* late = nullptr;
    cache->addImageAsync(
        "premult.png", [&](Texture2D* t) { late = t; }, true);
    harness_->step();
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(cache->isStandIn(late));
    EXPECT_GT(late->getPixelsWide(), 0);
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
}

// A later file whose layout is not whole (cut short, not a PNG, no end, a size past the decoder's limit)
// gets no stand-in: it loads and fails as any other, with its one line. One whose layout is whole but
// whose image data is damaged only fails when decoded: one line then, and its stand-in stays empty.
TEST_F(TextureCacheTest, ADamagedLaterFileFailsWithOneLineAndNeverDrawsGarbage) {
    fixtures::TempDir dir;
    const std::string png = fixtures::readFile(rendertest::dataPath("sheet_rotated.png"));
    // The edits below write up to byte 23 and cut 12 bytes off the end. On a shorter file the
    // unsigned subtraction would wrap round or the replacement would throw.
    ASSERT_GT(png.size(), 45u);
    std::string oversized = png;
    // Bytes 16 to 23 of a PNG hold the width and height, four bytes each with the highest first,
    // and 0x4e20 is 20000. The length of 8 must be given, as the string would otherwise end at its
    // first zero byte.
    oversized.replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8));  // 20000 x 20000
    std::string garbled = png;
    const size_t data = garbled.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // Skips the four letters of the chunk type and two bytes of data, then inverts eight bytes.
    // Lengths and chunk order stay as they were, so the layout still looks whole and only decoding
    // can notice.
    for (size_t i = data + 6; i < data + 14; ++i) garbled[i] = static_cast<char>(~garbled[i]);
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"cut.png", png.substr(0, png.size() / 2)},
        {"text.png", "not a picture at all"},
        {"no_end.png", png.substr(0, png.size() - 12)},
        {"oversized.png", oversized},
    };
    for (const auto& c : refused) fixtures::writeFile(dir / c.name, c.bytes);
    fixtures::writeFile(dir / "garbled.png", garbled);
    // Set only now, after the good picture was read from the normal data folder.
    FileUtils::getInstance()->setResourceRoot(dir.path());
    TextureCache* cache = TextureCache::getInstance();
    cache->startLaterDecodes();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        cache->decodeLater(c.name);
        int calls = 0;
        cache->addImageAsync(c.name, [&](Texture2D* t) { calls += t == nullptr; });
        harness_->logs().clear();
        harness_->step();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(harness_->logs().count(std::string("TextureCache: cannot load \"") + c.name), 1);
        // The total matters as much as the count above: a second line in other words would also
        // break the rule of one line per file.
        EXPECT_EQ(harness_->logs().lines().size(), 1u);
    }
    EXPECT_EQ(cache->textureCount(), 0u);

    cache->decodeLater("garbled.png");
    Texture2D* standIn = nullptr;
    cache->addImageAsync("garbled.png", [&](Texture2D* t) { standIn = t; });
    harness_->logs().clear();
    // More steps than needed, to show that a failed decode is neither tried nor logged again on
    // each frame.
    harness_->step(3);
    ASSERT_NE(standIn, nullptr);
    // The slash binds tighter than the plus, so the full path is built first. This line names the
    // full path, while the refused files are logged by the name they were asked for.
    EXPECT_EQ(harness_->logs().count("TextureCache: cannot load \"" + dir / "garbled.png"), 1);
    EXPECT_EQ(harness_->logs().lines().size(), 1u);
    EXPECT_EQ(standIn->getPixelsWide(), 0) << "stays an empty texture: nothing is drawn from it";
    EXPECT_FALSE(cache->isStandIn(standIn));
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
}
