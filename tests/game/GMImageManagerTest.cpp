/*
 * Builds small sprite sheets in the test's resource directory and checks how GMImageManager loads
 * and finds them. load_plist reads the plist, the texture cache supplies the texture, and the
 * completion then makes the frames available and calls back with path and key. A texture still to
 * be loaded completes in nextFrame, while a cached one completes inside the call. Frames are
 * looked up as "key::name", and a sheet that finishes later also offers the frames of sheets
 * before it, so the order of loading matters. The callbacks append to dones, which the tests
 * compare as a list.
 */
#include "game/ui/GMImageManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/LogCapture.h"
#include "game/core/GMConstants.h"
#include "tests/game/GameTestEnv.h"

namespace {

// Defaulted equality compares path and key, which lets a whole list of completions be checked for
// content, order and number at once.
struct Done {
    std::string path, key;
    bool operator==(const Done&) const = default;
};

class GMImageManagerTest : public ::testing::Test {
  protected:
    GameTestEnv env;
    // Set after env, as members are initialised in order of declaration. The pointer is stale
    // after resetAllSingletonsForTesting, so the test that resets asks getInstance again.
    GMImageManager* images = GMImageManager::getInstance();
    std::vector<Done> dones;
    uint64_t frame = 1;

    GMImageManager::LoadDone recorder() {
        return [this](const std::string& path, const std::string& key) { dones.push_back({path, key}); };
    }

    // A sheet "<name>.plist" whose texture "<name>.png" is 16 × 16 and whose frames are 4 × 4 squares.
    void writeSheet(const std::string& name, const std::vector<std::string>& frameNames,
                    bool withTexture = true) {
        std::string xml = "<plist version=\"1.0\"><dict><key>frames</key><dict>";
        for (size_t i = 0; i < frameNames.size(); ++i) {
            // Four squares go to a row: index 5 lands at x = 4, y = 4. The texture has room for 16
            // frames; a seventeenth would start at y = 16, outside it.
            int x = static_cast<int>(i % 4) * 4, y = static_cast<int>(i / 4) * 4;
            xml += "<key>" + frameNames[i] + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
                   "," + std::to_string(y) + "},{4,4}}</string><key>offset</key><string>{0,0}</string>" +
                   "<key>sourceSize</key><string>{4,4}</string></dict>";
        }
        // The plist names its texture even when withTexture is false, which gives a sheet whose
        // picture cannot be found.
        xml +=
            "</dict><key>metadata</key><dict><key>format</key><integer>1</integer>"
            "<key>textureFileName</key><string>" +
            name + ".png</string></dict></dict></plist>";
        env.writeResource(name + ".plist", xml);
        if (withTexture) writeTexture(name + ".png");
    }

    void writeTexture(const std::string& file) {
        engine::Image image;
        image.initWithRawData(std::vector<uint8_t>(16 * 16 * 4, 200), 16, 16);
        image.saveToFile(env.resDir() + "/" + file);
    }

