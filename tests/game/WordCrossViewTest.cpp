/*
 * Drives the letter board through touches, taps and keys in a headless world and checks selection,
 * matching, falling tiles, the path line and the tips. A test opens a level, mostly lets the
 * drop-in settle, sends input through the harness and compares the tiles' keys, rows and
 * positions. A key is the tile's index in the letter string and stays with it as it falls, so it
 * names the tile, while row and column tell where it is. A match changes the grid at the lift, but
 * falling and revealing the answer take more frames, so tests advance the clock in between.
 */
#include "game/board/WordCrossView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/render/Renderer.h"
#include "game/board/WordPathPiece.h"
#include "game/core/WordDictionary.h"
#include "game/screens/DialogBackdrop.h"
#include "tests/game/BoardTestWorld.h"

using boardtest::BoardTestWorld;
using engine::Vec2;

namespace {

// 4 × 4, keys row-major:  a b c d / e f g h / i j k l / m n o p
const std::string kAlphabet16 = "abcdefghijklmnop";

// Shared fixture. open() has to run before `view` is used, because it creates the level's view.
// Letters fill the grid row by row, and the words are the level's answers in their order; tests
// that care about the selection alone pass "zzz", which their input does not spell.
class WordCrossViewTest : public ::testing::Test {
  protected:
    BoardTestWorld world;

    WordCrossView* open(const std::string& letters, std::vector<std::string> words) {
        view = world.play(BoardTestWorld::level(letters, std::move(words)));
        return view->getBoard();
    }
    // Keeps the order of selection and does not sort, so {9, 6, 2} and {2, 6, 9} are different
    // paths.
    std::vector<int> selectedKeys(WordCrossView* board) const {
        std::vector<int> keys;
        for (WordShow* tile : board->selection()) keys.push_back(tile->getKey());
        return keys;
    }
    // The selection holds `keys` spelling `word`: the preview shows the word in capitals, and only the
    // selected tiles are marked and show the overlay.
    void expectSelection(WordCrossView* board, const std::vector<int>& keys, const std::string& word) const {
        EXPECT_EQ(selectedKeys(board), keys);
        EXPECT_EQ(board->getCurrentWord(), word);
        std::string upper = word;
        // The cast to unsigned char is needed because std::toupper() is undefined for most
        // negative values, which a plain char can hold.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(board->getWordPreview()->getLabel()->getString(), upper);
        // Walks the whole map and not just the selection, so a tile that kept its mark after
        // leaving the selection is found as well.
        for (const auto& [key, tile] : board->tileMap()) {
            const bool selected = std::find(keys.begin(), keys.end(), key) != keys.end();
            EXPECT_EQ(tile->getIsSelect(), selected) << key;
            EXPECT_EQ(tile->getSelectedSprite()->isVisible(), selected) << key;
        }
    }
    // Touches the tiles where they stand at each frame (they may be moving).
    void swipeTiles(const std::vector<WordShow*>& tiles) {
        // The list must not be empty. Each position is read right before its event, and p keeps
        // the last one for the lift.
        Vec2 p = tiles[0]->getPosition();
        world.harness->touchDown(p.x, p.y);
        for (size_t i = 1; i < tiles.size(); ++i) {
            p = tiles[i]->getPosition();
            world.harness->touchMove(p.x, p.y);
        }
        world.harness->touchUp(p.x, p.y);
    }

    GameView* view = nullptr;
};

// ---- grid shapes ----------------------------------------------------------------------------------------

struct ShapeCase {
    int letters;
    int rows, cols;
};

class GridShapeTest : public WordCrossViewTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(GridShapeTest, LaysTheLettersOutCentredAndDropsThemIn) {
    const ShapeCase c = GetParam();
    std::string letters;
    // Wraps around after z, so that 56 letters are possible; tiles are told apart by their keys,
    // not by their letters.
    for (int i = 0; i < c.letters; ++i) letters += static_cast<char>('a' + i % 26);
    WordCrossView* board = open(letters, {"zzz"});
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getRows(), c.rows);
    EXPECT_EQ(board->getCols(), c.cols);
    // The row count sets the size: 640 points are shared by the rows. Four rows give 160-point
    // tiles; four columns of them are 640 wide and leave a margin of 40, three columns are 480
    // wide and leave 120.
    const float tile = (720.0f - 80.0f) / static_cast<float>(c.rows);
    EXPECT_FLOAT_EQ(board->getTileSize(), tile);
    // Columns centred on the screen.
    EXPECT_FLOAT_EQ(board->getMarginLeft() * 2 + tile * static_cast<float>(c.cols), 720.0f);
    ASSERT_EQ(board->tileMap().size(), static_cast<size_t>(c.letters));
    // Every tile starts at the top of the screen and lands on its cell after 0.3 s.
    EXPECT_FLOAT_EQ(board->tileMap().at(0)->getPositionY(), 1280.0f);
    world.settle();
    for (const auto& [key, tile] : board->tileMap()) {
        // Key and column count give the cell: with 3 columns, key 7 is row 2, column 1. The
        // ten-letter grid has three rows, yet its key 9 comes to row 3, column 0.
        EXPECT_EQ(tile->getRow(), key / c.cols);
        EXPECT_EQ(tile->getCol(), key % c.cols);
        EXPECT_TRUE(tile->getPosition().fuzzyEquals(board->getPosition(key / c.cols, key % c.cols), 0.01f))
            << key;
        EXPECT_EQ(tile->getNumberOfRunningActions(), 0u);
    }
    const Vec2 first = board->getPosition(0, 0);
    // The grid's top edge lies at 87 % of the screen's height, at 1113.6; with 160-point tiles the
    // centre of the first row is then at 1033.6.
    EXPECT_FLOAT_EQ(first.y, 1280.0f * 0.87f - tile / 2);
    // The frame reaches 25 points beyond the grid.
    const engine::Rect frame = board->getBoardBackground()->getBoundingBox();
    EXPECT_FLOAT_EQ(frame.size.width, 50 + tile * static_cast<float>(c.cols));
    EXPECT_FLOAT_EQ(frame.getMaxY(), first.y + tile / 2 + 25);
    // The preview lies below the play bar's top strip (the top 96 points) and above the first row of
    // tiles, centred, for a short word and for a long one that would not fit the screen at full size.
    for (const char* typed : {"abc", "abcdefghijklmnop"}) {
        // Builds the word up letter by letter, as a selection grows: "a", "ab", "abc".
        for (const char* letter = typed; *letter; ++letter)
            board->getWordPreview()->showWordView(std::string(typed, letter + 1), false);
        WordFindWiew* preview = board->getWordPreview();
        const engine::Size shown = preview->getShownSize();
        // The preview has to fit between 1113.6, the top of the grid, and 1280 - 96 = 1184, a
        // strip of about 70 points. A long word may therefore shrink to stay within 700 points of
        // width, but not below 40 in height.
        EXPECT_LE(preview->getPositionY() + shown.height / 2, 1280.0f - 96) << typed;
        EXPECT_GE(preview->getPositionY() - shown.height / 2, first.y + tile / 2) << typed;
        EXPECT_FLOAT_EQ(preview->getPositionX(), 360.0f);
        EXPECT_LE(shown.width, 720.0f - 20) << typed;
        EXPECT_GT(shown.height, 40.0f) << typed << ": still readable";
    }
}

