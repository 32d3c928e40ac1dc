// Picture sets and the uniform screen scale: names found in the set the screen's scale picks (with one
// log line where a larger set lacks a file), textures and frames in points whatever set they came from, a
// set switch in place when the frame changes, labels rasterised for the screen, the renderer's
// magnification figure, and golden frames of one scene on screens of three shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/director/Director.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/text/BMFont.h"
#include "engine/text/FontFreeType.h"

using namespace engine;
using engine::testing::Harness;
namespace fs = std::filesystem;

namespace {

// One colour per set, so a frame shows which set it was drawn from.
const Color4B kSetColour[4] = {{}, {200, 60, 40, 255}, {40, 160, 60, 255}, {40, 80, 200, 255}};

std::string setFolder(int set) {
    return set == 1 ? std::string() : std::to_string(set) + "x/";
}

// A w × h point picture at `set` texels per point: a frame of 2 points in the set's colour around a white
// middle, so both the texels' count and their set are visible.
void writePicture(const std::string& path, int w, int h, int set) {
    const int tw = w * set, th = h * set, border = 2 * set;
    std::vector<uint8_t> px(static_cast<size_t>(tw) * th * 4);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const bool edge = x < border || y < border || x >= tw - border || y >= th - border;
            const Color4B c = edge ? kSetColour[set] : Color4B(255, 255, 255, 255);
            uint8_t* p = &px[(static_cast<size_t>(y) * tw + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    Image image;
    ASSERT_TRUE(image.initWithRawData(std::move(px), tw, th));
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(image.saveToFile(path));
}

// A sheet of two frames laid out in points: "wide.png" 40 × 20 at (2, 2), "tall.png" 20 × 40 at (2, 26),
// in a 64 × 64 point atlas, written in the set's own texels.
void writeSheet(const std::string& dir, int set) {
    const int k = set;
    const int tw = 64 * k;
    std::vector<uint8_t> px(static_cast<size_t>(tw) * tw * 4, 0);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0 * k; y < (y0 + h) * k; ++y)
            for (int x = x0 * k; x < (x0 + w) * k; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * tw + x) * 4];
                p[0] = kSetColour[set].r, p[1] = kSetColour[set].g, p[2] = kSetColour[set].b, p[3] = 255;
            }
    };
    fill(2, 2, 40, 20);
    fill(2, 26, 20, 40 - 2);  // trimmed: the tall frame's bottom 2 points are clear
    Image image;
    ASSERT_TRUE(image.initWithRawData(std::move(px), tw, tw));
    fs::create_directories(dir);
    ASSERT_TRUE(image.saveToFile(dir + "sheet.png"));
    auto n = [k](int v) { return std::to_string(v * k); };
    std::ofstream(dir + "sheet.plist")
        << "<plist version=\"1.0\"><dict><key>frames</key><dict>"
        << "<key>wide.png</key><dict><key>frame</key><string>{{" << n(2) << "," << n(2) << "},{" << n(40)
        << "," << n(20) << "}}</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{"
        << n(40) << "," << n(20) << "}</string></dict>"
        << "<key>tall.png</key><dict><key>frame</key><string>{{" << n(2) << "," << n(26) << "},{" << n(20)
        << "," << n(38) << "}}</string><key>offset</key><string>{0," << n(1)
        << "}</string><key>sourceSize</key><string>{" << n(20) << "," << n(40) << "}</string></dict>"
        << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
        << "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>";
}

