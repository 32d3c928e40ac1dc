/*
 * Turns sprite sheet descriptions into named frames and checks the result, from text held here and
 * from files in the test data folder. Tests that need frames fill a local SpriteFrameCache, so one
 * test's frames cannot answer for another's, while the textures come from the shared TextureCache.
 * The fixture sets the resource root before a file is asked for by its short name, and destroys
 * the shared objects after each test.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/LogCapture.h"

using namespace engine;

namespace {

class SpriteFrameCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { FileUtils::getInstance()->setResourceRoot(rendertest::dataPath("")); }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::destroyInstance();
    }
    // As a member it is destroyed with the fixture, after TearDown has run, so the pool outlasts
    // the shared caches.
    AutoreleasePool pool_;  // no director here to drain the default pool
};

// Every number has its own key here, and there is no key for rotation, so the frame must come out
// unrotated. The original height is written as -14 while the test expects 14: the sign has to be
// dropped.
const char* kFormat0 = R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>f.png</key><dict><key>x</key><real>10</real><key>y</key><real>4</real><key>width</key><real>12</real>
  <key>height</key><real>9</real><key>offsetX</key><real>-1</real><key>offsetY</key><real>0.5</real>
  <key>originalWidth</key><real>20</real><key>originalHeight</key><real>-14</real></dict></dict>
  <key>metadata</key><dict><key>format</key><integer>0</integer></dict></dict></plist>)";
const char* kFormat1 = R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>f.png</key><dict><key>frame</key><string>{{10,4},{12,9}}</string><key>offset</key><string>{-1,0.5}</string>
  <key>sourceSize</key><string>{20,14}</string></dict></dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer></dict></dict></plist>)";
// Rotation does not swap the size: the rectangle is still expected as 12 wide and 9 high, although
// the frame is marked rotated.
const char* kFormat2 = R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>f.png</key><dict><key>frame</key><string>{{10,4},{12,9}}</string><key>offset</key><string>{-1,0.5}</string>
  <key>rotated</key><true/><key>sourceSize</key><string>{20,14}</string></dict></dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>)";
const char* kFormat3 = R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>f.png</key><dict><key>textureRect</key><string>{{10,4},{12,9}}</string>
  <key>spriteOffset</key><string>{-1,0.5}</string><key>textureRotated</key><true/>
  <key>spriteSourceSize</key><string>{20,14}</string><key>spriteSize</key><string>{12,9}</string>
  <key>aliases</key><array><string>g.png</string></array></dict></dict>
  <key>metadata</key><dict><key>format</key><integer>3</integer></dict></dict></plist>)";

}  // namespace

TEST_F(SpriteFrameCacheTest, ReadsEveryDescriptionFormat) {
    Texture2D* tex = TextureCache::getInstance()->addImage("sheet_rotated.png");
    ASSERT_NE(tex, nullptr);
    struct Case {
        const char* xml;
        bool rotated;
        const char* alias;
    } cases[] = {{kFormat0, false, nullptr},
                 {kFormat1, false, nullptr},
                 {kFormat2, true, nullptr},
                 {kFormat3, true, "g.png"}};
    for (const auto& c : cases) {
        // A fresh cache for each case, because all four describe a frame called f.png and one left
        // by an earlier case could hide a failure.
        SpriteFrameCache cache;
        std::string xml = c.xml;
        ValueMap dict = FileUtils::getInstance()->getValueMapFromData(xml.data(), xml.size());
        ASSERT_FALSE(dict.empty());
        // One frame is counted even for format 3, where the frame also has an alias: the alias is
        // a second name, not a second frame.
        EXPECT_EQ(cache.addSpriteFramesWithDictionary(dict, tex, "sheets/demo.plist"), 1);
        SpriteFrame* f = cache.getSpriteFrameByName("f.png");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getRect(), Rect(10, 4, 12, 9));
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->getOffset(), Vec2(-1, 0.5f));
        EXPECT_EQ(f->getOriginalSize(), Size(20, 14));
        EXPECT_EQ(f->getName(), "f.png");
        // The sheet key is the description's path without folder and extension:
        // "sheets/demo.plist" gives "demo".
        EXPECT_EQ(f->getSheetKey(), "demo");
        EXPECT_EQ(f->getTexture(), tex);
        if (c.alias) {
            // The alias must lead to the very same object, not to an equal copy.
            EXPECT_EQ(cache.getSpriteFrameByName(c.alias), f);
        }
    }
}

TEST_F(SpriteFrameCacheTest, LoadsFileWithItsTextureAndSkipsBadFrames) {
    SpriteFrameCache cache;
    cache.addSpriteFramesWithFile("sheet_rotated.plist");
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded("sheet_rotated.plist"));
    ASSERT_NE(cache.getSpriteFrameByName("trimmed.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("trimmed.png")->getTexture(),
              TextureCache::getInstance()->getTextureForKey("sheet_rotated.png"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("trimmed.png"),
              nullptr);  // private cache

    LogCapture logs;
    cache.addSpriteFramesWithFile("outside.plist");
    EXPECT_NE(cache.getSpriteFrameByName("inside.png"), nullptr);
    // Each bad entry is left out on its own with one log line, and the good frame of the same file
    // still loads.
    for (const char* bad : {"outside.png", "negative.png", "empty.png", "garbage.png"}) {
        EXPECT_EQ(cache.getSpriteFrameByName(bad), nullptr) << bad;
        // The name is searched for with its quotes, so that it cannot match as the tail of a
        // longer name.
        EXPECT_EQ(logs.count(std::string("\"") + bad + "\""), 1) << bad;
    }

    logs.clear();
    size_t before = cache.getSpriteFrames().size();
    cache.addSpriteFramesWithFile("bad.plist");
    cache.addSpriteFramesWithFile("missing.plist");
    // The cast gives the null pointer a type, so that the call goes to the overload taking a
    // texture.
    cache.addSpriteFramesWithFile("premult.plist", static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(cache.getSpriteFrames().size(), before);
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("bad.plist"));
    EXPECT_GE(logs.count("SpriteFrameCache: "), 3);
}

TEST_F(SpriteFrameCacheTest, InitForgetsLoadedFilesButKeepsFrames) {
    SpriteFrameCache cache;
    cache.addSpriteFramesWithFile("sheet_rotated.plist");
    ASSERT_TRUE(cache.isSpriteFramesWithFileLoaded("sheet_rotated.plist"));
    EXPECT_TRUE(cache.init());
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("sheet_rotated.plist"));
    EXPECT_NE(cache.getSpriteFrameByName("plain.png"), nullptr);
    // After init the file no longer counts as loaded, so what this first removal does is not
    // checked. Adding the file again records it, and the second removal must then take out the
    // frames, including those that outlived init.
    cache.removeSpriteFramesFromFile("sheet_rotated.plist");
    cache.addSpriteFramesWithFile("sheet_rotated.plist");
    cache.removeSpriteFramesFromFile("sheet_rotated.plist");
    EXPECT_EQ(cache.getSpriteFrameByName("plain.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TextureNameFallsBackToTheDescriptionsName) {
    LogCapture logs;
    EXPECT_EQ(SpriteFrameCache::textureFileFor("sheets/word.plist", ValueMap{}), "sheets/word.png");
    EXPECT_EQ(logs.count("trying \"sheets/word.png\""), 1);
    ValueMap meta{{"textureFileName", Value("word_tex.png")}};
    ValueMap dict{{"metadata", Value(meta)}};
    // The name in the metadata is relative to the description's folder: "sheets/" plus
    // "word_tex.png".
    EXPECT_EQ(SpriteFrameCache::textureFileFor("sheets/word.plist", dict), "sheets/word_tex.png");
    // The dot belongs to the folder and not to an extension. Cutting at the last dot would give
    // "a.png", so only the part after the last slash may be searched.
    EXPECT_EQ(SpriteFrameCache::textureFileFor("a.b/word", ValueMap{}, false), "a.b/word.png");
}

TEST_F(SpriteFrameCacheTest, PremultipliedSheetIsNotMultipliedTwice) {
    SpriteFrameCache cache;
    cache.addSpriteFramesWithFile("premult.plist");
    SpriteFrame* f = cache.getSpriteFrameByName("p.png");
    ASSERT_NE(f, nullptr);
    // A texel is one 32-bit number with red in the lowest byte, then green, and alpha in the
    // highest. A second multiplication by 128/255 would bring red from 100 down to about 50.
    uint32_t t = f->getTexture()->getTexels()[0];
    EXPECT_EQ(t & 0xff, 100u);
    EXPECT_EQ((t >> 8) & 0xff, 50u);
    EXPECT_EQ(t >> 24, 128u);
    // The same file as a plain image is straight alpha and gets premultiplied once.
    Image img;
    ASSERT_TRUE(img.initWithImageFile(rendertest::dataPath("trimmed_source.png")));
    Texture2D* plain = TextureCache::getInstance()->addImage("trimmed_source.png");
    ASSERT_NE(plain, nullptr);
    // The index is 40 + 3 + 11 = 54, which is row 2, column 14 of a picture 20 wide, the same
    // pixel that is read from img below.
    const uint32_t half = plain->getTexels()[(2 * 20) + 3 + 11];  // the half-transparent column
    EXPECT_EQ(half >> 24, 128u);
    // Adding 127 before dividing by 255 rounds to the nearest value: a red of 200 would give
    // (25600 + 127) / 255 = 100.
    EXPECT_EQ(half & 0xff, (uint32_t(img.getData()[((2 * 20) + 14) * 4]) * 128 + 127) / 255);
}