// Six and twelve letters give one column fewer than rows, as 56 do; sixteen make a square, and ten
// make a 3 x 3 grid with one tile left over.
INSTANTIATE_TEST_SUITE_P(Shapes, GridShapeTest,
                         ::testing::Values(ShapeCase{6, 3, 2}, ShapeCase{16, 4, 4}, ShapeCase{10, 3, 3},
                                           ShapeCase{12, 4, 3}, ShapeCase{56, 8, 7}));

TEST_F(WordCrossViewTest, TenthTileOfTenSitsBelowTheFrameAndNeverFallsOrGetsPicked) {
    // a b c / d e f / g h i, and j on row 3 under the frame.
    WordCrossView* board = open("abcdefghij", {"adg", "beh"});
    world.settle();
    // This pointer stays usable after the swipe below, because j is not one of the tiles it
    // removes.
    WordShow* hidden = board->tileMap().at(9);
    EXPECT_EQ(hidden->getRow(), 3);
    EXPECT_LT(hidden->getPositionY(), board->getBoardBackground()->getBoundingBox().getMinY());
    // Takes away a, d and g, the whole column above j. Falling closes gaps downwards, so j, which
    // lies under the gap, has to stay where it is.
    world.swipe(board, {{0, 0}, {1, 0}, {2, 0}});
    world.harness->advance(1.0f);
    EXPECT_EQ(hidden->getRow(), 3);
    EXPECT_TRUE(hidden->getPosition().fuzzyEquals(board->getPosition(3, 0), 0.01f));
    // Touching where the clipping hides it selects nothing.
    const Vec2 p = hidden->getPosition();
    world.harness->touchDown(p.x, p.y);
    EXPECT_TRUE(board->selection().empty());
    world.harness->touchUp(p.x, p.y);
}

TEST_F(WordCrossViewTest, EmptyLetterStringBuildsAnEmptyBoard) {
    WordCrossView* board = open("", {"abc"});
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->tileMap().empty());
    EXPECT_EQ(board->getRows(), 0);
    EXPECT_NE(board->getBoardBackground(), nullptr);
    // With no rows there is no tile to hit: neither the tap nor the half second after it may play
    // a sound.
    world.harness->tap(360, 900);
    world.harness->advance(0.5f);
    EXPECT_TRUE(world.effects().empty());
}

// ---- selection ------------------------------------------------------------------------------------------

struct SelectionCase {
    const char* name;
    std::vector<std::pair<int, int>> cells;  // touched in order, finger still down
    std::vector<int> keys;                   // selection afterwards
    const char* word;
    bool tap = false;  // the finger never left its tile: lifting it keeps the selection for the next tap
};

class SelectionTest : public WordCrossViewTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, FollowsTheFinger) {
    const SelectionCase& c = GetParam();
    WordCrossView* board = open(kAlphabet16, {"zzz"});
    world.settle();
    Vec2 p = board->getPosition(c.cells[0].first, c.cells[0].second);
    world.harness->touchDown(p.x, p.y);
    // The first cell was the touch down; the others are moves of the same finger, with no lift in
    // between.
    for (size_t i = 1; i < c.cells.size(); ++i) {
        p = board->getPosition(c.cells[i].first, c.cells[i].second);
        world.harness->touchMove(p.x, p.y);
    }
    expectSelection(board, c.keys, c.word);
    world.harness->touchUp(p.x, p.y);
    // Lifting after a real swipe checks the word. "zzz" is the one answer, so the swipe misses and
    // the selection is emptied, while a finger that stayed on its tile counts as a tap and keeps
    // it.
    expectSelection(board, c.tap ? c.keys : std::vector<int>{}, c.tap ? c.word : "");
}

