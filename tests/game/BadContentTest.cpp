// Bad content: the game's own files missing, empty, truncated or damaged. Each case breaks one thing in a
// copy of the assembled resources (or the store), runs the real launch sequence and the loading scene,
// and checks that the game reaches the home screen, logs the fault in one clear line and stays playable
// as far as the content allows — a chapter level is then won through real swipes, and the store holds
// exactly what the win pays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/board/WordShow.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/GameApplication.h"
#include "game/core/LevelCodec.h"
#include "game/core/UserData.h"
#include "game/ui/GMImageManager.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/facebook/FacebookDouble.h"
#include "tests/game/GameTestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BadContentTest : public ::testing::Test {
  protected:
    // The assembled resources, mirrored into the test's resource root: folders are made for real and
    // files are linked, so a case can remove or replace any single file without touching the build's.
    BadContentTest() {
        std::error_code ignored;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(GLYPHMAZE_RES_DIR, ignored)) {
            fs::path to = fs::path(env.resDir()) / fs::relative(e.path(), GLYPHMAZE_RES_DIR);
            if (e.is_directory())
                fs::create_directories(to, ignored);
            else
                fs::create_symlink(e.path(), to, ignored);
        }
        plugins::AdsDouble::install();
        plugins::FacebookDouble::install();
        harness = std::make_unique<engine::testing::Harness>();
    }

    ~BadContentTest() override {
        harness.reset();
        resetAllSingletonsForTesting();
        plugins::AdsPlugin::install(nullptr);
        plugins::FacebookPlugin::install(nullptr);
    }

    fs::path res(const std::string& name) const { return fs::path(env.resDir()) / name; }
    std::string original(const std::string& name) const {
        return readFile(fs::path(GLYPHMAZE_RES_DIR) / name);
    }
    void remove(const std::string& name) const {
        std::error_code ignored;
        ASSERT_TRUE(fs::remove(res(name), ignored)) << name;
    }
    void replace(const std::string& name, const std::string& content) const {
        std::error_code ignored;
        fs::remove(res(name), ignored);
        env.writeResource(name, content);
    }
    /// A sheet description without the frame called `frame`.
    void dropFrame(const std::string& plist, const std::string& frame) const {
        std::string text = original(plist);
        const std::string key = "<key>" + frame + "</key>";
        size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << frame << " is not in " << plist;
        size_t end = text.find("</dict>", at);
        ASSERT_NE(end, std::string::npos);
        text.erase(at, end + 7 - at);
        replace(plist, text);
    }

    /// Ends the run as a process exit would and starts a new world on the same resource folder. With
    /// `keepStore` false the data folder is emptied as well.
    void restart(bool keepStore) {
        harness.reset();
        app.reset();
        resetAllSingletonsForTesting();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::UserDefault::destroyInstance();
        if (!keepStore) {
            std::error_code ignored;
            fs::remove_all(env.dataDir(), ignored);
            fs::create_directories(env.dataDir());
        }
        harness = std::make_unique<engine::testing::Harness>();
    }
    /// Puts the build's own file back under `name`.
    void restore(const std::string& name) const {
        std::error_code ignored;
        fs::remove(res(name), ignored);
        fs::create_symlink(fs::path(GLYPHMAZE_RES_DIR) / name, res(name), ignored);
    }

    std::string runningType() const {
        engine::Scene* s = harness->runningScene();
        return s ? s->getTypeName() : "";
    }

    /// The launch sequence with the default first scene (the loading scene), then frames until the home
    /// screen runs (the loading scene leaves after 10 s at the latest).
    void launchToHome() {
        app = std::make_unique<GameApplication>();
        app->setRandomSeed(7);
        app->setStartDate(2024, 5, 17);
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        for (int frame = 0; frame < 12 * 60 && runningType() != "HomeScene"; ++frame) harness->step();
        ASSERT_EQ(runningType(), "HomeScene");
    }

    static bool busy(const engine::Node* n) {
        if (n->getNumberOfRunningActions() > 0) return true;
        for (const engine::Node* c : n->getChildren())
            if (busy(c)) return true;
        return false;
    }

    GameView* gameView() const {
        engine::Scene* s = harness->runningScene();
        return s ? dynamic_cast<GameView*>(s->getChildByTag(kTagGameView)) : nullptr;
    }

    /// Opens chapter level `level` (0: the newest, through the home screen's Play button, as the player
    /// does) and finds every word through swipes on the board, each along a path that keeps the rest
    /// solvable. Returns whether the level was won.
    bool winLevel(int level) {
        if (level > 0) {
            GMCommon::getInstance()->goToGameOffLine(level);
        } else {
            harness->tap(200, 800);  // Play, with its picture or its stand-in
        }
        harness->step(2);
        GameView* view = gameView();
        if (!view || !view->getBoard()) {
            ADD_FAILURE() << "no game view for level " << level;
            return false;
        }
        for (int swipes = 0; swipes < 64; ++swipes) {
            // Tiles fly to their row, land and fall before the next word.
            for (int frame = 0; frame < 600 && busy(view); ++frame) harness->step();
            if (view->isComplete()) break;
            WordCrossView* board = view->getBoard();
            std::vector<std::string> unsolved;
            for (WordFills* fills : view->getWordFills())
                if (!fills->getIsFounded()) unsolved.push_back(fills->getWords());
            std::vector<BoardSolver::TilePlace> places;
            for (const auto& [key, tile] : board->tileMap())
                places.push_back({key, tile->getRow(), tile->getCol()});
            BoardSolver solver;
            auto move = solver.nextMove(BoardSolver::State::fromTiles(board->getLetters(), places), unsolved);
            if (!move) {
                ADD_FAILURE() << "no solving move on level " << level << " after " << swipes << " swipes:\n"
                              << BoardSolver::State::fromTiles(board->getLetters(), places).toText();
                return false;
            }
            std::vector<engine::Vec2> points;
            for (int key : move->path) {
                WordShow* tile = board->tileMap().at(key);
                points.push_back(tile->getParent()->convertToWorldSpace(tile->getPosition()));
            }
            harness->touchDown(points[0].x, points[0].y);
            for (const engine::Vec2& p : points) harness->touchMove(p.x, p.y);
            harness->touchUp(points.back().x, points.back().y);
        }
        harness->advance(1.0f);  // the outcome screen comes 0.5 s after the last word
        return view->isComplete();
    }

    /// Number of captured log lines containing `needle`.
    int logged(const std::string& needle) { return harness->logs().count(needle); }

    GameTestEnv env;
    std::unique_ptr<engine::testing::Harness> harness;
    std::unique_ptr<GameApplication> app;
};

