// Button, ImageView, LoadingBar and Layout drawing: pictures from files and frames, sizes, the pressed and
// disabled looks, titles, and what the frame shows (pixel probes on the headless renderer).
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "UiTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/text/BMFont.h"
#include "engine/text/FontFreeType.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"

using namespace engine;
using engine::ui::Button;
using engine::ui::ImageView;
using engine::ui::Layout;
using engine::ui::ListView;
using engine::ui::LoadingBar;
using engine::ui::TextureResType;
using engine::ui::Widget;
using rendertest::pixelAt;
using uitest::Recorder;

namespace {

// Writes a solid w × h picture of `c` to `path`.
void writePicture(const std::string& path, int w, int h, Color4B c) {
    // Four bytes per pixel in red, green, blue, alpha order. The cast comes first so that the
    // whole product is computed in size_t; 80 × 40 gives 12800 bytes.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    Image img;
    // A fatal gtest assertion returns from the enclosing function, so this helper has to return
    // void. It ends only the helper, not the SetUp that called it. The buffer is moved into the
    // image and must not be read afterwards.
    ASSERT_TRUE(img.initWithRawData(std::move(px), w, h));
    ASSERT_TRUE(img.saveToFile(path));
}

// Each colour is strong in one channel and weak (40) in the other two, so the tight comparison in
// is() can't mistake one for another.
constexpr Color4B kGreen{40, 200, 40, 255}, kRed{220, 40, 40, 255}, kBlue{40, 40, 220, 255};

// A harness drawing every frame of a 360 × 640 design (frame 360 × 640) with generated pictures:
// "normal.png" 80 × 40 green, "pressed.png" 80 × 40 red, "disabled.png" 80 × 40 blue, "bar.png" 100 × 20
// green, and the frame "sheet::tile.png" (the red picture) in the shared frame cache.
class UiDrawTest : public ::testing::Test {
  protected:
    // The order matters: the pictures must be on disk and the resource root set before addImage
    // looks up "pressed.png" by its bare name.
    void SetUp() override {
        namespace fs = std::filesystem;
        // one folder per test: ctest runs the cases of this fixture in parallel processes
        dir = fs::path(GLYPHMAZE_BINARY_DIR) / "ui-test-res" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        writePicture((dir / "normal.png").string(), 80, 40, kGreen);
        writePicture((dir / "pressed.png").string(), 80, 40, kRed);
        writePicture((dir / "disabled.png").string(), 80, 40, kBlue);
        writePicture((dir / "bar.png").string(), 100, 20, kGreen);
        // Without skip_existing, copy_file throws when a folder left behind by an aborted run
        // already holds the font.
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "DejaVuSans.ttf",
                      fs::copy_options::skip_existing);
        harness = std::make_unique<engine::testing::Harness>(Size(360, 640), Size(360, 640));
        FileUtils::getInstance()->setResourceRoot(dir.string());
        renderer = harness->enableRendering();
        scene = Scene::create();
        harness->runWithScene(scene);
        Texture2D* red = TextureCache::getInstance()->addImage("pressed.png");
        ASSERT_NE(red, nullptr);
        // The rectangle covers the whole 80 × 40 picture, so the frame is solid red and has the
        // same size as the file pictures.
        SpriteFrame* f = SpriteFrame::createWithTexture(red, Rect(0, 0, 80, 40));
        f->setName("tile.png");
        // The sheet key and the frame name together give the "sheet::tile.png" that the dump
        // checks expect.
        f->setSheetKey("sheet");
        SpriteFrameCache::getInstance()->addSpriteFrame(f, "tile.png");
    }
    void TearDown() override {
        // The harness goes first, while the caches and singletons that its scene has been using
        // still exist. They are then destroyed so that nothing loaded here carries over to another
        // case in the same process.
        harness.reset();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FontFreeType::purgeCache();
        BMFont::purgeCache();
        FileUtils::destroyInstance();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // The colour at design point (x, y) (y up) after drawing a frame.
    rendertest::Px at(int x, int y) { return pixelAt(*renderer, x, 639 - y); }
    // Allows a difference of 2 per channel for rounding in the renderer and ignores alpha.
    static bool is(rendertest::Px p, Color4B c) {
        return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
    }
    // Puts a button with a normal and a pressed picture, but no disabled one, on the scene. `pos`
    // is its centre: at (100, 100) the 80 × 40 picture covers x 60 … 140 and y 80 … 120.
    Button* makeButton(Vec2 pos) {
        Button* b = Button::create("normal.png", "pressed.png");
        b->setPosition(pos);
        scene->addChild(b);
        return b;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::testing::Harness> harness;
    // Both pointers are set in SetUp and are not to be used once TearDown has reset the harness.
    Renderer* renderer = nullptr;
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(UiDrawTest, ButtonTakesItsPictureSizeAndDumpsTitleAndImage) {
    Button* b = makeButton({100, 100});
    EXPECT_EQ(b->getContentSize(), Size(80, 40));
    EXPECT_EQ(b->getTypeName(), "Button");
    EXPECT_EQ(b->getDumpImage(), "normal.png");
    b->setTitleText("Play");
    b->setTitleFontName("DejaVuSans.ttf");
    b->setTitleFontSize(20);
    EXPECT_EQ(b->getDumpText(), "Play");
    EXPECT_EQ(b->getTitleRenderer()->getString(), "Play");
    EXPECT_EQ(b->getContentSize(), Size(80, 40));  // a title does not resize a button with a picture
    // PLIST makes the name a lookup in the shared frame cache instead of a file. The empty second
    // name means that no pressed picture is set, which hasPressedTexture then confirms.
    Button* framed = Button::create("tile.png", "", "", TextureResType::PLIST);
    EXPECT_EQ(framed->getDumpImage(), "sheet::tile.png");
    EXPECT_FALSE(framed->hasPressedTexture());
}

TEST_F(UiDrawTest, ButtonShowsPressedWhileHeldAndGoesBackOnRelease) {
    makeButton({100, 100});
    harness->step();
    EXPECT_TRUE(is(at(100, 100), kGreen));
    harness->touchDown(100, 100);
    EXPECT_TRUE(is(at(100, 100), kRed));
    // The touch stays down here, so moving back onto the button shows the pressed picture again
    // without a new touch.
    harness->touchMove(300, 300);  // off the button: normal again
    EXPECT_TRUE(is(at(100, 100), kGreen));
    harness->touchMove(100, 100);
    EXPECT_TRUE(is(at(100, 100), kRed));
    harness->touchUp(100, 100);
    EXPECT_TRUE(is(at(100, 100), kGreen));
}

TEST_F(UiDrawTest, WithoutAPressedPictureTheButtonZooms) {
    Button* b = Button::create("normal.png");
    b->setPosition(100, 100);
    scene->addChild(b);
    harness->touchDown(100, 100);
    // 80 × 40 at 110 %: the edge 42 points right of the centre is covered only while pressed
    EXPECT_TRUE(is(at(142, 100), kGreen));
    // The default zoom adds 0.1 to the scale: 80 points become 88, half of that is 44, and the
    // right edge moves from x 140 to 144, past the probe at 142.
    EXPECT_FLOAT_EQ(b->getRendererNormal()->getScale(), 1.1f);
    harness->touchUp(100, 100);
    EXPECT_FALSE(is(at(142, 100), kGreen));
    // zoom on the pressed picture only when asked
    Button* c = makeButton({100, 300});
    c->setPressedActionEnabled(true);
    // The zoom is the amount added to 1, not the factor itself, so 0.2 gives a scale of 1.2. It is
    // read from the clicked renderer because this button shows its pressed picture while held.
    c->setZoomScale(0.2f);
    harness->touchDown(100, 300);
    EXPECT_FLOAT_EQ(c->getRendererClicked()->getScale(), 1.2f);
    harness->touchUp(100, 300);
}

TEST_F(UiDrawTest, DisabledButtonLooksDisabledAndHearsNothing) {
    Button* b = makeButton({100, 100});
    Recorder r;
    r.attach(b);
    b->setEnabled(false);
    harness->tap(100, 100);
    EXPECT_EQ(r.log, "");
    auto grey = at(100, 100);  // no disabled picture: the normal one, greyed
    // Only the green channel is compared, so the test asks for a darker look without fixing the
    // exact grey.
    EXPECT_LT(grey.g, kGreen.g);
    // Loaded while the button is already disabled: the new picture has to replace the greyed one
    // without another setEnabled call.
    b->loadTextureDisabled("disabled.png");
    harness->step();
    EXPECT_TRUE(is(at(100, 100), kBlue));
    b->setEnabled(true);
    harness->tap(100, 100);
    EXPECT_EQ(r.log, "BEK");
    EXPECT_TRUE(is(at(100, 100), kGreen));
    b->setVisible(false);
    harness->tap(100, 100);
    // The log is never cleared, so an unchanged "BEK" means that the tap on the hidden button
    // added nothing.
    EXPECT_EQ(r.log, "BEK");
}

TEST_F(UiDrawTest, NinePatchButtonStretchesToItsSizeAndHitsThere) {
    Button* b = makeButton({180, 300});
    b->setScale9Enabled(true);
    b->setContentSize(Size(220, 100));
    harness->step();
    EXPECT_EQ(b->getRendererNormal()->getContentSize(), Size(220, 100));
    // 220 × 100 around (180, 300) spans x 70 … 290 and y 250 … 350. The probe at (285, 345) is 5
    // points inside both edges and far outside the original 80 × 40, so it passes only if the
    // picture really stretched. The tap below uses the same point to show that the hit area grew
    // too.
    EXPECT_TRUE(is(at(180 + 105, 300 + 45), kGreen));
    Recorder r;
    r.attach(b);
    harness->tap(180 + 105, 300 + 45);
    EXPECT_EQ(r.log, "BEK");
}

TEST_F(UiDrawTest, MissingPicturesLogAndLeaveAnEmptyWidget) {
    Button* b = Button::create("nope.png", "alsono.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getContentSize(), Size::ZERO);
    // One message for each name that was given; the disabled picture, which was not named, adds
    // none.
    EXPECT_EQ(harness->logs().count("Button: cannot load image"), 2);
    ImageView* v = ImageView::create("missing.png");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(harness->logs().contains("ImageView: cannot load image \"missing.png\""));
    Button* frameless = Button::create("nosuchframe.png", "", "", TextureResType::PLIST);
    EXPECT_EQ(frameless->getDumpImage(), "");
    // The message is expected right after this call, before the button has a title text or is on
    // the scene.
    b->setTitleFontName("nofont.ttf");
    EXPECT_TRUE(harness->logs().contains("Button: cannot load title font"));
    scene->addChild(b);
    harness->step();  // draws nothing, crashes nothing
}

TEST_F(UiDrawTest, ImageViewShowsItsPictureFlippedAndStretched) {
    ImageView* v = ImageView::create("tile.png", TextureResType::PLIST);
    v->setPosition(100, 100);
    scene->addChild(v);
    EXPECT_EQ(v->getContentSize(), Size(80, 40));
    EXPECT_EQ(v->getDumpImage(), "sheet::tile.png");
    EXPECT_EQ(v->getTypeName(), "ImageView");
    v->setFlippedX(true);
    // The picture is one solid colour, so a pixel probe couldn't show the flip and the flag is
    // read instead. The cast is unchecked and relies on the renderer being a Sprite at this point.
    EXPECT_TRUE(static_cast<Sprite*>(v->getVirtualRenderer())->isFlippedX());
    v->setScale9Enabled(true);
    v->setContentSize(Size(200, 60));
    harness->step();
    // Stretched to 200 × 60, the view spans x 0 … 200 and y 70 … 130. The unstretched picture
    // would end at (140, 120), short of this probe.
    EXPECT_TRUE(is(at(195, 125), kRed));
    // touch is off by default; on, it clicks like a button
    Recorder r;
    r.attach(v);
    // This tap must leave no trace: the single "BEK" at the end belongs to the second tap alone.
    harness->tap(100, 100);
    v->setTouchEnabled(true);
    harness->tap(100, 100);
    EXPECT_EQ(r.log, "BEK");
}

TEST_F(UiDrawTest, LoadingBarShowsItsPercentFromEitherSide) {
    LoadingBar* bar = LoadingBar::create("bar.png", 50);
    bar->setPosition(180, 100);  // spans x 130 … 230
    scene->addChild(bar);
    EXPECT_EQ(bar->getContentSize(), Size(100, 20));
    harness->step();
    // At 50 percent the left half, x 130 … 180, is filled, so 150 is green and 210 is not.
    EXPECT_TRUE(is(at(150, 100), kGreen));
    EXPECT_FALSE(is(at(210, 100), kGreen));
    // The filled half becomes x 180 … 230. The direction stays RIGHT for the rest of the test.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    harness->step();
    EXPECT_FALSE(is(at(150, 100), kGreen));
    EXPECT_TRUE(is(at(210, 100), kGreen));
    // Values outside 0 … 100 are clamped, not refused: 250 becomes 100 and -3 becomes 0.
    bar->setPercent(250);
    EXPECT_EQ(bar->getPercent(), 100);
    bar->setPercent(-3);
    EXPECT_EQ(bar->getPercent(), 0);
    harness->step();
    EXPECT_FALSE(is(at(210, 100), kGreen));
    bar->setScale9Enabled(true);
    bar->setContentSize(Size(200, 20));
    bar->setPercent(25);
    harness->step();
    // The bar now spans x 80 … 280, and 25 percent of 200 is 50 points, filled from the right: x
    // 230 … 280. So 270 is green and 90 is not.
    EXPECT_TRUE(is(at(80 + 200 - 10, 100), kGreen));
    EXPECT_FALSE(is(at(80 + 10, 100), kGreen));
}

TEST_F(UiDrawTest, LayoutDrawsColourUnderImageAndClipsItsChildren) {
    Layout* l = Layout::create();
    l->setContentSize(Size(200, 100));
    // Unlike the buttons, a layout is placed by its lower left corner: this one spans x 50 … 250
    // and y 400 … 500.
    l->setPosition(50, 400);
    // The same values as kBlue, so the probes can compare against that constant.
    l->setBackGroundColor(Color3B(40, 40, 220));
    l->setBackGroundImage("normal.png");  // 80 × 40, centred, not stretched
    l->setClippingEnabled(true);
    ImageView* overflow = ImageView::create("pressed.png");
    overflow->setPosition(180, 50);  // at world (230, 450): half outside the right edge
    l->addChild(overflow);
    scene->addChild(l);
    harness->step();
    // Centred on (150, 450), the unstretched picture covers x 110 … 190 and y 430 … 470, which
    // leaves the colour visible at (60, 410).
    EXPECT_TRUE(is(at(150, 450), kGreen));  // image in the middle
    EXPECT_TRUE(is(at(60, 410), kBlue));    // colour around it
    // The child spans x 190 … 270 and the clip ends at 250, so the probes at 245 and 255 lie on
    // either side of the cut.
    EXPECT_TRUE(is(at(245, 450), kRed));    // child inside the clip
    EXPECT_FALSE(is(at(255, 450), kRed));   // cut at the edge
    l->setBackGroundImageScale9Enabled(true);
    harness->step();
    EXPECT_TRUE(is(at(60, 410), kGreen));  // the image now covers the layout
    EXPECT_EQ(l->getBackGroundImageName(), "normal.png");
}

TEST_F(UiDrawTest, AListOfButtonsDrawsInsideItsWindow) {
    ListView* list = ListView::create();
    list->setContentSize(Size(200, 300));
    list->setPosition(80, 100);
    list->setItemsMargin(10);
    for (int i = 0; i < 8; ++i) {
        // Odd items are green and even ones red, so neighbours can be told apart by colour.
        Button* b = Button::create(i % 2 ? "normal.png" : "pressed.png");
        b->setTitleText("Item " + std::to_string(i));
        b->setTitleFontName("DejaVuSans.ttf");
        b->setTitleFontSize(16);
        list->pushBackCustomItem(b);
    }
    list->setBackGroundColor(Color3B(30, 30, 30));
    scene->addChild(list);
    // The items take 8 × 40 + 7 × 10 = 390 points in a window of 300, so the list can scroll by
    // 90. Centring item 3 needs only 20 of that, so neither end limits the jump.
    list->jumpToItem(3, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    harness->step();
    // Saved outside the folder of the test, so the picture survives TearDown and can be looked at.
    // The result is not checked.
    rendertest::frameImage(*renderer).saveToFile(std::string(GLYPHMAZE_BINARY_DIR) + "/ui_list.png");
    // item 3 (green) is centred in the view, items 2 and 4 (red) 50 points above and below
    EXPECT_TRUE(is(at(180, 250), kGreen));
    EXPECT_TRUE(is(at(150, 300), kRed));
    // nothing above the window
    EXPECT_FALSE(is(at(180, 410), kRed));
    // Item 0 is centred at y 250 + 3 × 50 = 400 and reaches up to 420, so without clipping this
    // point would be red.
    EXPECT_FALSE(is(at(180, 410), kGreen));
}