// Stepping back onto the tile before the last takes the last one back: a b c, then b again, leaves
// a b. An older tile is ignored, as a is while a b c is selected, and so is a cell two columns
// away. In BackOntoAFromThere one tile is left, as in StillOnTheSameTile, but the finger did
// travel, so the lift clears it.
INSTANTIATE_TEST_SUITE_P(
    Swipes, SelectionTest,
    ::testing::Values(
        SelectionCase{"BackOntoB", {{0, 0}, {0, 1}, {0, 2}, {0, 1}}, {0, 1}, "ab"},
        SelectionCase{"BackOntoAFromThere", {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 0}}, {0}, "a"},
        SelectionCase{"OntoAnEarlierTileDoesNothing", {{0, 0}, {0, 1}, {0, 2}, {0, 0}}, {0, 1, 2}, "abc"},
        SelectionCase{"JumpOfTwoIgnoredThenContinues", {{0, 0}, {0, 2}, {0, 1}}, {0, 1}, "ab"},
        SelectionCase{"Diagonals", {{0, 0}, {1, 1}, {2, 2}, {1, 3}}, {0, 5, 10, 7}, "afkh"},
        SelectionCase{
            "BendsAtEveryLetter", {{3, 0}, {2, 1}, {3, 2}, {2, 3}, {1, 2}}, {12, 9, 14, 11, 6}, "mjolg"},
        SelectionCase{"StillOnTheSameTile", {{1, 1}, {1, 1}, {1, 1}}, {5}, "f", true}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(WordCrossViewTest, HitBoxIsTheTileShrunkByAFifthOfItsHeight) {
    WordCrossView* board = open(kAlphabet16, {"zzz"});
    world.settle();
    const float tile = board->getTileSize();
    const Vec2 centre = board->getPosition(1, 1);
    struct Probe {
        float dx, dy;
        bool hits;
    };
    // The box ends 0.5 - 0.2 = 0.3 of a tile from the centre on both axes, which is 48 of 160
    // points on this board. The probes stand just inside and just outside that edge, and the last
    // one near a corner of the tile.
    for (const Probe& probe : {Probe{0.29f, 0, true}, Probe{0.31f, 0, false}, Probe{0, -0.29f, true},
                               Probe{0, 0.31f, false}, Probe{-0.45f, -0.45f, false}}) {
        const Vec2 p(centre.x + probe.dx * tile, centre.y + probe.dy * tile);
        world.harness->touchDown(p.x, p.y);
        EXPECT_EQ(board->selection().size(), probe.hits ? 1u : 0u) << probe.dx << "," << probe.dy;
        world.harness->touchUp(p.x, p.y);
        world.harness->tap(5, 5);  // a tap outside the board clears what the probe selected
    }
}

// ---- matching -------------------------------------------------------------------------------------------

TEST_F(WordCrossViewTest, EqualAnswersFillTheFirstOne) {
    // a b c x / a b c y / z z z z / z z z z
    WordCrossView* board = open("abcxabcyzzzzzzzz", {"abc", "abc"});
    world.settle();
    // Takes the lower copy first. The upper a b c then falls into the same cells, so the same
    // swipe can be made again. Both answers match the word, and the first one that is still open
    // gets it.
    world.swipe(board, {{1, 0}, {1, 1}, {1, 2}});
    world.harness->advance(1.0f);
    const std::vector<WordFills*>& rows = view->getWordFills();
    EXPECT_TRUE(rows[0]->getIsFounded());
    EXPECT_FALSE(rows[1]->getIsFounded());
    // The tiles that fell onto row 1 spell the second one.
    world.swipe(board, {{1, 0}, {1, 1}, {1, 2}});
    world.harness->advance(1.0f);
    EXPECT_TRUE(rows[1]->getIsFounded());
}

TEST_F(WordCrossViewTest, ThirdWordBeforeTheSecondShowsTheOrderTip) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg", "ijk"});
    world.settle();
    // Finds the third answer while the first two are still open.
    world.swipe(board, {{2, 0}, {2, 1}, {2, 2}});
    world.harness->advance(0.1f);
    bool tip = false;
    // The tip is looked for two levels down, as a child of one of the scene's children.
    for (engine::Node* child : world.harness->runningScene()->getChildren())
        for (engine::Node* grand : child->getChildren())
            if (grand->getDumpText() == boardtest::kOrderTip) tip = true;
    EXPECT_TRUE(tip);
    world.harness->advance(1.0f);
    // The tip does not reject the word: its row is filled after the flight, and the second row
    // stays open.
    EXPECT_TRUE(view->getWordFills()[2]->getIsFounded());
    EXPECT_FALSE(view->getWordFills()[1]->getIsFounded());
}

TEST_F(WordCrossViewTest, InOrderWordShowsNoTip) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    world.settle();
    // A node that the swipe put on the scene, such as a tip, would raise this number.
    const size_t before = world.harness->runningScene()->getChildrenCount();
    world.swipe(board, {{0, 0}, {0, 1}, {0, 2}});
    EXPECT_EQ(world.harness->runningScene()->getChildrenCount(), before);
}

struct SoundCase {
    bool soundOn;
};
class MatchSoundTest : public WordCrossViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MatchSoundTest, CorrectAndErrorOnlyWithSoundOn) {
    const bool on = GetParam();
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    SoundGame::getInstance()->setSoundOn(on);
    world.settle();
    // "abc" is found and "mn" is a miss. The second swipe comes while the first word's letters are
    // still flying, but on row 3, where nothing falls because the gap is in the top row.
    world.swipe(board, {{0, 0}, {0, 1}, {0, 2}});
    world.swipe(board, {{3, 0}, {3, 1}});
    EXPECT_EQ(world.effectCount("correct.mp3"), on ? 1 : 0);
    EXPECT_EQ(world.effectCount("error.mp3"), on ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sound, MatchSoundTest, ::testing::Bool());

TEST_F(WordCrossViewTest, LiftWithoutATileIsSilent) {
    open(kAlphabet16, {"abc"});
    world.settle();
    // The corner of the screen is off the grid, whose left margin is 40, and the drag ends short
    // of it as well. With nothing selected a lift is no miss, so not even the error sound plays.
    world.harness->tap(5, 5);
    world.harness->drag(5, 5, 30, 30);
    EXPECT_TRUE(world.effects().empty());
}

TEST_F(WordCrossViewTest, MissClearsTheSelectionAndTheWordStaysOnTheGrid) {
    WordCrossView* board = open(kAlphabet16, {"abc"});
    world.settle();
    // "ab" is the beginning of the answer, but a part of a word is a miss like a wrong one.
    world.swipe(board, {{0, 0}, {0, 1}});
    EXPECT_EQ(board->tileMap().size(), 16u);
    for (const auto& [key, tile] : board->tileMap()) EXPECT_FALSE(tile->getIsSelect());
    EXPECT_EQ(world.effectCount("error.mp3"), 1);
}

// ---- gravity and fly-away -------------------------------------------------------------------------------

TEST_F(WordCrossViewTest, TilesAboveAThreeLetterWordFallInA02sMove) {
    WordCrossView* board = open(kAlphabet16, {"jkl", "abc"});
    world.settle();
    // Keeps the resting positions, to compare with in the middle of the fall.
    std::map<int, Vec2> before;
    for (const auto& [key, tile] : board->tileMap()) before[key] = tile->getPosition();
    // Removes j, k and l from row 2, columns 1 to 3; b c d and f g h stand above the gap.
    world.swipe(board, {{2, 1}, {2, 2}, {2, 3}});
    ASSERT_EQ(board->tileMap().size(), 13u);
    // Rows change at once: b c d and f g h one row lower, the rest where they were.
    for (const auto& [key, tile] : board->tileMap()) {
        // The map still uses the keys from the start, so key / 4 gives the row before the fall: b
        // has key 1, was on row 0 and is now on row 1.
        const int startRow = key / 4, col = key % 4;
        const bool falls = col >= 1 && startRow < 2;
        EXPECT_EQ(tile->getRow(), startRow + (falls ? 1 : 0)) << key;
        EXPECT_EQ(tile->getNumberOfRunningActions(), 1u) << key;  // also the tiles that stay
    }
    // Half of the 0.2 s move: b has left its old place and has not reached the new one. The 0.12 s
    // further down bring the total to 0.22 s, just past the end.
    world.harness->advance(0.1f);
    WordShow* b = board->tileMap().at(1);
    EXPECT_LT(b->getPositionY(), before[1].y);
    EXPECT_GT(b->getPositionY(), board->getPosition(1, 1).y);
    world.harness->advance(0.12f);
    for (const auto& [key, tile] : board->tileMap()) {
        EXPECT_TRUE(
            tile->getPosition().fuzzyEquals(board->getPosition(tile->getRow(), tile->getCol()), 0.01f))
            << key;
        EXPECT_EQ(tile->getNumberOfRunningActions(), 0u) << key;
    }
}

TEST_F(WordCrossViewTest, RowRevealsWhenTheFirstLetterLandsAndStarsBurst) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    world.settle();
    engine::Node* clipper = board->getClipper();
    const size_t tilesBefore = clipper->getChildrenCount();
    const double start = world.harness->time();
    world.swipe(board, {{0, 0}, {0, 1}, {0, 2}});
    const double lifted = world.harness->time();
    WordFills* row = view->getWordFills()[0];
    // -1 stands for not revealed yet. Stepping one frame at a time finds the moment to within a
    // frame, and the loop gives up after 120 frames, so a row that stays closed makes the
    // comparison below fail instead of running on.
    double revealed = -1;
    for (int f = 0; f < 120 && revealed < 0; ++f) {
        world.harness->step();
        if (row->getIsFounded()) revealed = world.harness->time();
    }
    (void)start;
    // The tiles start flying on the lift's frame; done runs 0.88 s later.
    EXPECT_NEAR(revealed - lifted, 0.88, 2.5 / 60.0);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"abc"});
    // The three letters that flew off have left the clipping node by now and are not merely hidden
    // in it.
    EXPECT_EQ(clipper->getChildrenCount(), tilesBefore - 3);
    world.harness->advance(0.12f);
    // Shortly after the reveal the slots show their letters at full opacity, and each one carries
    // a burst of its own.
    for (WordFill* slot : row->getLetterSlots()) {
        EXPECT_NE(slot->getParticle(), nullptr);
        EXPECT_EQ(slot->getLetterSprite()->getOpacity(), 255);
    }
}

