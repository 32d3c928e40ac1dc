/*
 * Draws small scenes without a window and checks what reaches the frame, either against stored
 * golden pictures or by reading single pixels. A test calls start first, adds nodes to the scene,
 * steps the harness so that a frame is drawn, and then reads the renderer's pixels. Scene
 * positions count y from the bottom, whereas pixelAt counts rows from the top, so the expected
 * pixels are converted by hand. Other tests check layout, logging and callbacks through the same
 * fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/text/BMFont.h"
#include "engine/text/FontFreeType.h"

using namespace engine;
using rendertest::compareWithGolden;
using rendertest::pixelAt;

namespace {

// A headless director drawing every frame into a small frame, resources from tests/engine/data.
class DrawTest : public ::testing::Test {
  protected:
    // Must run before anything else in a test, since renderer_ and scene_ are null until then. The
    // frame size differs from test to test, which is why this is not done in SetUp. One size
    // serves for both harness arguments, and one scene unit then covers one pixel.
    void start(Size size) {
        harness_ = std::make_unique<engine::testing::Harness>(size, size);
        FileUtils::getInstance()->setResourceRoot(rendertest::resourceRoot());
        renderer_ = harness_->enableRendering();
        scene_ = Scene::create();
        harness_->runWithScene(scene_);
    }
    void TearDown() override {
        // The harness goes before the caches, and the file access they load through goes last. The
        // next test builds all of them anew in start.
        harness_.reset();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FontFreeType::purgeCache();
        BMFont::purgeCache();
        FileUtils::destroyInstance();
    }
    // A 32 × 32 test picture: quadrants in four colours and a white border.
    Texture2D* quadrants() {
        std::vector<uint8_t> px(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Rows follow each other without padding, four bytes to a pixel: x = 5, y = 2
                // starts at byte (2 * 32 + 5) * 4 = 276.
                uint8_t* p = &px[(y * 32 + x) * 4];
                bool border = x == 0 || y == 0 || x == 31 || y == 31;
                // Row 0 is the top of the picture, so red and green are the upper quadrants. The
                // lower right one has an alpha of 160, which makes blending show in the golden
                // pictures.
                Color4B c =
                    border ? Color4B::WHITE
                           : (y < 16 ? (x < 16 ? Color4B(220, 40, 40, 255) : Color4B(40, 200, 40, 255))
                                     : (x < 16 ? Color4B(40, 40, 220, 255) : Color4B(230, 230, 40, 160)));
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        Image img;
        // The pixels are moved into the image, so px must not be used after this.
        img.initWithRawData(std::move(px), 32, 32);
        return TextureCache::getInstance()->addImage(img, "quadrants");
    }

    std::unique_ptr<engine::testing::Harness> harness_;
    Renderer* renderer_ = nullptr;
    Scene* scene_ = nullptr;
};

}  // namespace

TEST_F(DrawTest, RotatedScaledSpriteGolden) {
    start({96, 96});
    Sprite* s = Sprite::createWithTexture(quadrants());
    ASSERT_NE(s, nullptr);
    s->setPosition(48, 44);
    s->setRotation(25);
    // The scales differ on purpose for the check: with equal ones, scaling before or after the
    // rotation would give the same picture and a wrong order would go unseen.
    s->setScale(1.6f, 1.2f);
    scene_->addChild(s);
    Sprite* flipped = Sprite::createWithTexture(quadrants());
    flipped->setPosition(80, 80);
    flipped->setScale(0.5f);
    flipped->setFlippedX(true);
    flipped->setOpacity(200);
    scene_->addChild(flipped);
    harness_->step();
    EXPECT_TRUE(compareWithGolden("sprite_rotated_scaled", *renderer_));
}

TEST_F(DrawTest, StretchedNinePatchGolden) {
    start({120, 80});
    SpriteFrame* frame = SpriteFrame::createWithTexture(quadrants(), Rect(0, 0, 32, 32));
    // The rectangle is the part that stretches, which leaves a border of 4 on each side. At 100 ×
    // 30 the middle grows to 92 × 22 while the corners stay 4 × 4.
    Scale9Sprite* wide = Scale9Sprite::createWithSpriteFrame(frame, Rect(4, 4, 24, 24));
    ASSERT_NE(wide, nullptr);
    wide->setPreferredSize({100, 30});
    wide->setPosition(60, 58);
    scene_->addChild(wide);
    Scale9Sprite* small = Scale9Sprite::createWithSpriteFrame(frame);  // default insets: the centre third
    // Narrower than the picture: the two outer thirds of 32 need about 21 together, more than the
    // 20 given here, so the golden picture also covers a patch smaller than its own corners.
    small->setContentSize({20, 50});
    small->setPosition(20, 22);
    scene_->addChild(small);
    harness_->step();
    EXPECT_TRUE(compareWithGolden("scale9_stretched", *renderer_));
    // The corner keeps its texels: the top-left 4 × 4 of the wide patch is the picture's own corner.
    auto corner = pixelAt(*renderer_, 10 + 1, 80 - 73 + 1);
    // The patch starts at 60 - 50 = 10 from the left and ends at 58 + 15 = 73 from the bottom,
    // which is row 80 - 73 = 7 from the top. One pixel further in on both axes lies past the white
    // border, whose red would be 255.
    EXPECT_EQ(corner.r, 220);
}

TEST_F(DrawTest, TilesClippedByStencilGolden) {
    start({100, 100});
    LayerColor* bg = LayerColor::create(Color4B(30, 30, 60, 255), 100, 100);
    scene_->addChild(bg);
    // A round-ish stencil (a rotated square) clipping a grid of tiles; one tile escapes by global z.
    LayerColor* stencil = LayerColor::create(Color4B::WHITE, 60, 60);
    // Needed together with the anchor below, so that the position means the middle of the square
    // and not its corner.
    stencil->setIgnoreAnchorPointForPosition(false);
    stencil->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    stencil->setPosition(50, 50);
    // Turned by 45 degrees, the square of 60 reaches 30 · √2, about 42, from the centre along each
    // axis. It ends near 8 and 92, which leaves the corners of the frame outside.
    stencil->setRotation(45);
    ClippingNode* clip = ClippingNode::create(stencil);
    scene_->addChild(clip);
    for (int i = 0; i < 25; ++i) {
        LayerColor* tile = LayerColor::create(Color4B(i * 10, 255 - i * 10, 128, 255), 18, 18);
        // Five tiles to a row, 20 apart and 18 wide, so gaps of 2 show the background. Tile 7 is
        // in column 2 of row 1, at (41, 21).
        tile->setPosition(static_cast<float>(i % 5 * 20 + 1), static_cast<float>(i / 5 * 20 + 1));
        clip->addChild(tile);
        if (i == 0) tile->setGlobalZOrder(100);  // drawn after everything, outside the clip
    }
    harness_->step();
    EXPECT_TRUE(compareWithGolden("clipping_tiles", *renderer_));
    EXPECT_EQ(pixelAt(*renderer_, 5, 94).g, 255);  // the escaped tile at the bottom-left corner
    // Without clipping, tile 24 would cover this pixel, as it spans 81 to 99 on both axes, and
    // blue would be 128 instead of the background's 60.
    EXPECT_EQ(pixelAt(*renderer_, 95, 5).b, 60);   // a clipped-away corner shows the background
}

TEST_F(DrawTest, RotatedTrimmedFrameDrawsLikeItsSourceImage) {
    start({64, 48});
    SpriteFrameCache cache;
    cache.addSpriteFramesWithFile("sheet_rotated.plist");
    SpriteFrame* f = cache.getSpriteFrameByName("trimmed.png");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isRotated());
    Sprite* fromSheet = Sprite::createWithSpriteFrame(f);
    fromSheet->setPosition(20, 24);
    scene_->addChild(fromSheet);
    // The size is that of the untrimmed source, 20 × 14, not the 12 × 9 cut from the sheet. Layout
    // must not change when a picture is trimmed.
    EXPECT_EQ(fromSheet->getContentSize(), Size(20, 14));
    EXPECT_EQ(fromSheet->getDumpImage(), "sheet_rotated::trimmed.png");
    harness_->step();
    // Copied now, because the next step draws into the renderer's frame again.
    std::vector<uint8_t> sheetPixels(renderer_->pixels(), renderer_->pixels() + 64 * 48 * 4);

    // Has to go before the second drawing, or both sprites would be in that frame.
    fromSheet->removeFromParent();
    Sprite* fromFile = Sprite::create("trimmed_source.png");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getDumpImage(), "trimmed_source.png");
    fromFile->setPosition(20, 24);
    scene_->addChild(fromFile);
    harness_->step();
    std::vector<uint8_t> filePixels(renderer_->pixels(), renderer_->pixels() + 64 * 48 * 4);
    EXPECT_EQ(sheetPixels, filePixels);
    int lit = 0;
    // Counts the pixels with some red in them. Two blank frames would also be equal, so the count
    // of 12 * 9 = 108 shows that the trimmed picture was really drawn.
    for (size_t i = 0; i < filePixels.size(); i += 4) lit += filePixels[i] > 0;
    EXPECT_EQ(lit, 12 * 9);
}

TEST_F(DrawTest, LabelsGolden) {
    start({160, 90});
    scene_->addChild(LayerColor::create(Color4B(40, 40, 40, 255), 160, 90));
    Label* title = Label::createWithTTF("Glyph maze", rendertest::fontPath(), 20);
    ASSERT_NE(title, nullptr);
    title->setPosition(80, 75);
    title->setTextColor(Color4B(255, 246, 203, 255));
    scene_->addChild(title);
    Label* wrapped = Label::createWithTTF("one two three four", rendertest::fontPath(), 12, Size(60, 40),
                                          TextHAlignment::CENTER, TextVAlignment::CENTER);
    ASSERT_NE(wrapped, nullptr);
    wrapped->setPosition(40, 30);
    scene_->addChild(wrapped);
    EXPECT_EQ(wrapped->getContentSize(), Size(60, 40));
    EXPECT_GE(wrapped->getStringNumLines(), 2);
    Label* blocks = Label::createWithBMFont("bmfont.fnt", "AB C\nCBA");
    ASSERT_NE(blocks, nullptr);
    blocks->setPosition(120, 30);
    // The content size checked below is measured before scaling, so doubling the label leaves it
    // alone.
    blocks->setScale(2);
    scene_->addChild(blocks);
    EXPECT_EQ(blocks->getContentSize(),
              Size(24, 20));  // "AB C": 7 − 1 (kerning) + 7 + 4 + 6; two lines of 10
    EXPECT_EQ(blocks->getDumpText(), "AB C\nCBA");
    harness_->step();
    EXPECT_TRUE(compareWithGolden("labels", *renderer_, 3, 4));
}

TEST_F(DrawTest, LabelLaysOutOnlyWhenTextChanges) {
    start({32, 32});
    Label* l = Label::createWithTTF("abc", rendertest::fontPath(), 16);
    ASSERT_NE(l, nullptr);
    scene_->addChild(l);
    // Creating the label may already have laid it out, so the checks count from here and not from
    // zero.
    int before = l->layoutCount();
    harness_->step(5);
    l->setString("abc");
    EXPECT_EQ(l->layoutCount(), before);
    l->setString("abcd");
    EXPECT_EQ(l->layoutCount(), before + 1);
    FontFreeType* font = FontFreeType::get(rendertest::fontPath(), 16);
    // Read after "abcd" was set, so d already has its glyph and "dcba" needs nothing new.
    size_t glyphs = font->rasterisedCount();
    l->setString("dcba");  // same letters: no new rasterisation
    EXPECT_EQ(font->rasterisedCount(), glyphs);
}

TEST_F(DrawTest, BadFontsLogAndGiveNothing) {
    start({32, 32});
    LogCapture logs;
    EXPECT_EQ(Label::createWithTTF("x", "missing.ttf", 12), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", "trimmed_source.png", 12), nullptr);  // not a font
    EXPECT_EQ(Label::createWithBMFont("missing.fnt", "x"), nullptr);
    EXPECT_EQ(Label::createWithBMFont("bad.fnt", "x"), nullptr);  // no glyph survives the checks
    EXPECT_TRUE(logs.contains("BMFont: 3 bad glyph lines"));
    EXPECT_GE(logs.count("Label: "), 4);
    // A page named by an absolute path would be found from one folder and not from another; refused alike.
    const std::string page = rendertest::resourceRoot() + "/bmfont.png";
    // An absolute path, a path with a drive letter and one that climbs out of its folder. The
    // first names a page inside the resource root, so the form of the name alone must get it
    // refused.
    for (const std::string& file : {page, std::string("C:/bmfont.png"), std::string("../bmfont.png")}) {
        // A description with one complete glyph, so that the page name is the only thing in it to
        // refuse.
        const std::string text = "common lineHeight=10\npage id=0 file=\"" + file +
                                 "\"\nchar id=65 x=0 y=0 width=6 height=6 xadvance=7 page=0\n";
        EXPECT_EQ(BMFont::parse(text, "", "abs.fnt"), nullptr) << file;
        EXPECT_TRUE(logs.contains("BMFont: page file \"" + file + "\" of \"abs.fnt\" is refused")) << file;
    }
}

TEST_F(DrawTest, AdditiveParticlesWithFixedSeedGolden) {
    start({100, 100});
    scene_->addChild(LayerColor::create(Color4B(10, 10, 30, 255), 100, 100));
    std::vector<uint8_t> star(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The centre of pixels 0 to 15 is 7.5, which makes the spot symmetric.
            float dx = x - 7.5f, dy = y - 7.5f;
            // Alpha falls with the squared distance: 253 at the four middle pixels and 0 from
            // about 8 pixels out. The clamp has to come before the cast, since converting a
            // negative float to an unsigned byte is undefined.
            uint8_t a = static_cast<uint8_t>(std::clamp(255.f - (dx * dx + dy * dy) * 4.f, 0.f, 255.f));
            uint8_t* p = &star[(y * 16 + x) * 4];
            p[0] = 255, p[1] = 230, p[2] = 120, p[3] = a;
        }
    Image img;
    img.initWithRawData(std::move(star), 16, 16);
    ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(100);
    ASSERT_NE(ps, nullptr);
    // Fixes the random numbers, without which the golden picture would differ from run to run.
    ps->setRandomSeed(42);
    ps->setTexture(TextureCache::getInstance()->addImage(img, "star"));
    // At 100 particles a second, 0.2 seconds emit about 20, well below the limit of 100. A life of
    // 1 ± 1 seconds lets some die early, so the check below asks only for more than 10.
    ps->setDuration(0.2f);
    ps->setGravity(Vec2::ZERO);
    ps->setSpeed(160);
    ps->setSpeedVar(20);
    ps->setRadialAccel(-120);
    ps->setTangentialAccel(30);
    ps->setAngle(90);
    ps->setAngleVar(360);
    ps->setLife(1);
    ps->setLifeVar(1);
    ps->setStartSize(12);
    ps->setEndSize(ParticleSystemQuad::kStartSizeEqualToEndSize);
    ps->setStartColor({0.5f, 0.5f, 0.5f, 1});
    ps->setStartColorVar({0.5f, 0.5f, 0.5f, 1});
    ps->setEndColor({0.1f, 0.1f, 0.1f, 0.2f});
    ps->setEndColorVar({0.1f, 0.1f, 0.1f, 0.2f});
    ps->setEndSpinVar(1000);
    ps->setEmissionRate(100);
    ps->setBlendAdditive(true);
    ps->setAutoRemoveOnFinish(true);
    ps->setPosition(50, 50);
    scene_->addChild(ps);
    // Just past the end of emission: the system is no longer active, but its living particles are
    // still drawn.
    harness_->advance(0.25f);
    EXPECT_GT(ps->getParticleCount(), 10);
    EXPECT_FALSE(ps->isActive());
    EXPECT_TRUE(compareWithGolden("particles_additive", *renderer_));
    // The last particle starts by 0.2 seconds and lives 2 at most, so all are dead by 2.2. The
    // clock now stands at 2.35.
    harness_->advance(2.1f);  // every particle has died: the system removed itself
    // Only the background is left. The scene is asked and not ps, which may no longer exist.
    EXPECT_EQ(scene_->getChildrenCount(), 1u);
}

TEST_F(DrawTest, ProgressBarShowsItsShare) {
    start({40, 20});
    Sprite* s = Sprite::createWithTexture(quadrants());
    ProgressTimer* bar = ProgressTimer::create(s);
    ASSERT_NE(bar, nullptr);
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint({0, 0.5f});
    // Only the width follows the percentage. With the midpoint at the left edge, 25 percent shows
    // the left quarter at full height, given as fractions of the picture.
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(25);
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bar->setScale(1.f, 20.f / 32.f);
    scene_->addChild(bar);
    EXPECT_EQ(bar->shownPart(), Rect(0, 0, 0.25f, 1));
    harness_->step();
    EXPECT_GT(pixelAt(*renderer_, 5, 15).a, 0);  // left quarter drawn
    // The quarter of 32 ends at pixel 8. If the whole picture were drawn, this pixel would be in
    // the blue quadrant with a value of 220.
    EXPECT_EQ(pixelAt(*renderer_, 12, 15).b, 0);
    bar->setMidpoint({1, 0.5f});
    bar->setPercentage(150);  // clamped
    EXPECT_EQ(bar->getPercentage(), 100);
    EXPECT_EQ(bar->shownPart(), Rect(0, 0, 1, 1));
}

TEST_F(DrawTest, CaptureWritesTheNextFrameAtFrameSize) {
    start({48, 32});
    auto dir = std::filesystem::path(rendertest::failurePath("capture-dir"));
    std::filesystem::create_directories(dir);
    FileUtils::getInstance()->setWritablePath(dir.string());
    scene_->addChild(LayerColor::create(Color4B(200, 10, 10, 255), 48, 32));
    // With drawing on every frame switched off, the capture itself has to bring about the frame it
    // saves.
    harness_->director()->setDrawEveryFrame(false);
    int calls = 0;
    bool ok = false;
    std::string path;
    // The callback holds references to the locals above, so it has to run before the test returns.
    captureScreen([&](bool succeeded, const std::string& full) { ++calls, ok = succeeded, path = full; },
                  "screen.png");
    // Asking only registers the capture; the answer comes from a later step, and comes once
    // although three are run.
    EXPECT_EQ(calls, 0);
    harness_->step(3);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(ok);
    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    EXPECT_EQ(back.getWidth(), 48);
    EXPECT_EQ(back.getHeight(), 32);
    EXPECT_EQ(back.getData()[0], 200);

    // A name that leaves the writable folder fails, but still answers through the callback. The
    // flag is true from the first capture, so the false below can only come from this one.
    captureScreen([&](bool succeeded, const std::string&) { ++calls, ok = succeeded; }, "../escape.png");
    harness_->step();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ok);
}