// --- level files --------------------------------------------------------------------------------------

TEST_F(BadContentTest, MissingOrEmptyChapterFilePlaysTheBuiltInPuzzle) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: the file is missing
        const char* line;
    };
    const Case cases[] = {
        {"missing", nullptr, "GMCommon: level file _glyphmaze2.txt not found"},
        {"empty", "", "GMCommon: level file _glyphmaze2.txt is empty or unreadable"},
        // Not Base64 at all: decodes to nothing.
        {"not Base64", "\n\n*** not a level file ***",
         "GMCommon: no chapter levels loaded from _glyphmaze2.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            replace(kFileLevelsOffline, c.content);
        else
            remove(kFileLevelsOffline);
        launchToHome();
        EXPECT_EQ(logged(c.line), 1);
        EXPECT_TRUE(GMCommon::getInstance()->getLevelsOffline().empty());
        DataLevel fallback = GMCommon::fallbackLevel();
        ASSERT_TRUE(winLevel(1));
        EXPECT_EQ(logged("no playable chapter level; playing the built-in puzzle"), 1);
        EXPECT_EQ(
            UserData::getInstance()->getGold(),
            UserData::kDefaultGold + UserData::kGoldPerWord * static_cast<int>(fallback.wordFinds.size()));
        EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
        restore(kFileLevelsOffline);
        restart(false);
    }
}