TEST_F(WordCrossViewTest, SwipeDuringTheDropInStillFindsTheWord) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    // No settling: the tiles are in the middle of their 0.3 s drop-in.
    world.harness->step(3);
    std::vector<WordShow*> tiles = {board->tileMap().at(0), board->tileMap().at(1), board->tileMap().at(2)};
    // Makes sure that the tiles are still moving; without this the test could pass and not cover
    // its case.
    ASSERT_GT(tiles[0]->getNumberOfRunningActions(), 0u);
    swipeTiles(tiles);
    // The tiles leave the map at the lift, 16 - 3 = 13, long before the flight is over.
    EXPECT_EQ(board->tileMap().size(), 13u);
    world.harness->advance(1.0f);
    EXPECT_TRUE(view->getWordFills()[0]->getIsFounded());
    EXPECT_EQ(view->getWordsFounded().size(), 1u);
    EXPECT_EQ(board->getClipper()->getChildrenCount(), 13u + 0u);
    // Taking a word out in the middle of the drop-in must not strand the others: they still have
    // to end exactly on their cells.
    for (const auto& [key, tile] : board->tileMap()) {
        EXPECT_TRUE(
            tile->getPosition().fuzzyEquals(board->getPosition(tile->getRow(), tile->getCol()), 0.01f))
            << key;
    }
}

TEST_F(WordCrossViewTest, SwipeDuringTheFallStillFindsTheWord) {
    WordCrossView* board = open(kAlphabet16, {"jkl", "fgh", "aei"});
    world.settle();
    // With j k l gone, f g h drop from row 1 to row 2 and b c d from row 0 to row 1.
    world.swipe(board, {{2, 1}, {2, 2}, {2, 3}});
    // f g h are falling onto row 2 for 0.2 s.
    std::vector<WordShow*> tiles = {board->tileMap().at(5), board->tileMap().at(6), board->tileMap().at(7)};
    ASSERT_GT(tiles[0]->getNumberOfRunningActions(), 0u);
    swipeTiles(tiles);
    // Two words of three letters are gone: 16 - 6 = 10.
    EXPECT_EQ(board->tileMap().size(), 10u);
    world.harness->advance(1.0f);
    EXPECT_TRUE(view->getWordFills()[0]->getIsFounded());
    EXPECT_TRUE(view->getWordFills()[1]->getIsFounded());
    EXPECT_EQ(view->getWordsFounded().size(), 2u);
    EXPECT_EQ(board->getClipper()->getChildrenCount(), 10u);
    // b c d fell twice, onto row 2.
    for (int key : {1, 2, 3}) EXPECT_EQ(board->tileMap().at(key)->getRow(), 2);
    for (const auto& [key, tile] : board->tileMap()) {
        EXPECT_TRUE(
            tile->getPosition().fuzzyEquals(board->getPosition(tile->getRow(), tile->getCol()), 0.01f))
            << key;
        // No move from the first fall may be left running beside the second one.
        EXPECT_EQ(tile->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(WordCrossViewTest, RowInFlightIsNotOfferedAgain) {
    // Two copies of "ab" on the grid but one answer: the second swipe during the flight is a miss.
    WordCrossView* board = open("abxyabzzzzzzzzzz", {"ab", "zz"});
    world.settle();
    world.swipe(board, {{0, 0}, {0, 1}});
    // The row for "ab" is not revealed yet but already taken, so this swipe removes nothing: the
    // map has lost just the first two tiles, 16 - 2 = 14.
    world.swipe(board, {{1, 0}, {1, 1}});
    EXPECT_EQ(board->tileMap().size(), 14u);
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"ab"});
    EXPECT_FALSE(view->isComplete());
}

// ---- taps -----------------------------------------------------------------------------------------------

// A point of the 4 × 4 test board in cells: (1, 0.5) lies between two tiles, (5.5, 0) below the frame.
Vec2 cellPoint(WordCrossView* board, float row, float col) {
    // Rows count downwards while y grows upwards, hence the minus. With 160-point tiles, row 5.5
    // comes to 880 points below the centre of the first row.
    const Vec2 first = board->getPosition(0, 0);
    return Vec2(first.x + col * board->getTileSize(), first.y - row * board->getTileSize());
}

struct TapCase {
    const char* name;
    std::vector<std::pair<float, float>> taps;  // cells, one tap each
    std::vector<int> keys;                      // selection afterwards
    const char* word;
};

class TapTest : public WordCrossViewTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTest, SelectsAsThePlayerExpects) {
    const TapCase& c = GetParam();
    WordCrossView* board = open(kAlphabet16, {"zzz"});
    world.settle();
    // Each tap is a complete press and lift, so the selection has to carry over from one to the
    // next.
    for (const auto& [row, col] : c.taps) {
        const Vec2 p = cellPoint(board, row, col);
        world.harness->tap(p.x, p.y);
    }
    expectSelection(board, c.keys, c.word);
    EXPECT_TRUE(world.effects().empty()) << "no tap here checks a word";
}