// The test bitmap font at `set` texels per point: every number of tests/engine/data/bmfont.fnt scaled,
// its page enlarged texel by texel.
void writeBitmapFont(const std::string& dir, int set) {
    std::ifstream in(rendertest::dataPath("bmfont.fnt"));
    std::string line, out;
    while (std::getline(in, line)) {
        std::string scaled;
        for (size_t i = 0; i < line.size();) {
            const size_t eq = line.find('=', i);
            if (eq == std::string::npos) {
                scaled += line.substr(i);
                break;
            }
            scaled += line.substr(i, eq + 1 - i);
            size_t end = eq + 1;
            while (end < line.size() &&
                   (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '-'))
                ++end;
            const std::string number = line.substr(eq + 1, end - eq - 1);
            const std::string key = line.substr(line.rfind(' ', eq) + 1, eq - line.rfind(' ', eq) - 1);
            const bool count = key == "id" || key == "page" || key == "chnl" || key == "pages" ||
                               key == "first" || key == "second" || key == "count" || key == "packed";
            scaled += number.empty() || count ? number : std::to_string(std::stoi(number) * set);
            i = end;
        }
        out += scaled + "\n";
    }
    fs::create_directories(dir);
    std::ofstream(dir + "bmfont.fnt") << out;
    Image page;
    ASSERT_TRUE(page.initWithImageFile(rendertest::dataPath("bmfont.png")));
    const int w = page.getWidth(), h = page.getHeight();
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4 * set * set);
    for (int y = 0; y < h * set; ++y)
        for (int x = 0; x < w * set; ++x)
            for (int c = 0; c < 4; ++c)
                px[(static_cast<size_t>(y) * w * set + x) * 4 + c] =
                    page.getData()[(static_cast<size_t>(y / set) * w + x / set) * 4 + c];
    Image big;
    ASSERT_TRUE(big.initWithRawData(std::move(px), w * set, h * set, page.hasPremultipliedAlpha()));
    ASSERT_TRUE(big.saveToFile(dir + "bmfont.png"));
}

class PictureSetTest : public ::testing::Test {
  protected:
    fixtures::TempDir res;

    // Writes the pictures of `sets` (1 is always written: the root's own set).
    void writeSets(std::initializer_list<int> sets) {
        for (int set : sets) {
            writePicture(res / (setFolder(set) + "pic.png"), 30, 10, set);
            writeSheet(res / setFolder(set), set);
            writeBitmapFont(res / (setFolder(set) + "fonts/"), set);
        }
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", res / "font.ttf",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(res / "2x");
        std::ofstream(res / "2x/notes.txt") << "not a picture";
        std::ofstream(res / "notes.txt") << "root";
    }
    void TearDown() override {
        Director::destroyInstance();
        BMFont::purgeCache();
        FontFreeType::purgeCache();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::destroyInstance();
    }
    static Harness* harness(std::unique_ptr<Harness>& h, Size frame) {
        h = std::make_unique<Harness>(frame);
        return h.get();
    }
};

}  // namespace

TEST(PictureSetChoice, TheSmallestSetThatIsNotEnlarged) {
    struct Case {
        float scale;
        int set;
    } cases[] = {{0.5f, 1}, {1, 1},    {1.0001f, 1}, {1.05f, 2}, {1.5f, 2},
                 {2, 2},    {2.2f, 3}, {3, 3},       {4.5f, 3}};
    for (const Case& c : cases) EXPECT_EQ(Director::pictureSetFor(c.scale), c.set) << c.scale;
}