    // Runs the texture cache's main-thread completions of the next frame.
    void nextFrame() { engine::TextureCache::getInstance()->processAsyncCompletions(frame++); }
};

TEST_F(GMImageManagerTest, FramesAreFoundByKeyAndFrameNameOnly) {
    writeSheet("word", {"a.png", "b.png"});
    images->load_plist(kPath_Word, kKey_Word, recorder());
    EXPECT_TRUE(dones.empty());  // the texture arrives in a later frame
    nextFrame();
    ASSERT_EQ(dones, (std::vector<Done>{{"word.plist", "word"}}));

    engine::SpriteFrame* a = images->spriteFrame(kKey_Word, "a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(images->spriteFrame("word::a.png"), a);
    EXPECT_EQ(images->spriteFrame("a.png"), nullptr);
    EXPECT_EQ(images->spriteFrame(kKey_Word, "c.png"), nullptr);
    EXPECT_TRUE(images->isSheetLoaded(kPath_Word));
    EXPECT_EQ(images->sheetTexture(kPath_Word), a->getTexture());
}

TEST_F(GMImageManagerTest, EarlierSheetsFramesAreAlsoFoundUnderLaterKeysNotTheReverse) {
    writeSheet("buttons", {"B_blue.png", "JINQIAN.png", "same.png"});
    writeSheet("shop", {"JINQIAN_1.png", "same.png"});
    images->load_plist(kPath_Buton, kKey_Button, [&](const std::string&, const std::string&) {
        images->load_plist(kPath_Shop, kKey_Shop, recorder());  // one sheet after the other
    });
    // The first frame completes buttons, whose callback requests shop; the second completes shop.
    nextFrame();
    nextFrame();
    ASSERT_EQ(dones, (std::vector<Done>{{"shop.plist", "shop"}}));

    struct Case {
        const char* key;
        const char* frame;
        bool found;
    };
    const Case cases[] = {
        {"buttons", "B_blue.png", true}, {"buttons", "JINQIAN.png", true},
        {"shop", "B_blue.png", true},    {"shop", "JINQIAN.png", true},
        {"shop", "JINQIAN_1.png", true}, {"buttons", "JINQIAN_1.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(images->spriteFrame(c.key, c.frame) != nullptr, c.found) << c.key << "::" << c.frame;
    }
    // A name both sheets hold: each key keeps its own sheet's frame.
    engine::SpriteFrame* buttonsSame = images->spriteFrame("buttons", "same.png");
    engine::SpriteFrame* shopSame = images->spriteFrame("shop", "same.png");
    ASSERT_NE(buttonsSame, nullptr);
    ASSERT_NE(shopSame, nullptr);
    // Each sheet has its own texture, so a frame's texture tells which sheet it came from. The
    // last check makes sure the two differ, or these would prove nothing.
    EXPECT_EQ(buttonsSame->getTexture(), images->sheetTexture(kPath_Buton));
    EXPECT_EQ(shopSame->getTexture(), images->sheetTexture(kPath_Shop));
    EXPECT_NE(images->sheetTexture(kPath_Buton), images->sheetTexture(kPath_Shop));
}

TEST_F(GMImageManagerTest, ASecondLoadOfALoadedPathLogsAndDoesNotCallBack) {
    writeSheet("word", {"a.png"});
    images->load_plist(kPath_Word, kKey_Word, recorder());
    nextFrame();
    ASSERT_EQ(dones.size(), 1u);
    size_t frames = images->frameCount();

    // Started after the first load, so it holds only what the second call writes. Two frames
    // follow, to give an unwanted late completion time to show.
    engine::LogCapture log;
    images->load_plist(kPath_Word, kKey_Word, recorder());
    nextFrame();
    nextFrame();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"init load resource :: word.plist :: word"}));
    EXPECT_EQ(dones.size(), 1u);
    EXPECT_EQ(images->frameCount(), frames);
}

TEST_F(GMImageManagerTest, ATextureAlreadyCachedCompletesItsOwnSheetOnceInsideTheCall) {
    writeSheet("buttons", {"B_blue.png"});
    writeSheet("daily", {"star_BIG.png"});
    // Loading the image beforehand puts the texture in the cache, so load_plist need not wait for
    // a frame.
    ASSERT_NE(engine::TextureCache::getInstance()->addImage("daily.png"), nullptr);

    int buttonsDone = 0;
    images->load_plist(kPath_Buton, kKey_Button,
                       [&](const std::string&, const std::string&) { ++buttonsDone; });
    nextFrame();
    ASSERT_EQ(buttonsDone, 1);

    images->load_plist(kPath_Daily, kKey_Daily, recorder());
    EXPECT_EQ(dones, (std::vector<Done>{{"daily.plist", "daily"}}));  // before load_plist returned
    nextFrame();
    nextFrame();
    EXPECT_EQ(dones.size(), 1u);
    EXPECT_EQ(buttonsDone, 1);  // the previous sheet's completion does not run again
    EXPECT_NE(images->spriteFrame(kKey_Daily, "star_BIG.png"), nullptr);
    EXPECT_NE(images->spriteFrame(kKey_Daily, "B_blue.png"), nullptr);
    EXPECT_EQ(images->spriteFrame(kKey_Button, "star_BIG.png"), nullptr);
}

