// Every screen on phones and tablets of every shape, from 360 × 640 to 1440 × 3200: the game launched in
// process on a frame of that size and played through its screens by taps on what it shows. On each
// screen the frame must have no bar (no pixel left at the clear colour), no picture may be enlarged more
// than 1.25 frame pixels per texel (the picture set follows the screen, labels are rasterised for it),
// and the strips that belong to the screen's top and bottom edges must be on them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/UserData.h"
#include "game/modes/GameWin.h"
#include "game/screens/HomeScene.h"
#include "hosts/desktop/GameAgent.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/InProcessGame.h"

namespace {

using glyphmaze::host::GameAgent;

constexpr engine::Color4B kClear(255, 0, 255, 255);  // a colour no screen draws
constexpr float kMostMagnification = 1.25f;

struct Shape {
    int width, height;
};

// A picture that belongs to an edge: the edge of its world box and where that must be, as a distance
// from the screen's edge (points, outwards positive).
struct EdgePicture {
    const char* image;
    bool top;
    float beyond;
};

class ScreenShapes : public ::testing::TestWithParam<Shape> {
  protected:
    e2e::TempDir dir;
    std::unique_ptr<e2e::InProcessGame> game;
    std::vector<std::string> checked;

    void SetUp() override {
        game = std::make_unique<e2e::InProcessGame>(dir.path(), 3, GetParam().width, GetParam().height);
        ASSERT_TRUE(game->started());
        ASSERT_TRUE(waitFor([] { return screen() == "HomeScene"; }, 11));
        engine::Director::getInstance()->getRenderer()->setClearColor(kClear);
    }
    void TearDown() override { game.reset(); }

    static std::string screen() { return GameAgent::shownScreen(); }
    bool waitFor(const std::function<bool()>& done, float seconds) {
        for (long f = 0; f < static_cast<long>(seconds * 60); ++f) {
            if (done()) return true;
            game->driver().step();
        }
        return done();
    }
    void tapImage(const std::string& image, float settle = 1.2f) {
        engine::Node* node = GameAgent::findByImage(image);
        ASSERT_NE(node, nullptr) << image << " is not shown on " << screen();
        game->driver().tap(GameAgent::worldCentre(node));
        game->driver().advance(settle);
    }
    void home() {
        engine::Director::getInstance()->replaceScene(HomeScene::create());
        game->driver().advance(0.2f);
    }