TEST_F(PictureSetTest, PicturesAreFoundInTheSetInUseAndFallBackWithOneLogLine) {
    writeSets({1, 2});
    fs::remove(res / "2x/fonts/bmfont.fnt");  // the 2x set lacks the font's description
    FileUtils* files = FileUtils::getInstance();
    files->setResourceRoot(res.path());
    struct Case {
        int set;
        const char* name;
        std::string path;  // relative to the root
        int logs;          // fallback lines logged by the first lookup
    } cases[] = {
        {1, "pic.png", "pic.png", 0},
        {2, "pic.png", "2x/pic.png", 0},
        {2, "sheet.plist", "2x/sheet.plist", 0},
        {3, "pic.png", "2x/pic.png", 1},  // no 3x set at all: the next smaller set that has it
        {2, "fonts/bmfont.fnt", "fonts/bmfont.fnt", 1},
        {2, "notes.txt", "notes.txt", 0},  // not a picture: never looked up in a set
        {3, "missing.png", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in set " + std::to_string(c.set));
        files->setPictureSet(c.set);
        LogCapture logs;
        const std::string found = files->fullPathForFilename(c.name);
        EXPECT_EQ(found, c.path.empty() ? "" : res / c.path);
        EXPECT_EQ(logs.count("FileUtils: no "), c.logs);
        files->fullPathForFilename(c.name);  // asked again: no second line
        EXPECT_EQ(logs.count("FileUtils: no "), c.logs);
        if (!found.empty()) {
            EXPECT_EQ(files->pictureSetOf(found), c.path.rfind("2x/", 0) == 0 ? 2 : 1);
            EXPECT_EQ(files->pictureNameOf(found), c.name);
        }
    }
    files->setPictureSet(7);
    EXPECT_EQ(files->getPictureSet(), 3);
    EXPECT_EQ(files->pictureNameOf("/elsewhere/pic.png"), "");
}

TEST_F(PictureSetTest, TexturesAndFramesMeasureInPointsWhateverSetTheyCameFrom) {
    writeSets({1, 2, 3});
    fs::remove(res / "3x/sheet.png");  // the 3x sheet's texture falls back to the 2x one
    FileUtils::getInstance()->setResourceRoot(res.path());
    AutoreleasePool pool;
    for (int set : {1, 2, 3}) {
        SCOPED_TRACE("set " + std::to_string(set));
        FileUtils::getInstance()->setPictureSet(set);
        LogCapture logs;
        Texture2D* pic = TextureCache::getInstance()->addImage("pic.png");
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->getPixelsWide(), 30 * set);
        EXPECT_EQ(pic->getContentScale(), static_cast<float>(set));
        EXPECT_EQ(pic->getContentSize(), Size(30, 10));

        SpriteFrameCache frames;
        frames.addSpriteFramesWithFile("sheet.plist");
        SpriteFrame* tall = frames.getSpriteFrameByName("tall.png");
        ASSERT_NE(tall, nullptr);
        EXPECT_EQ(tall->getRect(), Rect(2, 26, 20, 38));
        EXPECT_EQ(tall->getOffset(), Vec2(0, 1));
        EXPECT_EQ(tall->getOriginalSize(), Size(20, 40));
        const int texels = set == 3 ? 2 : set;
        EXPECT_EQ(tall->getTexture()->getPixelsWide(), 64 * texels);
        EXPECT_EQ(tall->texelAt({20, 38}), Vec2(22.f * texels, 26.f * texels));
        EXPECT_EQ(logs.count("lies outside"), 0);
        Sprite* sprite = Sprite::createWithSpriteFrame(tall);
        EXPECT_EQ(sprite->getContentSize(), Size(20, 40));
        TextureCache::destroyInstance();
    }
}

TEST_F(PictureSetTest, TheSetFollowsTheFrameInPlace) {
    writeSets({1, 2});
    FileUtils::getInstance()->setResourceRoot(res.path());
    std::unique_ptr<Harness> h;
    harness(h, {720, 1280});
    Scene* scene = Scene::create();
    h->runWithScene(scene);
    h->step();

    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    Texture2D* texture = sprite->getTexture();
    EXPECT_EQ(h->director()->getContentScaleFactor(), 1.f);
    EXPECT_EQ(texture->getPixelsWide(), 30);

    // The window grows to twice the design: the same texture takes the 2x texels at once.
    const uint64_t version = h->view()->getGeometryVersion();
    h->view()->setFrameSize(1440, 2560);
    EXPECT_GT(h->view()->getGeometryVersion(), version);
    EXPECT_EQ(h->director()->getContentScaleFactor(), 2.f);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(texture->getPixelsWide(), 60);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 10));
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("pic.png"), texture);

    // While a load is in flight the set waits for it, so the load's names and texels agree.
    bool loaded = false;
    TextureCache::getInstance()->addImageAsync("sheet.png", [&](Texture2D* t) { loaded = t != nullptr; });
    h->view()->setFrameSize(720, 1280);
    EXPECT_EQ(h->director()->getContentScaleFactor(), 2.f);
    h->step(2);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(h->director()->getContentScaleFactor(), 1.f);
    EXPECT_EQ(texture->getPixelsWide(), 30);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("sheet.png")->getPixelsWide(), 64);
}