// A tile next to the last one is added, diagonals included, as with b and g. The one before the
// last takes the last back, and an older or distant tile starts a new word. After a, b and f, a
// tap on a starts afresh although a touches f, because a is already in the word and is not the one
// right before f. (0.5, 1.5) is the corner where four tiles meet: it is on the board but outside
// their hit boxes, so nothing changes, whereas a tap off the board clears.
INSTANTIATE_TEST_SUITE_P(
    Taps, TapTest,
    ::testing::Values(TapCase{"NeighboursBuildAWord", {{0, 0}, {0, 1}, {1, 2}}, {0, 1, 6}, "abg"},
                      TapCase{
                          "TheOneBeforeTheLastTakesItBack", {{0, 0}, {0, 1}, {0, 2}, {0, 1}}, {0, 1}, "ab"},
                      TapCase{"NotANeighbourStartsANewWord", {{0, 0}, {0, 1}, {3, 3}}, {15}, "p"},
                      TapCase{"AnEarlierTileStartsANewWord", {{0, 0}, {0, 1}, {1, 1}, {0, 0}}, {0}, "a"},
                      TapCase{"BetweenTilesChangesNothing", {{0, 0}, {0, 1}, {0.5f, 1.5f}}, {0, 1}, "ab"},
                      TapCase{"OutsideTheBoardClears", {{0, 0}, {0, 1}, {5.5f, 0}}, {}, ""}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST_F(WordCrossViewTest, TappingTheLastTileAgainChecksTheWord) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    world.settle();
    // Column 2 comes twice: the first tap selects c, and the second, on the tile selected last,
    // asks for the word to be checked.
    for (int col : {0, 1, 2, 2}) {
        const Vec2 p = board->getPosition(0, col);
        world.harness->tap(p.x, p.y);
    }
    EXPECT_EQ(world.effectCount("correct.mp3"), 1);
    EXPECT_EQ(board->tileMap().size(), 13u);
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"abc"});
    // A wrong word checked the same way is a miss.
    for (int col : {0, 1, 1}) {
        // Row 3 spells "mn". It has not moved, because the word found before was on the top row.
        const Vec2 p = board->getPosition(3, col);
        world.harness->tap(p.x, p.y);
    }
    EXPECT_EQ(world.effectCount("error.mp3"), 1);
    EXPECT_TRUE(board->selection().empty());
    EXPECT_EQ(board->getWordPreview()->getLabel()->getString(), "");
}

struct SwipeFromTapsCase {
    const char* name;
    std::vector<std::pair<int, int>> taps;
    std::vector<std::pair<int, int>> swipe;
    const char* found;  // the word the swipe's lift finds
};

class SwipeFromTapsTest : public WordCrossViewTest,
                          public ::testing::WithParamInterface<SwipeFromTapsCase> {};

TEST_P(SwipeFromTapsTest, LiftChecksTheWholeSelection) {
    const SwipeFromTapsCase& c = GetParam();
    // Both "abcd" and "bcd" are answers, so the word found tells whether the swipe went on from
    // the tapped letters or replaced them.
    WordCrossView* board = open(kAlphabet16, {"abcd", "bcd", "ijk"});
    world.settle();
    for (const auto& [row, col] : c.taps) {
        const Vec2 p = board->getPosition(row, col);
        world.harness->tap(p.x, p.y);
    }
    world.swipe(board, c.swipe);
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{c.found});
}

// With a and b tapped, a swipe that starts on b goes on from there and does not take b twice. With
// a alone tapped, it may start on the neighbour b. In the last case i is no neighbour of b, so the
// tapped letters are dropped and the swipe spells "ijk" by itself.
INSTANTIATE_TEST_SUITE_P(
    Swipes, SwipeFromTapsTest,
    ::testing::Values(
        SwipeFromTapsCase{"FromTheLastTile", {{0, 0}, {0, 1}}, {{0, 1}, {0, 2}, {0, 3}}, "abcd"},
        SwipeFromTapsCase{"FromANeighbourOfTheLast", {{0, 0}}, {{0, 1}, {0, 2}, {0, 3}}, "abcd"},
        SwipeFromTapsCase{"FromAnotherTileStartsAfresh", {{0, 0}, {0, 1}}, {{2, 0}, {2, 1}, {2, 2}}, "ijk"}),
    [](const ::testing::TestParamInfo<SwipeFromTapsCase>& info) { return std::string(info.param.name); });

// ---- keys -----------------------------------------------------------------------------------------------

// a b a x / x x b x / x a x x / x x x x: "ab" can be spelled along keys 0-1, 2-1, 2-6 and 9-6.
const std::string kTwoAbs = "abaxxxbxxaxxxxxx";

// Sends one key press for each character. Upper and lower case give the same key. Anything that is
// not one of the four signs is treated as a letter, so nothing but letters may be passed besides
// them.
void typeKeys(engine::testing::Harness& h, const std::string& keys) {
    for (char c : keys) {
        using engine::KeyCode;
        switch (c) {
            case '<':
                h.pressKey(KeyCode::BACKSPACE);
                break;
            case '>':
                h.pressKey(KeyCode::TAB);
                break;
            case '!':
                h.pressKey(KeyCode::ENTER);
                break;
            case '~':
                h.pressKey(KeyCode::ESCAPE);
                break;
            default:
                // Relies on the letter codes following one another from A: 'c' comes to A + 2.
                h.pressKey(static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (std::tolower(c) - 'a')));
        }
    }
}