TEST_F(BadContentTest, TruncatedChapterFileKeepsTheLevelsBeforeTheCut) {
    // Five whole lines, then the sixth cut inside its letters; the Base64 itself ends mid-group.
    std::vector<std::string> lines = LevelCodec::decodeLines(original(kFileLevelsOffline));
    ASSERT_GT(lines.size(), 6u);
    std::string text;
    for (int i = 0; i < 5; ++i) text += lines[i] + "\n";
    text += lines[5].substr(0, lines[5].find(';') + 3);
    std::string encoded = LevelCodec::base64_encode(text);
    encoded.resize(encoded.size() - 3);
    replace(kFileLevelsOffline, encoded);

    launchToHome();
    const auto& loaded = GMCommon::getInstance()->getLevelsOffline();
    ASSERT_EQ(loaded.size(), 6u);  // the cut line keeps its place as an empty entry
    EXPECT_TRUE(loaded[5].wordFinds.empty());
    EXPECT_EQ(logged("LevelCodec: level line has"), 1);

    // Level 1 is whole and pays as usual.
    DataLevel first = loaded[0];
    ASSERT_TRUE(winLevel(1));
    EXPECT_EQ(UserData::getInstance()->getGold(),
              UserData::kDefaultGold + UserData::kGoldPerWord * static_cast<int>(first.wordFinds.size()));
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);

    // The cut level plays its nearest whole neighbour, named in one line.
    DataLevel sixth = GMCommon::getInstance()->getDataLevel(6, TYPEGAME::OFFLINE);
    EXPECT_EQ(sixth, loaded[4]);
    EXPECT_EQ(logged("level 6 is malformed; playing level 5 instead"), 1);
}

TEST_F(BadContentTest, MissingOnlineFileStillOffersAChallengePuzzle) {
    remove(kFileLevelsOnline);
    launchToHome();
    EXPECT_EQ(logged("GMCommon: level file _glyphmazeonline2.txt not found"), 1);
    DataLevel challenge = GMCommon::getInstance()->getDataLevel(1, TYPEGAME::CHALLENGE);
    EXPECT_EQ(challenge, GMCommon::fallbackLevel());
    DataLevel match = GMCommon::getInstance()->getDataLevel(1, TYPEGAME::ONLINE);
    EXPECT_EQ(match, GMCommon::fallbackLevel());
    // Chapter levels are untouched.
    ASSERT_TRUE(winLevel(1));
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
}

// --- pictures, fonts, sounds, texts ---------------------------------------------------------------------

TEST_F(BadContentTest, MissingSheetIsLoggedOnceAndTheHomeScreenStillComes) {
    remove(kPath_Daily);
    launchToHome();
    EXPECT_EQ(logged("SpriteFrameCache: cannot find \"daily.plist\""), 1);
    EXPECT_LT(harness->time(), 2.0) << "the chain skips the sheet instead of waiting out the 10 s";
    ASSERT_TRUE(winLevel(1));
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
}