TEST_F(PictureSetTest, ASetFetchedLaterIsTakenInPlaceWhenItArrives) {
    writeSets({1, 2});
    FileUtils::getInstance()->setResourceRoot(res.path());
    std::unique_ptr<Harness> h;
    harness(h, {720, 1280});
    Director* director = h->director();
    director->setLargestPictureSet(1);  // as a page does before its 2x files came
    h->view()->setFrameSize(1170, 2079);
    Texture2D* texture = TextureCache::getInstance()->addImage("pic.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(director->getWantedPictureSet(), 2);
    EXPECT_EQ(director->getContentScaleFactor(), 1.f);
    EXPECT_EQ(texture->getPixelsWide(), 30);
    EXPECT_FALSE(h->logs().contains("no 2x picture"));

    director->setLargestPictureSet(2);
    EXPECT_EQ(director->getContentScaleFactor(), 2.f);
    EXPECT_EQ(texture->getPixelsWide(), 60);
    EXPECT_EQ(texture->getContentSize(), Size(30, 10));
    // Out of range is clamped; a smaller frame still takes the smaller set.
    director->setLargestPictureSet(9);
    EXPECT_EQ(director->getLargestPictureSet(), FileUtils::kMaxPictureSet);
    h->view()->setFrameSize(720, 1280);
    EXPECT_EQ(director->getContentScaleFactor(), 1.f);
    EXPECT_EQ(texture->getPixelsWide(), 30);
}

TEST_F(PictureSetTest, ASetWhosePictureHasAnotherSizeIsNotTaken) {
    writeSets({1, 2});
    writePicture(res / "2x/pic.png", 31, 10, 2);  // not the same picture
    FileUtils::getInstance()->setResourceRoot(res.path());
    std::unique_ptr<Harness> h;
    harness(h, {720, 1280});
    Texture2D* texture = TextureCache::getInstance()->addImage("pic.png");
    ASSERT_NE(texture, nullptr);
    h->view()->setFrameSize(1440, 2560);
    EXPECT_TRUE(h->logs().contains("keeping the first"));
    EXPECT_EQ(texture->getPixelsWide(), 30);
    EXPECT_EQ(texture->getContentSize(), Size(30, 10));
}

TEST_F(PictureSetTest, LabelsKeepTheirLayoutAndDrawGlyphsTexelForPixel) {
    writeSets({1, 2, 3});
    FileUtils::getInstance()->setResourceRoot(res.path());
    struct Sizes {
        Size ttf, wrapped, bitmap;
    };
    std::vector<Sizes> seen;
    for (Size frame : {Size(720, 1280), Size(1080, 1920), Size(1440, 2560), Size(2160, 3840)}) {
        SCOPED_TRACE(frame.width);
        std::unique_ptr<Harness> h;
        harness(h, frame);
        Renderer renderer(static_cast<int>(frame.width), static_cast<int>(frame.height));
        h->director()->setRenderer(&renderer);
        Scene* scene = Scene::create();
        h->runWithScene(scene);
        Label* ttf = Label::createWithTTF("Glyph maze", "font.ttf", 30);
        Label* wrapped = Label::createWithTTF("one two three four five", "font.ttf", 20, Size(120, 0));
        Label* bitmap = Label::createWithBMFont("fonts/bmfont.fnt", "AB C\nCBA");
        ASSERT_TRUE(ttf && wrapped && bitmap);
        RefPtr<Label> heldBitmap(bitmap);  // added after the first frame
        ttf->setPosition(360, 640);
        wrapped->setPosition(360, 400);
        scene->addChild(ttf);
        scene->addChild(wrapped);
        h->step();
        // TrueType glyphs come from the font at the frame's size, each drawn at its own texel size.
        EXPECT_NEAR(renderer.stats().maxMagnification, 1.f, 0.01f);
        scene->addChild(bitmap);
        bitmap->setPosition(200, 200);
        h->step();
        // Bitmap glyphs come from the picture set in use: enlarged at most as far as the set is.
        EXPECT_LE(renderer.stats().maxMagnification, 1.01f);
        seen.push_back({ttf->getContentSize(), wrapped->getContentSize(), bitmap->getContentSize()});
        Director::destroyInstance();
    }
    for (const Sizes& s : seen) {
        EXPECT_EQ(s.ttf, seen[0].ttf);
        EXPECT_EQ(s.wrapped, seen[0].wrapped);
        EXPECT_EQ(s.bitmap, Size(24, 20));  // "AB C": 7 − 1 (kerning) + 7 + 4 + 6; two lines of 10
    }
}

TEST(RendererMagnification, TheMostAnyTexelIsEnlarged) {
    AutoreleasePool pool;
    Image image;
    std::vector<uint8_t> px(16 * 16 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);  // not one colour
    ASSERT_TRUE(image.initWithRawData(px, 16, 16));
    RefPtr<Texture2D> texture(Texture2D::createWithImage(image));
    Image flatImage;
    ASSERT_TRUE(flatImage.initWithRawData(std::vector<uint8_t>(16 * 16 * 4, 200), 16, 16));
    RefPtr<Texture2D> flat(Texture2D::createWithImage(flatImage));
    struct Case {
        const char* what;
        AffineTransform place;  // of a 16 × 16 quad
        bool flatPicture, stretched;
        float magnification;
    } cases[] = {
        {"texel for pixel", AffineTransform::identity(), false, false, 1},
        {"twice as large", {2, 0, 0, 2, 10, 10}, false, false, 2},
        {"wider only", {3, 0, 0, 1, 10, 10}, false, false, 3},
        {"halved: from the half level, texel for pixel", {0.5f, 0, 0, 0.5f, 10, 10}, false, false, 1},
        {"a third: from the half level", {1 / 3.f, 0, 0, 1 / 3.f, 10, 10}, false, false, 2 / 3.f},
        {"a third across, 0.6 down: the full texels", {1 / 3.f, 0, 0, 0.6f, 10, 10}, false, false, 0.6f},
        {"turned 30 degrees at 1.5",
         {1.5f * 0.866f, 1.5f * 0.5f, -1.5f * 0.5f, 1.5f * 0.866f, 40, 10},
         false,
         false,
         1.5f},
        {"one colour: no detail to blur", {4, 0, 0, 4, 0, 0}, true, false, 0},
        {"a stretched part", {4, 0, 0, 1, 0, 0}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Renderer r(100, 100);
        r.beginFrame(AffineTransform::identity());
        QuadVertex q[4] = {{c.place.apply(Vec2{0, 0}), {0, 16}},
                           {c.place.apply(Vec2{16, 0}), {16, 16}},
                           {c.place.apply(Vec2{0, 16}), {0, 0}},
                           {c.place.apply(Vec2{16, 16}), {16, 0}}};
        r.setStretchedParts(c.stretched);
        r.drawQuad(c.flatPicture ? flat.get() : texture.get(), q, Color4B::WHITE);
        r.setStretchedParts(false);
        r.drawRect({0, 0, 5, 5}, AffineTransform{9, 0, 0, 9, 0, 0}, Color4B::WHITE);  // no picture: no figure
        r.endFrame();
        EXPECT_NEAR(r.stats().maxMagnification, c.magnification, 1e-3f);
    }
}

TEST(TextureHalfLevel, AveragesEachBlockOfTexelsAndFollowsTheTexels) {
    AutoreleasePool pool;
    // 3 × 2 premultiplied texels: the half level is 2 × 1, its last column the average of one column.
    const std::vector<uint8_t> px = {200, 0, 0, 255, 100, 0, 0, 255, 10, 20, 30, 40,
                                     0,   0, 0, 0,   2,   0, 0, 255, 30, 40, 50, 60};
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    ASSERT_TRUE(t->initWithData(px, 3, 2, true));
    t->setContentScale(2);
    const Texture2D* half = t->halfLevel();
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getPixelsWide(), 2);
    EXPECT_EQ(half->getPixelsHigh(), 1);
    EXPECT_EQ(half->getContentScale(), 1.f);
    EXPECT_EQ(half->getTexels()[0], 0xbf00004cu);  // (200 + 100 + 0 + 2) / 4 = 75.5 → 76; alpha 765 / 4
    EXPECT_EQ(half->getTexels()[1], 0x32281e14u);  // (10, 20, 30, 40) and (30, 40, 50, 60), twice each
    EXPECT_EQ(t->halfLevel(), half);               // kept
    EXPECT_EQ(t->memoryBytes(), (3u * 2 + 2 * 1) * 4);
    t->getMutableTexels()[0] = 0xffffffffu;
    t->updateOpacity();
    EXPECT_NE(t->halfLevel()->getTexels()[0], 0xbf00004cu);  // made again from the new texels
    RefPtr<Texture2D> line(new Texture2D());
    line->release();
    ASSERT_TRUE(line->initWithData(std::vector<uint8_t>(4 * 4, 9), 4, 1, true));
    EXPECT_EQ(line->halfLevel(), nullptr);
}

TEST(RendererMagnification, NinePatchCornersCountTheirEdgesAndCentreDoNot) {
    fixtures::TempDir res;
    writePicture(res / "panel.png", 30, 30, 1);
    FileUtils::getInstance()->setResourceRoot(res.path());
    {
        Harness h({720, 1280});
        Renderer renderer(720, 1280);
        h.director()->setRenderer(&renderer);
        Scene* scene = Scene::create();
        h.runWithScene(scene);
        Scale9Sprite* panel = Scale9Sprite::create("panel.png");
        ASSERT_NE(panel, nullptr);
        panel->setContentSize({400, 300});
        panel->setPosition(360, 640);
        scene->addChild(panel);
        h.step();
        EXPECT_NEAR(renderer.stats().maxMagnification, 1.f, 1e-3f);
        panel->setScale(1.5f);
        h.step();
        EXPECT_NEAR(renderer.stats().maxMagnification, 1.5f, 1e-3f);
    }
    TextureCache::destroyInstance();
    FileUtils::destroyInstance();
}

// One scene on screens of three shapes: a background over the whole visible area, a picture and a sheet
// frame at fixed design points, a nine-patch, TrueType and bitmap text. The colours of the pictures' rims
// show the set each screen drew them from (red 1x, green 2x).
TEST_F(PictureSetTest, OneSceneOnThreeScreensGolden) {
    writeSets({1, 2, 3});
    FileUtils::getInstance()->setResourceRoot(res.path());
    struct Case {
        const char* golden;
        Size frame;
    } cases[] = {{"screens_720x1280", {720, 1280}},
                 {"screens_1080x2340", {1080, 2340}},
                 {"screens_1536x2048", {1536, 2048}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::unique_ptr<Harness> h;
        harness(h, c.frame);
        Renderer renderer(static_cast<int>(c.frame.width), static_cast<int>(c.frame.height));
        h->director()->setRenderer(&renderer);
        Scene* scene = Scene::create();
        h->runWithScene(scene);
        const Rect visible = h->director()->getVisibleRect();
        LayerColor* back =
            LayerColor::create(Color4B(60, 44, 30, 255), visible.size.width, visible.size.height);
        back->setPosition(visible.origin);
        scene->addChild(back);
        LayerColor* design = LayerColor::create(Color4B(90, 70, 50, 255), 720, 1280);
        scene->addChild(design);
        LayerColor* top = LayerColor::create(Color4B(120, 90, 40, 255), visible.size.width, 60);
        top->setPosition(visible.origin.x, visible.getMaxY() - 60);  // a strip on the screen's top edge
        scene->addChild(top);
        Sprite* pic = Sprite::create("pic.png");
        pic->setScale(4);
        pic->setPosition(360, 900);
        scene->addChild(pic);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        Sprite* tall = Sprite::createWithSpriteFrameName("tall.png");
        tall->setPosition(120, 640);
        tall->setRotation(20);
        scene->addChild(tall);
        Scale9Sprite* panel = Scale9Sprite::create("pic.png");
        panel->setContentSize({300, 120});
        panel->setPosition(470, 640);
        scene->addChild(panel);
        Label* text = Label::createWithTTF("Glyph maze", "font.ttf", 40);
        text->setPosition(360, 1100);
        scene->addChild(text);
        Label* blocks = Label::createWithBMFont("fonts/bmfont.fnt", "AB C\nCBA");
        blocks->setScale(3);
        blocks->setPosition(360, 300);
        scene->addChild(blocks);
        h->step();
        EXPECT_TRUE(rendertest::compareWithGolden(c.golden, renderer, 3, 40));
        Director::destroyInstance();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
    }
}