struct TypeCase {
    const char* name;
    const char* keys;  // letters; '<' Backspace, '>' Tab, '~' Escape
    std::vector<int> selected;
    const char* preview;
    bool marked;  // shown as not on the board
};

class TypeTest : public WordCrossViewTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeTest, SelectsAPathThatSpellsTheTypedLetters) {
    const TypeCase& c = GetParam();
    WordCrossView* board = open(kTwoAbs, {"zzz"});
    world.settle();
    typeKeys(*world.harness, c.keys);
    EXPECT_EQ(selectedKeys(board), c.selected);
    EXPECT_EQ(board->getWordPreview()->getLabel()->getString(), c.preview);
    EXPECT_EQ(board->getWordPreview()->isMarkedOffBoard(), c.marked);
    // The caption goes with the mark: both show just while the typed letters cannot be spelled on
    // the board.
    EXPECT_EQ(board->getWordPreview()->getCaption()->isVisible(), c.marked);
    EXPECT_TRUE(world.effects().empty());
}

// Tab walks through the four paths of "ab" and round again, so three Tabs end on 9-6 and four on
// 0-1. A further letter extends the chosen path where it can: after 9-6 the next a is 2, since 9
// is used. Where it cannot, the search starts over: "ba" fits 1-0, but no unused b touches 0, so
// "bab" becomes 1-2-6. If no path fits at all, as with "abq", the tiles of "ab" stay selected
// while the preview shows the whole input.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypeTest,
    ::testing::Values(TypeCase{"FirstPathInReadingOrder", "ab", {0, 1}, "AB", false},
                      TypeCase{"UpperCaseLetters", "AB", {0, 1}, "AB", false},
                      TypeCase{"KeepsThePathWhereItFits", "abab", {0, 1, 2, 6}, "ABAB", false},
                      TypeCase{"LooksAgainWhereItNoLongerFits", "bab", {1, 2, 6}, "BAB", false},
                      TypeCase{"TabMovesToTheNextPath", "ab>", {2, 1}, "AB", false},
                      TypeCase{"TabAfterTheLastPathComesBackToTheFirst", "ab>>>>", {0, 1}, "AB", false},
                      TypeCase{"TabThenTypingKeepsTheChosenPath", "ab>>>a", {9, 6, 2}, "ABA", false},
                      TypeCase{"BackspaceTakesTheLastLetterBack", "aba<", {0, 1}, "AB", false},
                      TypeCase{"LetterNotOnTheBoard", "q", {}, "Q", true},
                      TypeCase{"LettersAfterAPathThatDoesNotGoOn", "abq", {0, 1}, "ABQ", true},
                      TypeCase{"BackspaceOverTheMarkedLetters", "abqz<<", {0, 1}, "AB", false},
                      TypeCase{"EscapeClearsEverything", "abq~", {}, "", false},
                      TypeCase{"BackspaceWithNothingTyped", "<", {}, "", false}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(WordCrossViewTest, EnterChecksTheTypedWord) {
    WordCrossView* board = open(kAlphabet16, {"abc", "efg"});
    world.settle();
    typeKeys(*world.harness, "abc!");
    EXPECT_EQ(world.effectCount("correct.mp3"), 1);
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"abc"});
    // Letters that are not on the board are a miss, and so is a word that is no answer.
    typeKeys(*world.harness, "eq!");
    typeKeys(*world.harness, "ef!");
    EXPECT_EQ(world.effectCount("error.mp3"), 2);
    // A miss drops the mark along with the selection, so the next word starts from nothing.
    EXPECT_TRUE(board->selection().empty());
    EXPECT_FALSE(board->getWordPreview()->isMarkedOffBoard());
    // Enter with nothing typed says nothing.
    typeKeys(*world.harness, "!");
    // One correct and two error sounds from above; the last Enter adds none.
    EXPECT_EQ(world.effects().size(), 3u);
}

TEST_F(WordCrossViewTest, WordTypedDuringTheFallIsFound) {
    WordCrossView* board = open(kAlphabet16, {"jkl", "fgh", "aei"});
    world.settle();
    world.swipe(board, {{2, 1}, {2, 2}, {2, 3}});
    ASSERT_GT(board->tileMap().at(5)->getNumberOfRunningActions(), 0u);
    // f g h are on their way down to row 2; the typed path is where they come to rest.
    typeKeys(*world.harness, "fgh");
    // Typing goes by the tiles' rows, which change as soon as the fall begins, and not by where
    // the tiles are drawn at the moment.
    EXPECT_EQ(selectedKeys(board), (std::vector<int>{5, 6, 7}));
    typeKeys(*world.harness, "!");
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), (std::vector<std::string>{"jkl", "fgh"}));
    // b c d have dropped twice, from row 0 over row 1 to row 2, once for each word found below
    // them.
    for (int key : {1, 2, 3}) EXPECT_EQ(board->tileMap().at(key)->getRow(), 2);
}

TEST_F(WordCrossViewTest, TappedAndTypedLettersMix) {
    WordCrossView* board = open(kAlphabet16, {"abc"});
    world.settle();
    const Vec2 a = board->getPosition(0, 0);
    world.harness->tap(a.x, a.y);
    // Taps and keys share one selection: the typed b goes on from the tapped a, and the tap on c
    // goes on from b.
    typeKeys(*world.harness, "b");
    const Vec2 c = board->getPosition(0, 2);
    world.harness->tap(c.x, c.y);
    EXPECT_EQ(selectedKeys(board), (std::vector<int>{0, 1, 2}));
    // A tap on a tile drops typed letters that are not on the board.
    typeKeys(*world.harness, "q");
    ASSERT_TRUE(board->getWordPreview()->isMarkedOffBoard());
    // c is also the tile selected last. Once the q is dropped, the tap on it therefore checks
    // "abc", which is the answer.
    world.harness->tap(c.x, c.y);
    EXPECT_EQ(world.effectCount("correct.mp3"), 1);
}

// Records the Back key as the screens' handlers hear it (on release, scene-graph priority).
struct BackCounter {
    int backs = 0;
    // The listener keeps a pointer to this counter, so the counter has to stay alive as long as
    // keys are sent while `owner` is on the scene.
    void attach(engine::Node* owner) {
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
            // The tests press ESCAPE and expect it to be heard here as BACK.
            if (key == engine::KeyCode::BACK) ++backs;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                                      owner);
    }
};

