/*
 * Brings a board test up in a fixed order: resource files first, then the harness, then the two
 * sprite sheets, whose loading completes while that harness is stepped. After that, play() puts a
 * view into a scene run by the same harness, swipe() and settle() drive it through touches and
 * time, and effects() reads back what the audio object of env has recorded. The generated files go
 * under env.resDir(), and env outlives the harness. With real artwork the writing step is skipped
 * and the rest runs unchanged.
 */
#pragma once
// BoardTestWorld: a fresh store, resources and headless director for the puzzle board's tests.
//
// It writes a small "word" sheet (tile backgrounds and one frame per letter), a "buttons" sheet with the
// answer panel, the plain images the board names, fonts and a "tutorial.xml" with the "order" tip into
// the test's resource folder, loads both sheets through GMImageManager, and builds game views in a running
// scene (tag 1110) so that touches go through the real dispatcher in design coordinates.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/ui/GMImageManager.h"
#include "tests/game/GameTestEnv.h"

namespace boardtest {

// writeTutorial() pastes this text unescaped into XML, so it must not contain characters such as &
// or <.
inline constexpr const char* kOrderTip = "Words come in list order";

class BoardTestWorld {
  public:
    /// `realArt`: use the game's assembled artwork (GLYPHMAZE_RES_DIR) instead of the plain test sheets.
    explicit BoardTestWorld(bool realArt = false) {
        if (realArt) {
            engine::FileUtils::getInstance()->setResourceRoot(GLYPHMAZE_RES_DIR);
        } else {
            writeResources();
        }
        // Has to exist before loadSheet(), which steps it, and comes after the resource root and
        // files are settled.
        harness = std::make_unique<engine::testing::Harness>();
        loadSheet("word.plist", kKey_Word);
        loadSheet("buttons.plist", kKey_Button);
    }
    // Releasing the harness in the destructor body puts its end before that of env, whatever order
    // the two members are declared in.
    ~BoardTestWorld() { harness.reset(); }

    /// A running scene holding a game view (tag 1110) set up for `level`.
    GameView* play(const DataLevel& level, TYPEGAME type = TYPEGAME::OFFLINE) {
        engine::Scene* scene = engine::Scene::create();
        GameView* view = GameView::create();
        // The type is set before setupData() runs, and the view is complete before the scene
        // starts.
        view->setTypeGame(type);
        view->setupData(level);
        view->setTag(GameView::kTag);
        scene->addChild(view);
        harness->runWithScene(scene);
        return view;
    }
    static DataLevel level(const std::string& letters, std::vector<std::string> words) {
        DataLevel l;
        l.header = "test";
        l.letters = letters;
        l.wordFinds = std::move(words);
        return l;
    }

    /// Touches down on the first cell, moves over the others and lifts on the last, one frame apart.
    void swipe(WordCrossView* board, const std::vector<std::pair<int, int>>& cells) {
        // Without this return, cells[0] below would read past the end of an empty list.
        if (cells.empty()) return;
        engine::Vec2 p = board->getPosition(cells[0].first, cells[0].second);
        harness->touchDown(p.x, p.y);
        // p keeps the last position reached, so the lift lands on the final cell. Three cells give
        // one touch down, two moves and one lift; a single cell gives a down and a lift at the
        // same point.
        for (size_t i = 1; i < cells.size(); ++i) {
            p = board->getPosition(cells[i].first, cells[i].second);
            harness->touchMove(p.x, p.y);
        }
        harness->touchUp(p.x, p.y);
    }
    /// Waits until the tiles have dropped in.
    void settle() { harness->advance(0.4f); }

    std::vector<std::string> effects() const { return env.audio()->effectsPlayed(); }
    int effectCount(const std::string& name) const {
        // effects() returns by value, so the list is held in a local: begin() and end() must come
        // from the same vector.
        std::vector<std::string> all = effects();
        return static_cast<int>(std::count(all.begin(), all.end(), name));
    }

    GameTestEnv env;
    std::unique_ptr<engine::testing::Harness> harness;

