// Level lines all the way to a board: each line goes through the game's own reading (GMCommon, with the
// content limits and the spelling check), and every level it accepts is set up as the player gets it — a
// game view with its answer rows and its board of tiles in a running headless scene — and played: the
// solver's solution is swiped through the real touch dispatcher and must win the level. Inputs are long
// (scripts/fuzz lets them grow to a megabyte), so long lines and many-line files reach the limits.
//
// Properties: an accepted level is within the limits and asks for no more letters than its board has; the
// board holds one tile per letter, each holding its letter; the solver's moves spell their words; a level
// the solver clears is won by swiping those moves.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/board/WordShow.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMCommon.h"
#include "game/core/LevelCodec.h"
#include "game/core/Singleton.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Lines set up per input: each costs a board; the parser sees every line.
constexpr size_t kMaxBoardsPerInput = 3;
// Small search budget: the solver's cost grows fast with the board, and a run wants many inputs a second.
constexpr size_t kSolverBudget = 2000;
// Frames a word's tiles need to fly, land and let the rest fall.
constexpr int kSettleFrames = 90;

std::string makeFolder(const char* name) {
    std::string path = std::string("/tmp/glyphmaze-fuzz-") + name + "-XXXXXX";
    return ::mkdtemp(path.data()) ? path + "/" : std::string();
}

bool boardIsStill(const engine::Node* n) {
    if (n->getNumberOfRunningActions() > 0) return false;
    for (const engine::Node* c : n->getChildren())
        if (!boardIsStill(c)) return false;
    return true;
}

void settle(engine::testing::Harness& h, const engine::Node* board) {
    for (int f = 0; f < kSettleFrames * 4 && !boardIsStill(board); ++f) h.step();
}

// Swipes `path` (tile keys) across the board, one frame per tile.
void swipe(engine::testing::Harness& h, WordCrossView* board, const std::vector<int>& path) {
    std::vector<engine::Vec2> points;
    for (int key : path) {
        auto it = board->tileMap().find(key);
        FUZZ_CHECK(it != board->tileMap().end());
        WordShow* tile = it->second;
        points.push_back(tile->getParent()->convertToWorldSpace(tile->getPosition()));
    }
    h.touchDown(points.front().x, points.front().y);
    for (const engine::Vec2& p : points) h.touchMove(p.x, p.y);
    h.touchUp(points.back().x, points.back().y);
    // A press on one tile is a tap that only selects it; a second tap on it checks the word.
    if (points.size() == 1) {
        h.touchDown(points.front().x, points.front().y);
        h.touchUp(points.front().x, points.front().y);
    }
}

void playBoard(const DataLevel& level) {
    // What the reader promises about every level it hands out: within the limits, and no more letters
    // asked for than the board has (a word may need others found first, so it need not be swipeable yet).
    FUZZ_CHECK(!level.wordFinds.empty() && level.letters.size() <= LevelCodec::kMaxLetters);
    size_t needed = 0;
    for (const std::string& w : level.wordFinds) needed += w.size();
    FUZZ_CHECK(needed <= level.letters.size());
    const BoardSolver::State start = BoardSolver::State::fromLetters(level.letters);

    BoardSolver solver(kSolverBudget);
    const BoardSolver::Result plan = solver.solve(level);
    if (plan.verdict == BoardSolver::Verdict::Solved) {
        FUZZ_CHECK(plan.moves.size() == level.wordFinds.size());
        BoardSolver::State state = start;
        for (const BoardSolver::Move& m : plan.moves) {
            FUZZ_CHECK(m.path.size() == m.word.size());
            for (size_t i = 0; i < m.path.size(); ++i)
                FUZZ_CHECK(state.letterOf(m.path[i]) ==
                           static_cast<char>(std::tolower(static_cast<unsigned char>(m.word[i]))));
            state.remove(m.path);
        }
    }

    engine::testing::Harness h;
    engine::Scene* scene = engine::Scene::create();
    GameView* view = GameView::create();
    FUZZ_CHECK(view != nullptr);
    view->setTypeGame(TYPEGAME::OFFLINE);
    view->setupData(level);
    view->setTag(GameView::kTag);
    scene->addChild(view);
    h.runWithScene(scene);
    h.step(30);  // the tiles drop in

    WordCrossView* board = view->getBoard();
    FUZZ_CHECK(board != nullptr);
    FUZZ_CHECK(view->getWordFills().size() == level.wordFinds.size());
    FUZZ_CHECK(board->tileMap().size() == level.letters.size());  // hidden ones included
    for (const auto& [key, tile] : board->tileMap()) {
        FUZZ_CHECK(key >= 0 && static_cast<size_t>(key) < level.letters.size());
        FUZZ_CHECK(tile->getWord().size() == 1 && tile->getWord()[0] == start.letterOf(key));
    }
    if (plan.verdict != BoardSolver::Verdict::Solved) return;
    for (const BoardSolver::Move& m : plan.moves) {
        settle(h, board);
        if (view->isComplete()) break;
        swipe(h, board, m.path);
    }
    settle(h, board);
    FUZZ_CHECK(view->isComplete());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    // A resource folder with the board's frame picture, and a store in a folder of its own. The sheets
    // are not loaded: every tile and slot is one without its pictures, which must play all the same.
    const std::string res = makeFolder("res"), data = makeFolder("data");
    if (res.empty() || data.empty()) std::abort();
    engine::Image frame;
    frame.initWithRawData(std::vector<uint8_t>(8 * 8 * 4, 200), 8, 8);
    frame.saveToFile(res + "bg_board.png");
    engine::FileUtils::getInstance()->setResourceRoot(res);
    engine::FileUtils::getInstance()->setWritablePath(data);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is decoded level text: the game reads it line by line, as from a level file.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DataLevel> accepted;
    GMCommon* common = GMCommon::getInstance();
    for (const std::string& line : LevelCodec::getVectorString(text, '\n')) {
        common->pushDataLevel(line);
        const DataLevel& level = common->getLevelsOffline().back();
        if (!level.wordFinds.empty() && accepted.size() < kMaxBoardsPerInput) accepted.push_back(level);
    }
    for (const DataLevel& level : accepted) playBoard(level);
    resetAllSingletonsForTesting();  // the level list would otherwise grow from input to input
    return 0;
}