TEST_F(WordCrossViewTest, EscapeClearsASelectionBeforeItIsBack) {
    WordCrossView* board = open(kAlphabet16, {"abc"});
    world.settle();
    BackCounter back;
    // Heard before the board would be, were the board's listener in the scene graph: added last.
    auto* bar = engine::Node::create();
    world.harness->runningScene()->addChild(bar);
    back.attach(bar);
    // There are letters to clear, so the board uses up this Escape and the counter hears nothing.
    typeKeys(*world.harness, "ab~");
    EXPECT_TRUE(board->selection().empty());
    EXPECT_EQ(back.backs, 0);
    const Vec2 a = board->getPosition(0, 0);
    world.harness->tap(a.x, a.y);
    // Press and release are sent apart because the counter reacts to the release. The board has to
    // keep both to itself, even if the press has already emptied the selection.
    world.harness->keyDown(engine::KeyCode::ESCAPE);
    world.harness->keyUp(engine::KeyCode::ESCAPE);
    EXPECT_TRUE(board->selection().empty());
    EXPECT_EQ(back.backs, 0);
    // Nothing is selected any more, so this Escape passes the board and counts as Back.
    typeKeys(*world.harness, "~");
    EXPECT_EQ(back.backs, 1);
}

TEST_F(WordCrossViewTest, KeysGoPastTheBoardWhileADialogCoversIt) {
    WordCrossView* board = open(kAlphabet16, {"abc"});
    world.settle();
    BackCounter back;
    DialogBackdrop* backdrop = DialogBackdrop::create(200, 720, 1280);
    world.harness->runningScene()->addChild(backdrop);
    // The counter hangs on the backdrop here, in the place of a dialog's own Back handler.
    back.attach(backdrop);
    const Vec2 a = board->getPosition(0, 0);
    world.harness->tap(a.x, a.y);  // the backdrop takes the tap
    // The letters select nothing under the backdrop, and Escape goes through to the counter,
    // although the same keys would clear a selection on an uncovered board.
    typeKeys(*world.harness, "ab~");
    EXPECT_TRUE(board->selection().empty());
    EXPECT_EQ(back.backs, 1);
    // Hiding is enough to give the keys back to the board; the backdrop is still on the scene.
    backdrop->setVisible(false);
    typeKeys(*world.harness, "ab");
    EXPECT_EQ(selectedKeys(board), (std::vector<int>{0, 1}));
}

TEST_F(WordCrossViewTest, KeysDoNothingOnceTheLevelIsWon) {
    WordCrossView* board = open(kAlphabet16, {"abc"});
    world.settle();
    typeKeys(*world.harness, "abc!");
    world.harness->advance(1.0f);
    ASSERT_TRUE(view->isComplete());
    // e and f are still on the grid, so it is the finished level and not a missing letter that
    // keeps the selection empty.
    typeKeys(*world.harness, "ef");
    EXPECT_TRUE(board->selection().empty());
}

// ---- path line ------------------------------------------------------------------------------------------

TEST_F(WordCrossViewTest, PathLineJoinsTheSelectedTilesInOrder) {
    WordCrossView* board = open(kAlphabet16, {"zzz"});
    world.settle();
    typeKeys(*world.harness, "afkg");  // a → f → k → g: two diagonal steps, then one straight up
    struct Link {
        int key;
        // Steps in tiles, with x to the right and y up; zero means that there is no tile on that
        // side. From a to f is one right and one down, (1, -1), and f points back with (-1, 1).
        Vec2 toPrevious, toNext;
        bool first;
    };
    const Link links[] = {{0, {0, 0}, {1, -1}, true},
                          {5, {-1, 1}, {1, -1}, false},
                          {10, {-1, 1}, {0, 1}, false},
                          {6, {0, -1}, {0, 0}, false}};
    for (const Link& l : links) {
        const WordPathPiece* piece = board->tileMap().at(l.key)->getPathPiece();
        EXPECT_TRUE(piece->hasLinks()) << l.key;
        EXPECT_EQ(piece->getToPrevious(), l.toPrevious) << l.key;
        EXPECT_EQ(piece->getToNext(), l.toNext) << l.key;
        EXPECT_EQ(piece->isFirst(), l.first) << l.key;
    }
    // Taking g back also has to change k, which is now the end of the line: its link onward
    // returns to zero.
    typeKeys(*world.harness, "<");
    EXPECT_FALSE(board->tileMap().at(6)->getPathPiece()->hasLinks());
    EXPECT_EQ(board->tileMap().at(10)->getPathPiece()->getToNext(), Vec2::ZERO);
    typeKeys(*world.harness, "~");
    for (const auto& [key, tile] : board->tileMap()) EXPECT_FALSE(tile->getPathPiece()->hasLinks()) << key;
}

TEST_F(WordCrossViewTest, PathLineIsDrawnUnderTheLetters) {
    WordCrossView* board = open(kAlphabet16, {"zzz"});
    world.settle();
    typeKeys(*world.harness, "ab");
    engine::Renderer* renderer = world.harness->enableRendering();
    // Half way from a's centre to its right edge, on the line: a pixel of the frame (design = frame).
    const Vec2 centre = board->getPosition(0, 0);
    // With 160-point tiles a's centre is at (120, 1033.6), so the pixel is x = 120 + 40 = 160 and,
    // counted from the top, y = 1280 - 1033 = 247.
    const int x = static_cast<int>(centre.x + board->getTileSize() / 4);
    const int y = 1280 - static_cast<int>(centre.y);
    auto pixel = [&] {
        // Draws a frame before reading, so that a change made just before the call is in the
        // pixel. The frame holds four bytes per pixel, row after row from the top.
        world.harness->step();
        const uint8_t* p = renderer->pixels() + (static_cast<size_t>(y) * renderer->frameWidth() + x) * 4;
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    };
    const engine::Color4B line = WordPathPiece::kColor;
    // The test sheet's letters are opaque squares over the whole tile: they hide the line.
    EXPECT_NE(pixel(), line);
    // With the letter out of the way the same pixel shows the line, so it was drawn underneath and
    // not left out.
    board->tileMap().at(0)->getLetterSprite()->setVisible(false);
    EXPECT_EQ(pixel(), line);
    // The letter is still hidden, so if the line stayed after the selection was cleared, it would
    // show here.
    typeKeys(*world.harness, "~");
    EXPECT_NE(pixel(), line);
}