// The three textures are cached, so the callbacks nest inside the first loadNext call and no frame
// has to pass.
TEST_F(GMImageManagerTest, AChainOfCachedSheetsCompletesEachOnceInOrder) {
    const GMPlistLoadingData sheets[] = {
        {kPath_Buton, kKey_Button}, {kPath_Shop, kKey_Shop}, {kPath_Word, kKey_Word}};
    for (const auto& s : sheets) {
        // "buttons.plist" cut at the first dot gives "buttons", whose frame becomes
        // "buttons_1.png".
        std::string name = s.path.substr(0, s.path.find('.'));
        writeSheet(name, {name + "_1.png"});
        engine::TextureCache::getInstance()->addImage(name + ".png");
    }
    size_t next = 0;
    std::function<void()> loadNext = [&] {
        if (next == std::size(sheets)) return;
        // The index moves on before load_plist is called, because the callback runs inside that
        // call and enters loadNext again; advancing afterwards would ask for the same sheet a
        // second time.
        const GMPlistLoadingData& s = sheets[next++];
        images->load_plist(s.path, s.key, [&](const std::string& path, const std::string& key) {
            dones.push_back({path, key});
            loadNext();
        });
    };
    loadNext();
    EXPECT_EQ(dones, (std::vector<Done>{
                         {"buttons.plist", "buttons"}, {"shop.plist", "shop"}, {"word.plist", "word"}}));
    EXPECT_NE(images->spriteFrame(kKey_Word, "buttons_1.png"), nullptr);
    EXPECT_NE(images->spriteFrame(kKey_Shop, "shop_1.png"), nullptr);
}

// A path counts as loaded only once its texture is in. Until then a second request is accepted and
// gets its own callback, unlike a request for a loaded path, which gets none.
TEST_F(GMImageManagerTest, TwoLoadsOfAPathStillLoadingBothComplete) {
    writeSheet("stage", {"lock.png"});
    images->load_plist(kPath_Stage, kKey_Stage, recorder());
    images->load_plist(kPath_Stage, kKey_Stage, recorder());
    nextFrame();
    nextFrame();
    EXPECT_EQ(dones, (std::vector<Done>{{"stage.plist", "stage"}, {"stage.plist", "stage"}}));
}

TEST_F(GMImageManagerTest, MissingFilesAreLoggedAndNeverCallBack) {
    engine::LogCapture log;
    // A missing plist is logged during the call itself, with no frame needed.
    images->load_plist("nothing.plist", "nothing", recorder());
    EXPECT_TRUE(log.contains("SpriteFrameCache: cannot find \"nothing.plist\""));

    writeSheet("word", {"a.png"}, /*withTexture=*/false);
    images->load_plist(kPath_Word, kKey_Word, recorder());
    nextFrame();
    nextFrame();
    EXPECT_TRUE(log.contains("SpriteFrameCache: cannot load texture \"word.png\" of \"word.plist\""));
    EXPECT_TRUE(dones.empty());
    EXPECT_FALSE(images->isSheetLoaded(kPath_Word));

    // Once the texture exists, the same sheet loads.
    writeTexture("word.png");
    // The failed attempt did not mark the path as loaded; otherwise this call would be turned away
    // as a repeat.
    images->load_plist(kPath_Word, kKey_Word, recorder());
    nextFrame();
    EXPECT_EQ(dones, (std::vector<Done>{{"word.plist", "word"}}));
    EXPECT_NE(images->spriteFrame(kKey_Word, "a.png"), nullptr);
}

TEST_F(GMImageManagerTest, AManagerDestroyedWhileLoadingIgnoresTheLateTexture) {
    writeSheet("word", {"a.png"});
    images->load_plist(kPath_Word, kKey_Word, recorder());
    // The texture request is still pending in the cache here, so its completion runs after the
    // manager has gone and must not touch it.
    resetAllSingletonsForTesting();
    nextFrame();
    EXPECT_TRUE(dones.empty());
    EXPECT_EQ(GMImageManager::getInstance()->spriteFrame(kKey_Word, "a.png"), nullptr);
}

TEST_F(GMImageManagerTest, SpritesFromFramesOrImageFiles) {
    writeSheet("word", {"a.png"});
    writeTexture("tips_bg.png");
    // An empty callback is allowed: the sheet becomes usable and nobody is told.
    images->load_plist(kPath_Word, kKey_Word, nullptr);
    nextFrame();

    engine::Sprite* letter = images->sprite(kKey_Word, "a.png");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->getSpriteFrame(), images->spriteFrame(kKey_Word, "a.png"));
    EXPECT_NE(images->sprite("tips_bg.png"), nullptr);  // not a frame: the image file

    engine::LogCapture log;
    // A failed lookup gives null and logs the joined name, key included, so a caller must test the
    // result before using it.
    EXPECT_EQ(images->sprite(kKey_Word, "zz.png"), nullptr);
    EXPECT_TRUE(log.contains("Sprite with resource [word::zz.png] not created."));
}

}  // namespace