// Every sheet, damaged in each way a file can be: the loading chain logs it in one line, skips it and
// loads the five others, the home screen comes at once, and the newest level is opened with the Play
// button and won through real swipes (with the buttons sheet damaged, Play is a plain stand-in; with the
// word sheet damaged, the tiles and slots are).
TEST_F(BadContentTest, EveryDamagedSheetIsSkippedWithOneLineAndTheRestLoad) {
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {kPath_Buton, "buttons.png"}, {kPath_Shop, "shop.png"},        {kPath_Word, "word.png"},
        {kPath_Stage, "stage.png"},   {kPath_UI_Word, "UI_words.png"}, {kPath_Daily, "daily.png"}};
    struct Damage {
        const char* what;
        bool texture;  // damages the sheet's texture instead of its description
        std::string (*make)(const std::string& original);
    };
    const Damage damages[] = {
        {"a binary property list", false,
         [](const std::string&) { return std::string("bplist00\xd1\x01\x02\x53\x6b\x65\x79", 14); }},
        {"description cut in half", false, [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        {"an integer too large", false,
         [](const std::string& t) {
             std::string out = t;
             out.insert(out.find("<dict>") + 6, "<key>big</key><integer>99999999999999999999999</integer>");
             return out;
         }},
        {"nested far too deep", false,
         [](const std::string&) {
             std::string out = "<plist>";
             for (int i = 0; i < 100000; ++i) out += "<dict><key>k</key>";
             return out + "</plist>";
         }},
        {"texture cut in half", true, [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        {"texture announcing 20000 x 20000 pixels", true,
         [](const std::string& t) {
             std::string out = t;
             const unsigned char size[8] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
             out.replace(16, 8, reinterpret_cast<const char*>(size), 8);
             return out;
         }},
    };
    for (const auto& [plist, png] : sheets) {
        for (const Damage& d : damages) {
            const std::string file = d.texture ? png : plist;
            SCOPED_TRACE(file + ": " + d.what);
            replace(file, d.make(original(file)));
            launchToHome();
            EXPECT_LT(harness->time(), 2.0) << "no wait for the damaged sheet";
            EXPECT_EQ(logged("SpriteFrameCache: "), 1) << "one line for the sheet";
            EXPECT_EQ(logged("\"" + file + "\""), d.texture ? 2 : 1)
                << "named once (a texture also by the texture cache that failed to decode it)";
            for (const auto& [other, ignored] : sheets)
                EXPECT_EQ(GMImageManager::getInstance()->isSheetLoaded(other), other != plist) << other;
            ASSERT_TRUE(winLevel(0)) << "from the home screen's Play button";
            EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
            restore(file);
            restart(false);
        }
    }
}

// Every picture the board names, missing from its sheet one at a time: the level is still won, the store
// books it, and the missing picture costs one log line however many tiles or slots name it.
TEST_F(BadContentTest, EveryFrameTheBoardUsesMayBeMissing) {
    DataLevel first;
    ASSERT_TRUE(LevelCodec::parseLine(LevelCodec::decodeLines(original(kFileLevelsOffline)).at(0), first));
    std::vector<std::pair<std::string, std::string>> frames = {{kPath_Word, "bg_word_on_board.png"},
                                                               {kPath_Word, "bg_word_on_board_press.png"},
                                                               {kPath_Word, "bg_w_show.png"},
                                                               {kPath_Word, "a.png"}};
    for (char c : first.letters) {
        const std::string frame = std::string(1, static_cast<char>(std::tolower(c))) + ".png";
        if (std::find(frames.begin(), frames.end(), std::make_pair(std::string(kPath_Word), frame)) ==
            frames.end())
            frames.emplace_back(kPath_Word, frame);
    }
    for (const auto& [plist, frame] : frames) {
        SCOPED_TRACE(frame);
        dropFrame(plist, frame);
        launchToHome();
        ASSERT_TRUE(winLevel(1));
        EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
        EXPECT_EQ(UserData::getInstance()->getGold(),
                  UserData::kDefaultGold + UserData::kGoldPerWord * static_cast<int>(first.wordFinds.size()));
        EXPECT_EQ(logged("Sprite with resource [word::" + frame + "] not created."), 1);
        restore(plist);
        restart(false);
    }
}

TEST_F(BadContentTest, MissingSheetTextureIsLoggedOnce) {
    remove("daily.png");
    launchToHome();
    EXPECT_EQ(logged("cannot load texture \"daily.png\" of \"daily.plist\""), 1);
    ASSERT_TRUE(winLevel(1));
}

TEST_F(BadContentTest, MissingBoardFramePictureLeavesABoardThatPlays) {
    remove("bg_board.png");
    launchToHome();
    ASSERT_TRUE(winLevel(1));
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
    EXPECT_EQ(logged("WordCrossView: board image \"bg_board.png\" missing"), 1);
}

TEST_F(BadContentTest, MissingFrameLeavesOnlyThatPictureOut) {
    // The picture of a letter of level 1, and the home screen's play button.
    DataLevel first;
    ASSERT_TRUE(LevelCodec::parseLine(LevelCodec::decodeLines(original(kFileLevelsOffline)).at(0), first));
    const std::string letterFrame =
        std::string(1, static_cast<char>(std::tolower(first.letters.at(0)))) + ".png";
    dropFrame(kPath_Word, letterFrame);
    dropFrame(kPath_Buton, "playnow.png");
    launchToHome();
    // One line for each picture of the button that names it (normal and pressed).
    EXPECT_EQ(logged("GMButtonFrame: no frame buttons::playnow.png"), 2);
    // Play is a plain stand-in that still opens the newest level; the tile of that letter shows the letter
    // in a font and still counts as it.
    ASSERT_TRUE(winLevel(0));
    EXPECT_GE(logged("Sprite with resource [word::" + letterFrame + "] not created."), 1);
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
}

TEST_F(BadContentTest, MissingFontsAndSoundsAreLoggedAndTheGamePlaysOn) {
    remove(kFontAmerican);
    remove(kFontBitmap_Helvetica);
    remove(std::string("sound/") + kSoundCorrect);
    remove(std::string("sound/") + kSoundBackground);
    launchToHome();
    EXPECT_GE(logged("FontFreeType: font \"fonts/Charter.ttf\" not found"), 1);
    EXPECT_EQ(logged("AudioEngine: sound file \"background.mp3\" not found"), 1);
    ASSERT_TRUE(winLevel(1));
    EXPECT_GE(logged("AudioEngine: sound file \"correct.mp3\" not found"), 1);
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
}

TEST_F(BadContentTest, MissingOrDamagedTutorialTextsLeaveEmptyTexts) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: the file is missing
        const char* line;
    };
    const Case cases[] = {
        {"missing", nullptr, "GMCommon: tutorial.xml not found; tutorial and tip texts are empty"},
        {"damaged", "<plist><dict><key>a</key>", "tutorial.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            replace("tutorial/tutorial.xml", c.content);
        else
            remove("tutorial/tutorial.xml");
        launchToHome();
        EXPECT_EQ(logged(c.line), 1);
        EXPECT_EQ(GMCommon::getInstance()->getStringTutorialforKey("tutorial_title_1"), "");
        ASSERT_TRUE(winLevel(1));
        restore("tutorial/tutorial.xml");
        restart(false);
    }
}

// --- the store ------------------------------------------------------------------------------------------

TEST_F(BadContentTest, DamagedStoreIsMovedAsideAndTheGameStartsAfresh) {
    const std::string garbage = "this is not an SQLite database, just bytes a crash might leave";
    {
        std::ofstream out(fs::path(env.dataDir()) / "store.db", std::ios::binary);
        out << garbage;
    }
    launchToHome();
    EXPECT_EQ(logged("UserDefault: store"), 1);
    EXPECT_EQ(UserData::getInstance()->getGold(), UserData::kDefaultGold);
    ASSERT_TRUE(winLevel(1));
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);

    // The damaged file is kept for inspection, byte for byte.
    int kept = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(env.dataDir())) {
        if (e.path().filename().string().rfind("store.db.corrupt-", 0) == 0) {
            ++kept;
            EXPECT_EQ(readFile(e.path()), garbage);
        }
    }
    EXPECT_EQ(kept, 1);

    // The new store holds the win after a restart.
    restart(true);
    launchToHome();
    EXPECT_EQ(UserData::getInstance()->getLevel(), 2);
    EXPECT_EQ(logged("UserDefault: store"), 0);
}

}  // namespace