// ---- real words that are no answers -------------------------------------------------------------------

bool showsText(engine::Node* node, const std::string& text) {
    // The text has to match in full. Visibility is asked of the matching node itself, not of its
    // parents.
    if (node->isVisible() && node->getDumpText() == text) return true;
    for (engine::Node* child : node->getChildren())
        if (showsText(child, text)) return true;
    return false;
}

struct RealWordCase {
    const char* name;
    std::vector<std::vector<std::pair<int, int>>> swipes;  // the last one is judged
    const char* typed;                                     // instead of the last swipe, when set
    const char* sound;
    bool tip;
};

class RealWordTest : public WordCrossViewTest, public ::testing::WithParamInterface<RealWordCase> {};

TEST_P(RealWordTest, AWordThatIsNoAnswerIsNotATypo) {
    const RealWordCase& c = GetParam();
    // a b c x / a b c y / e f g h / z z z z; "abc" is both an answer and a word of the dictionary.
    world.env.writeResource(WordDictionary::kFile, "# fixture\nabc\nbc\nfg\nzz\n");
    // The word list is written before the level opens, so it is in place when the board first
    // needs it.
    WordCrossView* board = open("abcxabcyefghzzzz", {"abc", "zz"});
    world.settle();
    UserData::getInstance()->setGold(500);
    // Plays the swipes before the last one as preparation and lets each finish. The typed cases
    // carry a single empty swipe, so the loop does nothing for them.
    for (size_t i = 0; i + 1 < c.swipes.size(); ++i) {
        world.swipe(board, c.swipes[i]);
        world.harness->advance(1.0f);
    }
    const size_t tiles = board->tileMap().size();
    const std::vector<std::string> found = view->getWordsFounded();
    // Leaves the sounds of the preparing swipes out: the judged input has to add exactly one.
    const size_t before = world.effects().size();
    if (c.typed) {
        typeKeys(*world.harness, c.typed);
    } else {
        world.swipe(board, c.swipes.back());
    }
    const std::vector<std::string> effects = world.effects();
    ASSERT_EQ(effects.size(), before + 1);
    EXPECT_EQ(effects.back(), c.sound);
    EXPECT_EQ(showsText(world.harness->runningScene(), WordCrossView::kRealWordTip), c.tip);
    // Long enough for a found word's flight and for the tip to go away, so the checks below see
    // the board at rest.
    world.harness->advance(1.3f);
    if (std::string(c.sound) != "correct.mp3") {
        // Nothing moves and nothing is counted or paid.
        EXPECT_EQ(board->tileMap().size(), tiles);
        EXPECT_EQ(view->getWordsFounded(), found);
        EXPECT_TRUE(board->selection().empty());
    }
    // Holds for the found answer as well: "zz" is still open there, so the level is not won.
    EXPECT_EQ(UserData::getInstance()->getGold(), 500);
    EXPECT_FALSE(showsText(world.harness->runningScene(), WordCrossView::kRealWordTip)) << "a brief tip";
}

// "bc" and "fg" are in the dictionary but are no answers, so they get their own sound and the tip;
// "bb" is in neither list and is an error. "abc" is an answer the first time. Its second copy, on
// row 1, is an error and gets no tip, although the dictionary has the word. "bcq" is an error too,
// because q is not on the board, even though "bc" alone would be a word.
INSTANTIATE_TEST_SUITE_P(
    Words, RealWordTest,
    ::testing::Values(RealWordCase{"WordOfTheDictionary", {{{0, 1}, {0, 2}}}, nullptr, "realword.mp3", true},
                      RealWordCase{"TypedWordOfTheDictionary", {{}}, "fg!", "realword.mp3", true},
                      RealWordCase{"NoWord", {{{0, 1}, {1, 1}}}, nullptr, "error.mp3", false},
                      RealWordCase{"Answer", {{{0, 0}, {0, 1}, {0, 2}}}, nullptr, "correct.mp3", false},
                      RealWordCase{"AnswerFoundBefore",
                                   {{{0, 0}, {0, 1}, {0, 2}}, {{1, 0}, {1, 1}, {1, 2}}},
                                   nullptr,
                                   "error.mp3",
                                   false},
                      RealWordCase{"LettersNotOnTheBoard", {{}}, "bcq!", "error.mp3", false}),
    [](const ::testing::TestParamInfo<RealWordCase>& info) { return std::string(info.param.name); });

// Draws a board mid-game with the game's artwork to <build>/board-render.png for a visual check.
TEST(WordCrossViewRender, DrawsABoardMidSwipe) {
    if (!std::filesystem::exists(std::string(GLYPHMAZE_RES_DIR) + "/word.plist"))
        GTEST_SKIP() << "no artwork";
    BoardTestWorld world(true);
    GameView* view =
        world.play(BoardTestWorld::level("catsdogebirdfish", {"cat", "dog", "bird", "fish", "sod"}));
    world.settle();
    WordCrossView* board = view->getBoard();
    // Finds "cat" first, so that the picture has a filled answer row. After that a finger goes
    // down on f and moves to i without lifting, which leaves a selection and its line to be drawn.
    world.swipe(board, {{0, 0}, {0, 1}, {0, 2}});
    world.harness->advance(1.2f);
    Vec2 p = board->getPosition(3, 0);
    world.harness->touchDown(p.x, p.y);
    p = board->getPosition(3, 1);
    world.harness->touchMove(p.x, p.y);
    view->onEventHint([] {});
    engine::Renderer* renderer = world.harness->enableRendering();
    world.harness->step(20);
    // The size of the frame in bytes, four for each pixel.
    const size_t n = static_cast<size_t>(renderer->frameWidth()) * renderer->frameHeight() * 4;
    engine::Image img;
    img.initWithRawData(std::vector<uint8_t>(renderer->pixels(), renderer->pixels() + n),
                        renderer->frameWidth(), renderer->frameHeight(), true);
    EXPECT_TRUE(img.saveToFile(std::string(GLYPHMAZE_BINARY_DIR) + "/board-render.png"));
    // The finger is still down, so the word is the unfinished "fi"; the lift comes after the
    // picture is taken.
    EXPECT_EQ(board->getCurrentWord(), "fi");
    world.harness->touchUp(p.x, p.y);
}

}  // namespace