  private:
    // The colour is packed with red in the top byte and alpha in the lowest: 0x8a5a2eff becomes
    // the bytes 8a, 5a, 2e, ff.
    void writePng(const std::string& name, int w, int h, uint32_t rgba) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = static_cast<uint8_t>(rgba >> 24);
            px[i + 1] = static_cast<uint8_t>(rgba >> 16);
            px[i + 2] = static_cast<uint8_t>(rgba >> 8);
            px[i + 3] = static_cast<uint8_t>(rgba);
        }
        engine::Image img;
        img.initWithRawData(std::move(px), w, h);
        std::filesystem::path path = std::filesystem::path(env.resDir()) / name;
        // Lets name carry a subfolder that does not exist yet.
        std::filesystem::create_directories(path.parent_path());
        img.saveToFile(path.string());
    }
    void writeSheet(const std::string& plist, const std::string& png,
                    const std::vector<std::string>& frames) {
        const int side = 16;
        const int perRow = 8;
        // Rounds up so that a partly filled last row still gets space: 29 frames give (29 + 7) / 8
        // = 4 rows, 3 frames give 1. Unused cells stay zero, that is, fully transparent.
        const int rows = static_cast<int>((frames.size() + perRow - 1) / perRow);
        // Each frame its own shade so pictures tell apart in a rendered board.
        std::vector<uint8_t> px(static_cast<size_t>(side * perRow * side * rows * 4));
        const int width = side * perRow;
        for (size_t f = 0; f < frames.size(); ++f) {
            // Frames fill the sheet left to right, then down: frame 10 sits in column 2 of row 1,
            // at pixel (32, 16).
            const int fx = static_cast<int>(f % perRow) * side, fy = static_cast<int>(f / perRow) * side;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    uint8_t* p = &px[static_cast<size_t>(((fy + y) * width + fx + x) * 4)];
                    const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
                    // The shade follows the frame index. With 29 frames the last one has f = 28
                    // and red 40 + 196 = 236; from f = 31 red would pass 255 and wrap round. Green
                    // and blue are fixed on the border, which outlines each picture.
                    p[0] = static_cast<uint8_t>(40 + 7 * f);
                    p[1] = static_cast<uint8_t>(border ? 30 : 200 - 5 * f);
                    p[2] = static_cast<uint8_t>(border ? 30 : 90 + 3 * f);
                    p[3] = 255;
                }
            }
        }
        engine::Image img;
        img.initWithRawData(std::move(px), width, side * rows);
        img.saveToFile((std::filesystem::path(env.resDir()) / png).string());
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
            "version=\"1.0\"><dict>\n<key>frames</key><dict>\n";
        // Repeats the placement formula of the pixel loop; the two must agree or a name would
        // point at another frame's picture. The {16,16} sizes written below are literals, so a
        // change to side has to be made there too.
        for (size_t f = 0; f < frames.size(); ++f) {
            const int fx = static_cast<int>(f % perRow) * side, fy = static_cast<int>(f / perRow) * side;
            text += "<key>" + frames[f] + "</key><dict><key>frame</key><string>{{" + std::to_string(fx) +
                    "," + std::to_string(fy) +
                    "},{16,16}}</string><key>offset</key><string>{0,0}</string>"
                    "<key>sourceSize</key><string>{16,16}</string></dict>\n";
        }
        text +=
            "</dict>\n<key>metadata</key><dict><key>format</key><integer>1</integer>"
            "<key>textureFileName</key><string>" +
            png + "</string></dict>\n</dict></plist>\n";
        env.writeResource(plist, text);
    }
    void writeResources() {
        std::vector<std::string> word = {"bg_word_on_board.png", "bg_word_on_board_press.png",
                                         "bg_w_show.png"};
        // Letter frames exist in lower case only, from a.png to z.png; with the three backgrounds
        // that makes 29 frames.
        for (char c = 'a'; c <= 'z'; ++c) word.push_back(std::string(1, c) + ".png");
        writeSheet("word.plist", "word.png", word);
        writeSheet("buttons.plist", "buttons.png", {"entrance_bg.png", "B_green.png", "B_green_0.png"});
        writePng("bg_board.png", 8, 8, 0x8a5a2eff);
        writePng("TISHI_BROWN.png", 8, 8, 0x5a3a1eff);
        writePng("star_0.png", 4, 4, 0xffee88ff);
        writePng("tips_bg.png", 16, 8, 0x202020ff);
        const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        // Passing an error code keeps copy_file from throwing, so a machine without this font
        // still gets through the set-up. Both font names receive the same file.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(env.resDir()) / "fonts");
        for (const char* name : {"fonts/SFUMetaBold.TTF", "fonts/Charter.ttf"})
            std::filesystem::copy_file(font, std::filesystem::path(env.resDir()) / name, ignored);
        writeTutorial();
    }
    void writeTutorial() {
        env.writeResource("tutorial.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>order</key><string>" +
                              std::string(kOrderTip) + "</string></dict></plist>\n");
    }
    void loadSheet(const std::string& plist, const std::string& key) {
        bool done = false;
        GMImageManager::getInstance()->load_plist(
            plist, key, [&done](const std::string&, const std::string&) { done = true; });
        // The callback ends the wait as soon as it fires, and no step is taken if it already ran
        // inside load_plist(). The limit of 120 steps turns a load that never reports back into a
        // failed expectation naming the sheet, not an endless loop.
        for (int i = 0; i < 120 && !done; ++i) harness->step();
        EXPECT_TRUE(done) << plist;
    }
};

}  // namespace boardtest
