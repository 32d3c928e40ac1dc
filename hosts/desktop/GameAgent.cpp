/*
 * Reads the running game's scene tree to answer what a player could do next, and plays levels with
 * those answers. Lookups start from the director's running scene each time, so no node pointer is
 * kept between frames. The autoplay loop asks for the game view, waits until its board is still,
 * turns the solver's move into points and has the driver swipe them. Outside a board it finds
 * buttons by their text or picture and taps their centres.
 */
#include "hosts/desktop/GameAgent.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/board/WordShow.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/LevelCodec.h"
#include "hosts/desktop/HeadlessDriver.h"

namespace glyphmaze::host {
namespace {

// Searches the whole subtree, since a single tile's action is enough to make the board busy, even
// when the board node itself has none.
bool busy(const engine::Node* n) {
    if (n->getNumberOfRunningActions() > 0) return true;
    for (const engine::Node* c : n->getChildren())
        if (busy(c)) return true;
    return false;
}

// Depth first, parent before children. A hidden node ends the search of its branch at once, so its
// visible children are not found either.
engine::Node* findIn(engine::Node* n, const std::function<bool(const engine::Node*)>& pred) {
    if (!n->isVisible()) return nullptr;
    if (pred(n)) return n;
    for (engine::Node* c : n->getChildren())
        if (auto* hit = findIn(c, pred)) return hit;
    return nullptr;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test must come first: with a tail longer than `s`, the unsigned subtraction would
    // wrap round to a huge position.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

GameView* GameAgent::currentGameView() {
    auto* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    return dynamic_cast<GameView*>(scene->getChildByTag(kTagGameView));
}

bool GameAgent::boardBusy() {
    GameView* view = currentGameView();
    // No view, a finished level or a missing board counts as not busy, so a caller must not read
    // false as "a board is ready"; nextSwipe() makes the same tests itself.
    if (!view || view->isComplete() || !view->getBoard()) return false;
    return busy(view->getBoard());
}

// An empty result covers several cases: no board in play, no word left to find, no solving move,
// or a path cell without a tile. The grid is read as it stands, which is why autoplay() calls this
// only when boardBusy() is false.
std::vector<engine::Vec2> GameAgent::nextSwipe() {
    GameView* view = currentGameView();
    if (!view || view->isComplete() || !view->getBoard()) return {};
    WordCrossView* board = view->getBoard();

    std::vector<std::string> unsolved;
    for (WordFills* fills : view->getWordFills())
        if (!fills->getIsFounded()) unsolved.push_back(fills->getWords());
    if (unsolved.empty()) return {};

    const BoardSolver::State state = board->gridState();
    BoardSolver solver;
    auto move = solver.nextMove(state, unsolved);
    if (!move) {
        engine::log("Host: no solving move on this board (%s)", state.toText().c_str());
        return {};
    }
    std::vector<engine::Vec2> points;
    for (int key : move->path) {
        auto it = board->tileMap().find(key);
        // One missing tile drops the whole path, because a swipe over part of it would trace a
        // different word.
        if (it == board->tileMap().end()) return {};
        points.push_back(worldCentre(it->second));
    }
    return points;
}

std::string GameAgent::shownScreen() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (!s) return "";
    if (s->getTypeName() == "Scene" && !s->getChildren().empty())
        return s->getChildren().front()->getTypeName();
    return s->getTypeName();
}

int GameAgent::firstChapterLevelWith(size_t letters) {
    const std::string content = GMCommon::getInstance()->readFromFile("_glyphmaze2.txt");
    int index = 0;
    for (const std::string& line : LevelCodec::decodeLines(content)) {
        // Counted before parsing, so lines that fail to parse still take a number and the result
        // stays the line's position. If the third line is the first to match, the result is 3.
        ++index;
        DataLevel level;
        if (LevelCodec::parseLine(line, level) && level.letters.size() == letters) return index;
    }
    return 0;
}

engine::Node* GameAgent::findShown(const std::function<bool(const engine::Node*)>& pred) {
    auto* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? findIn(scene, pred) : nullptr;
}

engine::Vec2 GameAgent::worldCentre(const engine::Node* node) {
    engine::Size s = node->getContentSize();
    // The box is transformed as a whole, so the node's own and its ancestors' position and scale
    // are included and the centre can be passed straight to the driver.
    engine::Rect box = node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
    return {box.getMidX(), box.getMidY()};
}

engine::Node* GameAgent::findByText(const std::string& text) {
    return findShown([&](const engine::Node* n) { return n->getDumpText() == text; });
}

engine::Node* GameAgent::findByImage(const std::string& image) {
    return findShown([&](const engine::Node* n) { return endsWith(n->getDumpImage(), image); });
}

bool GameAgent::shownPicture(const std::string& image, engine::Vec2& centre) {
    const engine::Node* node = findByImage(image);
    // On a miss `centre` keeps the caller's value.
    if (node) centre = worldCentre(node);
    return node != nullptr;
}

int autoplay(HeadlessDriver& driver, int levels) {
    GameAgent agent;
    int won = 0;
    bool counted = false;  // the win of the game view in play has been counted
    int idleFrames = 0;
    // Generous bound: a level takes seconds of simulated time; a stuck run must still end.
    const long maxFrames = 60L * 120 * (levels + 1);
    for (long f = 0; f < maxFrames && !driver.ended(); ++f) {
        GameView* view = GameAgent::currentGameView();
        if (view && !view->isComplete()) {
            counted = false;
            if (agent.boardBusy()) {
                driver.step();
                continue;
            }
            auto path = agent.nextSwipe();
            if (path.empty()) {
                driver.step();
                // The run gives up at the 601st pass without a move, about ten simulated seconds.
                // Only a swipe resets the count; waiting for a busy board neither adds to it nor
                // clears it.
                if (++idleFrames > 600) {
                    engine::log("Host: autoplay is stuck on a board");
                    return won;
                }
                continue;
            }
            idleFrames = 0;
            swipeWord(driver, path);
            continue;
        }
        // A finished view stays in the scene for many frames, so `counted` keeps one win from
        // being added on each pass. It is cleared when an unfinished view is seen again.
        if (view && view->isComplete() && !counted) {
            counted = true;
            if (++won >= levels) {
                driver.advance(1.0f);  // let the outcome screen appear
                return won;
            }
        }
        if (engine::Node* next = GameAgent::findByText("Tap to continue")) {
            driver.tap(GameAgent::worldCentre(next));
            driver.advance(0.6f);
            continue;
        }
        if (!view) {
            if (engine::Node* play = GameAgent::findByImage("playnow.png")) {
                driver.tap(GameAgent::worldCentre(play));
                driver.advance(0.6f);
                continue;
            }
        }
        driver.step();
    }
    return won;
}

}  // namespace glyphmaze::host
