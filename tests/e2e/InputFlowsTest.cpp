// End-to-end flows without a swipe: levels played by tapping tiles and by typing words, through the real
// dispatcher of the whole game, leave the store exactly as swiping them does; Escape clears a typed word
// before it is Back, and a hint works in the middle of a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/event/KeyCode.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMConstants.h"
#include "hosts/desktop/ScriptRunner.h"
#include "tests/e2e/FlowWorld.h"

namespace {

using e2e::StoreValues;
using glyphmaze::host::GameAgent;

class InputFlowsTest : public e2e::FlowWorld {
  protected:
    enum class Way { Taps, Typing };

    static WordCrossView* board() { return gameView() ? gameView()->getBoard() : nullptr; }
    static std::vector<int> sorted(std::vector<int> keys) {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static std::vector<int> selectedKeys() {
        std::vector<int> keys;
        for (WordShow* tile : board()->selection()) keys.push_back(tile->getKey());
        return keys;
    }

    /// The next word to find and a path for it that keeps the rest solvable, once the board is still.
    bool nextMove(BoardSolver::Move& move) {
        GameAgent agent;
        if (!waitFor([&] { return !agent.boardBusy(); }, 10)) {
            ADD_FAILURE() << "the board never came to rest";
            return false;
        }
        std::vector<std::string> unsolved;
        for (WordFills* fills : gameView()->getWordFills())
            if (!fills->getIsFounded()) unsolved.push_back(fills->getWords());
        BoardSolver solver;
        std::optional<BoardSolver::Move> found = solver.nextMove(board()->gridState(), unsolved);
        if (!found) {
            ADD_FAILURE() << "no solving move on the board";
            return false;
        }
        move = *found;
        return true;
    }

    void tapTile(int key) { driver().tap(GameAgent::worldCentre(board()->tileMap().at(key))); }

    /// Finds every word of the board in play the given way, then waits for the outcome screen.
    bool playBoard(Way way) {
        while (gameView() && !gameView()->isComplete()) {
            BoardSolver::Move move;
            if (!nextMove(move)) return false;
            if (way == Way::Taps) {
                for (int key : move.path) tapTile(key);
                tapTile(move.path.back());  // the last tile again checks the word
            } else {
                glyphmaze::host::typeWord(driver(), move.word);
                // Tab walks the paths that spell the word until the one that keeps the board solvable.
                for (int tabs = 0; tabs < 64 && sorted(selectedKeys()) != sorted(move.path); ++tabs)
                    glyphmaze::host::pressKey(driver(), engine::KeyCode::TAB);
                EXPECT_EQ(sorted(selectedKeys()), sorted(move.path)) << move.word;
                glyphmaze::host::pressKey(driver(), engine::KeyCode::ENTER);
            }
            advance(1.0f);
        }
        return waitFor([] { return GameAgent::findByText("Tap to continue") != nullptr; }, 3);
    }
};

TEST_F(InputFlowsTest, TappedAndTypedLevelsPayAndUnlockAsSwipedOnesDo) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_TRUE(playBoard(Way::Taps));
    const StoreValues first{.gold = 500 + 10 * words(1), .level = 2};
    expectStore(first);
    ASSERT_TRUE(tapText("Tap to continue"));
    ASSERT_TRUE(playBoard(Way::Typing));
    expectStore({.gold = first.gold + 10 * words(2), .level = 3});
    // No miss along the way: every check found its word.
    const std::vector<std::string> effects = audio()->effectsPlayed();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "error.mp3"), 0);
}

TEST_F(InputFlowsTest, EscapeClearsATypedWordAndOnlyABareEscapePauses) {
    ASSERT_TRUE(tapImage("playnow.png"));
    BoardSolver::Move move;
    ASSERT_TRUE(nextMove(move));
    glyphmaze::host::typeWord(driver(), move.word.substr(0, 2));
    ASSERT_EQ(board()->selection().size(), 2u);
    driver().pressBack();  // Escape: the same key
    EXPECT_TRUE(board()->selection().empty());
    EXPECT_EQ(findType("DialogHome"), nullptr) << "the Escape that cleared the word did not pause";
    driver().pressBack();
    advance(0.3f);
    EXPECT_NE(findType("DialogHome"), nullptr);
    // While the pause dialog is up, typing reaches nothing on the board.
    glyphmaze::host::typeWord(driver(), move.word);
    EXPECT_TRUE(board()->selection().empty());
    expectStore({});
}

TEST_F(InputFlowsTest, HintInTheMiddleOfATappedWord) {
    ASSERT_TRUE(tapImage("playnow.png"));
    BoardSolver::Move move;
    ASSERT_TRUE(nextMove(move));
    ASSERT_GE(move.path.size(), 2u);
    tapTile(move.path[0]);
    tapTile(move.path[1]);
    ASSERT_TRUE(tapImage("hint.png"));
    WordFills* row = gameView()->getWordFills()[move.wordIndex];
    EXPECT_TRUE(row->getLetterSlots()[0]->getIsFounded()) << "the hint showed the first letter";
    EXPECT_EQ(selectedKeys(), (std::vector<int>{move.path[0], move.path[1]})) << "the selection survived";
    // The rest of the word typed, then checked.
    glyphmaze::host::typeWord(driver(), move.word.substr(2));
    glyphmaze::host::pressKey(driver(), engine::KeyCode::ENTER);
    advance(1.0f);
    EXPECT_TRUE(row->getIsFounded());
    if (!gameView()->isComplete()) {
        ASSERT_TRUE(playBoard(Way::Taps));
    }
    ASSERT_TRUE(waitFor([] { return GameAgent::findByText("Tap to continue") != nullptr; }, 3));
    expectStore({.gold = 500 - 120 + 10 * words(1), .level = 2});
}

}  // namespace