    // Draws the screen as it stands and checks it.
    void check(const std::string& what, std::initializer_list<EdgePicture> edges = {}) {
        SCOPED_TRACE(what + " at " + std::to_string(GetParam().width) + "x" +
                     std::to_string(GetParam().height));
        checked.push_back(what);
        engine::Director* director = engine::Director::getInstance();
        director->drawScene();
        const engine::Renderer& r = *director->getRenderer();
        EXPECT_LE(r.stats().maxMagnification, kMostMagnification);
        const size_t n = static_cast<size_t>(r.frameWidth()) * r.frameHeight();
        size_t bare = 0, first = n;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = r.pixels() + i * 4;
            if (p[0] == kClear.r && p[1] == kClear.g && p[2] == kClear.b) {
                ++bare;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(bare, 0u) << "first bare pixel at (" << first % r.frameWidth() << ", "
                            << first / r.frameWidth() << ")";
        const engine::Rect visible = director->getVisibleRect();
        for (const EdgePicture& e : edges) {
            engine::Node* node = GameAgent::findByImage(e.image);
            ASSERT_NE(node, nullptr) << e.image;
            const engine::Rect box =
                node->getBoundingBox().size.width > 0 && node->getParent()
                    ? engine::Rect(node->getParent()->convertToWorldSpace(node->getBoundingBox().origin),
                                   node->getBoundingBox().size)
                    : node->getBoundingBox();
            if (e.top) {
                EXPECT_NEAR(box.getMaxY() - visible.getMaxY(), e.beyond, 0.5f) << e.image;
            } else {
                EXPECT_NEAR(visible.getMinY() - box.getMinY(), e.beyond, 0.5f) << e.image;
            }
            // Strips reach the left and right edges too.
            EXPECT_LE(box.getMinX(), visible.getMinX() + 0.5f) << e.image;
            EXPECT_GE(box.getMaxX(), visible.getMaxX() - 0.5f) << e.image;
        }
    }
};

}  // namespace

TEST_P(ScreenShapes, EveryScreenFillsTheScreenSharplyWithItsStripsOnTheEdges) {
    check("home", {{"cao.png", true, 0}, {"bg_bottom.png", false, 50}});
    tapImage("settings.png", 0.6f);
    check("settings over home");
    tapImage("arrow.png", 0.6f);
    check("tutorial");
    home();

    tapImage("level.png");
    ASSERT_EQ(screen(), "ChapterView");
    check("chapter list", {{"TOPa.png", true, 0}});
    home();

    tapImage("challenge.png");
    ASSERT_EQ(screen(), "DailyView");
    check("calendar", {{"TOPa.png", true, 0}});
    home();

    tapImage("multplayer.png", 2.5f);
    ASSERT_EQ(screen(), "MatchPlayerView");
    check("match screen", {{"TOPa.png", true, 0}});
    engine::Node* play = GameAgent::findByText("Play -20");
    ASSERT_NE(play, nullptr);
    game->driver().tap(GameAgent::worldCentre(play));
    ASSERT_TRUE(waitFor([] { return GameAgent::currentGameView() != nullptr; }, 3));
    game->driver().advance(1);
    check("match game");
    tapImage("back.png", 0.6f);
    check("leave the match?");
    home();

    // The largest board: its tiles drawn at a third of their pictures' size.
    GMCommon::getInstance()->goToGameOffLine(GameAgent::firstChapterLevelWith(64));
    game->driver().advance(2);
    ASSERT_NE(GameAgent::currentGameView(), nullptr);
    check("8 x 8 board", {{"bg_top.png", true, 0}});
    home();

    tapImage("playnow.png", 2);
    ASSERT_NE(GameAgent::currentGameView(), nullptr);
    check("game", {{"bg_top.png", true, 0}});
    // A finger halfway along a word: the selection and its preview show.
    GameAgent agent;
    ASSERT_TRUE(waitFor([&] { return !agent.boardBusy(); }, 10));
    const std::vector<engine::Vec2> path = agent.nextSwipe();
    ASSERT_GE(path.size(), 2u);
    game->driver().touchDown(path[0]);
    game->driver().touchMove(path[1]);
    check("swipe");
    game->driver().touchUp(path[1]);
    game->driver().advance(1);
    tapImage("pause.png", 0.6f);
    check("pause");
    GMCommon::getInstance()->goToGameOffLine(UserData::getInstance()->getLevel());
    game->driver().advance(2);
    for (int guard = 0;
         guard < 40 && GameAgent::currentGameView() && !GameAgent::currentGameView()->isComplete(); ++guard) {
        ASSERT_TRUE(waitFor([&] { return !agent.boardBusy(); }, 10));
        const std::vector<engine::Vec2> next = agent.nextSwipe();
        if (next.empty()) break;
        game->driver().swipe(next);
    }
    ASSERT_TRUE(waitFor([] { return GameAgent::findByText("Tap to continue") != nullptr; }, 4));
    game->driver().advance(1);
    check("outcome", {{"bg_top.png", true, 0}});
    // What the outcome shows keeps its design place while its veil covers the screen: the banner over
    // the board's centre column, at its design height.
    const engine::Node* banner =
        GameAgent::findShown([](const engine::Node* n) { return n->getName() == GameWin::kNameBanner; });
    ASSERT_NE(banner, nullptr);
    const engine::Vec2 bannerAt = GameAgent::worldCentre(banner);
    EXPECT_NEAR(bannerAt.x, 360, 1);
    EXPECT_NEAR(bannerAt.y, 800, 1);  // where a chapter level's outcome sets it
    EXPECT_EQ(checked.size(), 13u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes,
                         ::testing::Values(Shape{360, 640},     // 16:9, small
                                           Shape{720, 1280},    // 16:9, the design
                                           Shape{900, 1600},    // 16:9, between two picture sets
                                           Shape{1080, 2340},   // 19.5:9
                                           Shape{720, 1760},    // 22:9 at the design's width
                                           Shape{1440, 3200},   // 20:9, the largest
                                           Shape{768, 1024},    // 4:3 tablet, small
                                           Shape{1536, 2048},   // 4:3 tablet
                                           Shape{1200, 1920}),  // 16:10 tablet
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
