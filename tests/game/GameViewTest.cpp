/*
 * Plays whole levels on GameView by simulated swipes and checks the word panel, paid hints, win
 * bookkeeping, saved rows, undo, and the check whether a board can still be finished. The
 * fixture's open builds a level and installs a factory that records when the outcome is asked for;
 * find then swipes a path and waits for the tiles to land. What a win books and whether a found
 * row is saved depend on the mode and on whether the played level equals the stored one, so tests
 * set both before open. Derived fixtures add tables of cases and frame-by-frame waits.
 */
#include "game/board/GameView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <map>

#include "engine/platform/UserDefault.h"
#include "engine/text/FontFreeType.h"
#include "engine/ui/ListView.h"
#include "game/board/WordFindWiew.h"
#include "game/core/GMConstants.h"
#include "tests/game/BoardTestWorld.h"

using boardtest::BoardTestWorld;
using engine::Vec2;

namespace {

// Sixteen different letters make a 4 × 4 board with a to d in row 0 and m to p in row 3, so a path
// of cells spells one word only.
const std::string kAlphabet16 = "abcdefghijklmnop";
// Five words that clear the 4 × 4 grid row by row: nothing falls between them.
const std::vector<std::string> kFiveWords = {"ab", "cd", "efgh", "ijkl", "mnop"};
// Cells are {row, column} in the order of kFiveWords, so kFivePaths[i] spells word i as long as
// its tiles have not moved. Finding the words in another order can shift tiles, and the resume
// test then gives its own paths.
const std::vector<std::vector<std::pair<int, int>>> kFivePaths = {{{0, 0}, {0, 1}},
                                                                  {{0, 2}, {0, 3}},
                                                                  {{1, 0}, {1, 1}, {1, 2}, {1, 3}},
                                                                  {{2, 0}, {2, 1}, {2, 2}, {2, 3}},
                                                                  {{3, 0}, {3, 1}, {3, 2}, {3, 3}}};

// Stand-in for the outcome layer: records the mode it was built for.
struct Outcome {
    // Counts the calls of the factory. The type below means something only once this is above
    // zero, because it starts out as a real mode.
    int built = 0;
    TYPEGAME type = TYPEGAME::OFFLINE;
    // Harness time at which the outcome was built, from which a test measures the wait after the
    // last word; -1 until then.
    double at = -1;
};

class GameViewTest : public ::testing::Test {
  protected:
    BoardTestWorld world;
    Outcome outcome;
    GameView* view = nullptr;

    // Starts a level on a board of the given letters and keeps its view for the other helpers.
    // Stored level, saved rows and date have to be set before the call, because the view applies
    // saved rows while it opens.
    GameView* open(std::vector<std::string> words, TYPEGAME type = TYPEGAME::OFFLINE,
                   const std::string& letters = kAlphabet16) {
        view = world.play(BoardTestWorld::level(letters, std::move(words)), type);
        // Installed before settle so that it is in place before a test plays its first word. The
        // lambda writes into the fixture, and the node's name lets a test find the outcome among
        // the view's children.
        view->setOutcomeFactory([this](TYPEGAME t) -> engine::Node* {
            ++outcome.built;
            outcome.type = t;
            outcome.at = world.harness->time();
            auto* node = engine::Node::create();
            node->setName("outcome");
            return node;
        });
        world.settle();
        return view;
    }
    // Waits 0.95 seconds after the swipe, long enough for the tiles to fly and the word to be
    // counted. A test that needs the moment of landing swipes by itself and steps frame by frame.
    void find(const std::vector<std::pair<int, int>>& path) {
        world.swipe(view->getBoard(), path);
        world.harness->advance(0.95f);
    }
    // Counts the open letters of each row, in row order. A slot counts whether a hint or the found
    // word opened it, so a found row of three letters reads 3.
    std::vector<int> hintedSlots() const {
        std::vector<int> shown;
        for (WordFills* row : view->getWordFills()) {
            int n = 0;
            for (WordFill* slot : row->getLetterSlots()) n += slot->getIsFounded() ? 1 : 0;
            shown.push_back(n);
        }
        return shown;
    }
    UserData* user() { return UserData::getInstance(); }
    // Makes the level being played the stored one as well, the condition under which an offline
    // win pays and raises the level and found rows are saved. Replay tests set the two numbers
    // apart instead.
    void newest(int level) {
        GMCommon::getInstance()->setLevelIsPlay(level);
        user()->setLevel(level);
    }
};

// ---- panel ----------------------------------------------------------------------------------------------

struct PanelCase {
    // The panel grows with the rows up to three; five rows expect the same height and place as
    // three.
    int words;
    float listHeight, centreY, bottomOffset;
};
class PanelTest : public GameViewTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTest, SmallerPanelsSitHigher) {
    const PanelCase c = GetParam();
    // The word zzz cannot be spelled on this board, which does not matter here: the expected sizes
    // depend on the number of rows alone.
    std::vector<std::string> words(static_cast<size_t>(c.words), "zzz");
    open(words);
    auto* list = dynamic_cast<engine::ui::ListView*>(view->getChildByTag(GameView::kTagWordList));
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->getContentSize().height, c.listHeight);
    EXPECT_FLOAT_EQ(list->getPositionY(), c.centreY);
    EXPECT_FLOAT_EQ(view->getBottomOffset(), c.bottomOffset);
    EXPECT_EQ(list->getItems().size(), static_cast<size_t>(c.words));
    char text[96];
    std::snprintf(text, sizeof text, "------- Word Founded: 0/%d --------", c.words);
    EXPECT_EQ(view->getLabelFounded()->getString(), text);
    // The counter stands above the list's centre by half of the list height plus 30, and 15 more.
    // One row gives 360 + 55 + 15 = 430, three rows give 280 + 134 + 15 = 429.
    EXPECT_FLOAT_EQ(view->getLabelFounded()->getPositionY(), c.centreY + (c.listHeight + 30) / 2 + 15);
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelTest,
                         ::testing::Values(PanelCase{1, 80, 360, 120}, PanelCase{2, 160, 320, 70},
                                           PanelCase{3, 238, 280, 0}, PanelCase{5, 238, 280, 0}));

// ---- hints ----------------------------------------------------------------------------------------------

TEST_F(GameViewTest, HintsCycleOverTheRowsForExactly120GoldEach) {
    open({"abc", "efg", "ijk"});
    user()->setGold(500);
    int refreshed = 0;
    // Each inner list holds the open letters per row after one press. The first three presses open
    // one letter in each row, and the fourth comes back to the first row for its second letter.
    const std::vector<std::vector<int>> expected = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1},
                                                    {2, 1, 1}, {2, 2, 1}, {2, 2, 2}};
    for (size_t press = 0; press < expected.size(); ++press) {
        view->onEventHint([&] { ++refreshed; });
        EXPECT_EQ(hintedSlots(), expected[press]) << "press " << press + 1;
    }
    EXPECT_EQ(refreshed, 6);
    // Six hints cost 720, which leaves 500 - 720 = -220: the view goes on charging below zero.
    EXPECT_EQ(user()->getGold(), 500 - 6 * 120);
    // Hint letters are dimmed; the row itself is not found.
    EXPECT_EQ(view->getWordFills()[0]->getLetterSlots()[0]->getLetterSprite()->getOpacity(), 180);
    EXPECT_FALSE(view->getWordFills()[0]->getIsFounded());
    EXPECT_EQ(world.effectCount("hint.wav"), 6);
}

TEST_F(GameViewTest, FoundRowIsSkippedAndTheEmptyPassIsFree) {
    open({"abc", "efg", "ijk"});
    // The turn still passes through a found row. Presses one and two open a letter in the first
    // two rows, the third lands on this row and neither charges nor calls back, and the fourth is
    // at the first row again.
    find({{2, 0}, {2, 1}, {2, 2}});  // C first
    // Exactly the price of two hints, so the free press shows as a balance that stays at 0 and the
    // paid one after it as -120.
    user()->setGold(240);
    view->onEventHint([] {});
    view->onEventHint([] {});
    EXPECT_EQ(hintedSlots(), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(user()->getGold(), 0);
    view->onEventHint([] { ADD_FAILURE() << "the empty pass costs nothing"; });
    EXPECT_EQ(hintedSlots(), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(user()->getGold(), 0);
    view->onEventHint([] {});
    EXPECT_EQ(hintedSlots(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(user()->getGold(), -120);
}

// Three hints cost 360 and leave 140. Opening every letter by hint finishes the row for hints
// only: further presses are free, and the word still has to be swiped to count as found.
TEST_F(GameViewTest, FinishedHintRowTakesNoMoreHints) {
    open({"abc"});
    user()->setGold(500);
    for (int i = 0; i < 3; ++i) view->onEventHint([] {});
    EXPECT_TRUE(view->getWordFills()[0]->getFinishHint());
    EXPECT_EQ(user()->getGold(), 140);
    for (int i = 0; i < 3; ++i) view->onEventHint([] { ADD_FAILURE(); });
    EXPECT_EQ(user()->getGold(), 140);
    // Swiping the word still finds it.
    find({{0, 0}, {0, 1}, {0, 2}});
    EXPECT_TRUE(view->getWordFills()[0]->getIsFounded());
}

// ---- counting and winning ---------------------------------------------------------------------------------

TEST_F(GameViewTest, FiveWordNewestLevelPays50RaisesTheLevelAndHandsOverAfterHalfASecond) {
    newest(4);
    open(kFiveWords);
    for (size_t i = 0; i < 4; ++i) {
        find(kFivePaths[i]);
        char text[96];
        std::snprintf(text, sizeof text, "------- Word Founded: %d/5 --------", static_cast<int>(i + 1));
        EXPECT_EQ(view->getLabelFounded()->getString(), text);
    }
    EXPECT_EQ(user()->getGold(), 500);
    // Swiped without find, because find would run past the moment of landing from which the half
    // second is measured.
    world.swipe(view->getBoard(), kFivePaths[4]);
    // Stepping one frame at a time makes this the time of the first frame in which the view is
    // complete. It stays -1 if the word has not landed within 120 frames, two seconds.
    double landed = -1;
    for (int f = 0; f < 120 && landed < 0; ++f) {
        world.harness->step();
        if (view->isComplete()) landed = world.harness->time();
    }
    ASSERT_GT(landed, 0);
    // Gold and level are booked as soon as the last word lands, ten gold a word: 500 + 5 × 10 =
    // 550. The outcome and its sound must still be missing at this point.
    EXPECT_EQ(user()->getGold(), 550);
    EXPECT_EQ(user()->getLevel(), 5);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", "?"), "");
    EXPECT_EQ(outcome.built, 0);
    EXPECT_EQ(world.effectCount("clear.wav"), 0);
    world.harness->advance(0.6f);
    EXPECT_EQ(outcome.built, 1);
    EXPECT_EQ(outcome.type, TYPEGAME::OFFLINE);
    // The outcome can only be built on a frame, so the wait may miss the half second by about a
    // frame; one and a half frames are allowed.
    EXPECT_NEAR(outcome.at - landed, 0.5, 1.5 / 60.0);
    EXPECT_NE(view->getChildByName("outcome"), nullptr);
    EXPECT_EQ(world.effectCount("clear.wav"), 1);
    EXPECT_FALSE(view->getLabelFounded()->isVisible()) << "the counter would float over the outcome";
}

TEST_F(GameViewTest, ReplayOfAnOlderLevelPaysNothing) {
    // The stored level 6 is ahead of the played level 2, so the win shows its outcome but leaves
    // gold and level as they were.
    GMCommon::getInstance()->setLevelIsPlay(2);
    user()->setLevel(6);
    open(kFiveWords);
    for (const auto& path : kFivePaths) find(path);
    world.harness->advance(0.6f);
    EXPECT_EQ(outcome.built, 1);
    EXPECT_EQ(user()->getGold(), 500);
    EXPECT_EQ(user()->getLevel(), 6);
}

struct ModeCase {
    TYPEGAME type;
    // Values expected after the win. Before it the first three are 1 and the gold is 500, so a
    // number that differs from these marks what the mode books.
    int level, indexChallenge, dayNumber, gold;
};
class WinModeTest : public GameViewTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WinModeTest, BooksTheProgressOfItsMode) {
    const ModeCase c = GetParam();
    newest(1);
    // Pins the day, so that the challenge count is written and read under the same date whenever
    // the test runs.
    GMCommon::getInstance()->setDate(2027, 3, 9);
    open({"ab", "cd"}, c.type);
    find({{0, 0}, {0, 1}});
    find({{0, 2}, {0, 3}});
    world.harness->advance(0.6f);
    EXPECT_EQ(outcome.built, 1);
    EXPECT_EQ(outcome.type, c.type);
    EXPECT_EQ(user()->getLevel(), c.level);
    EXPECT_EQ(user()->getIndexChallenge(), c.indexChallenge);
    EXPECT_EQ(user()->getLevelChallenge(2027, 3, 9), c.dayNumber);
    EXPECT_EQ(user()->getGold(), c.gold);
}

// An offline win raises the level and pays 2 × 10 gold; a challenge win raises the challenge index
// and the day's count, without gold from the view. An online win changes nothing here: GameWin
// books a match when it is finished.
INSTANTIATE_TEST_SUITE_P(Modes, WinModeTest,
                         ::testing::Values(ModeCase{TYPEGAME::OFFLINE, 2, 1, 1, 520},
                                           ModeCase{TYPEGAME::CHALLENGE, 1, 2, 2, 500},
                                           ModeCase{TYPEGAME::ONLINE, 1, 1, 1, 500}));

TEST_F(GameViewTest, MatchBarHearsOfEveryFoundWord) {
    open({"ab", "cd", "efgh"}, TYPEGAME::ONLINE);
    std::vector<int> reports;
    // The report carries the running total of found words. The third word is left unfound, so the
    // level does not end during the test.
    view->setMatchReport([&](int found) { reports.push_back(found); });
    find({{0, 0}, {0, 1}});
    find({{0, 2}, {0, 3}});
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));
}

// ---- saving and resuming found rows
// -------------------------------------------------------------------------

TEST_F(GameViewTest, NewestLevelSavesFoundRowsInTheOrderFound) {
    newest(3);
    open(kFiveWords);
    // Rows are saved by number in the order found, not sorted. Resuming takes the words off the
    // grid in that order, and each removal can move the tiles above it, so another order could
    // leave a different board.
    find(kFivePaths[1]);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "1");
    find(kFivePaths[0]);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "1,0");
}

struct NoSaveCase {
    TYPEGAME type;
    // The level on the board and the newest level reached. They differ in the first case only; in
    // the other two they are equal, so it is the mode alone that prevents saving.
    int playing, stored;
};
class NoSaveTest : public GameViewTest, public ::testing::WithParamInterface<NoSaveCase> {};

TEST_P(NoSaveTest, OlderLevelsAndOtherModesSaveNothing) {
    const NoSaveCase c = GetParam();
    GMCommon::getInstance()->setLevelIsPlay(c.playing);
    user()->setLevel(c.stored);
    open(kFiveWords, c.type);
    find(kFivePaths[0]);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "");
}

INSTANTIATE_TEST_SUITE_P(Games, NoSaveTest,
                         ::testing::Values(NoSaveCase{TYPEGAME::OFFLINE, 2, 5},
                                           NoSaveCase{TYPEGAME::CHALLENGE, 5, 5},
                                           NoSaveCase{TYPEGAME::ONLINE, 5, 5}));

TEST_F(GameViewTest, ResumeShowsSavedRowsAndTakesTheirTilesOffTheGrid) {
    newest(7);
    // Stored before open, which applies it. What counts is row 3, then row 1: ijkl and then cd.
    user()->setVectorIntWordFills("3,9,3,1");  // 9 names no row; the repeated 3 counts once
    open(kFiveWords);
    const std::vector<WordFills*>& rows = view->getWordFills();
    EXPECT_TRUE(rows[3]->getIsFounded());
    EXPECT_TRUE(rows[1]->getIsFounded());
    EXPECT_FALSE(rows[0]->getIsFounded());
    EXPECT_EQ(view->getWordsFounded(), (std::vector<std::string>{"ijkl", "cd"}));
    EXPECT_EQ(view->getLabelFounded()->getString(), "------- Word Founded: 2/5 --------");
    WordCrossView* board = view->getBoard();
    // Sixteen tiles less four for ijkl and two for cd.
    EXPECT_EQ(board->tileMap().size(), 10u);
    // i j k l went first (a b c d and e f g h fell one row), then c d from row 1.
    EXPECT_EQ(board->tileMap().at(0)->getRow(), 1);
    EXPECT_EQ(board->tileMap().at(4)->getRow(), 2);
    EXPECT_EQ(board->tileMap().at(6)->getRow(), 2);
    // A resumed tile must also be drawn where its row and column say, otherwise the player would
    // see a letter in one cell and swipe it in another.
    for (const auto& [key, tile] : board->tileMap())
        EXPECT_TRUE(
            tile->getPosition().fuzzyEquals(board->getPosition(tile->getRow(), tile->getCol()), 0.01f));
    // The rest can be finished where the tiles now stand.
    find({{1, 0}, {1, 1}});                  // ab
    // This word now stands one row below its starting place, while mnop was at the bottom and has
    // not moved.
    find({{2, 0}, {2, 1}, {2, 2}, {2, 3}});  // efgh
    find({{3, 0}, {3, 1}, {3, 2}, {3, 3}});  // mnop
    world.harness->advance(0.6f);
    EXPECT_TRUE(view->isComplete());
    EXPECT_EQ(outcome.built, 1);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", "?"), "");
    EXPECT_EQ(user()->getLevel(), 8);
}

TEST_F(GameViewTest, ResumeIgnoresSavedRowsOfAReplay) {
    GMCommon::getInstance()->setLevelIsPlay(2);
    user()->setLevel(7);
    // The played level 2 is not the stored level 7, so these rows belong to another board and all
    // 16 tiles must stay.
    user()->setVectorIntWordFills("0,1");
    open(kFiveWords);
    EXPECT_TRUE(view->getWordsFounded().empty());
    EXPECT_EQ(view->getBoard()->tileMap().size(), 16u);
}

// ---- a board that can no longer be finished --------------------------------------------------------------

// c a a / a b x / b b c. "cb" has two paths: along c(0,0) it strands the board (the last b can no longer
// reach an a next to c), along c(2,2) the other words can still be found.
const std::string kStrands = "caaabxbbc";
// This is also the row order: cb is row 0, which is why its offline save reads 0.
const std::vector<std::string> kStrandWords = {"cb", "ca", "baa"};
// Taking c(0,0) and b(1,1) drops the a of column 1 into row 1. Now ca has to use c(2,2) with that
// a, which leaves the other two in columns 0 and 2, too far apart for baa. Spelling baa first uses
// the same a and leaves none beside the c.
const std::vector<std::pair<int, int>> kStrandingCb = {{0, 0}, {1, 1}};
// Taking c(2,2) and b(1,1) gives c - - / a a a / b b x. Then ca goes down column 0, and baa runs
// b(2,0), a(1,1), a(1,2). One b and the x are left over: a win needs every word found, not an
// empty board.
const std::vector<std::pair<int, int>> kSafeCb = {{2, 2}, {1, 1}};

struct StuckCase {
    TYPEGAME type;
    const char* savedWhileStuck;  // "v_int" with the stranding word found; it is "" again after the undo
};
class StuckTest : public GameViewTest, public ::testing::WithParamInterface<StuckCase> {
  protected:
    // Looks the button up by its text on each call, because the tip comes and goes. Null means
    // there is no tip, or none with that button.
    engine::Node* undoButton() const {
        engine::Node* tip = view->getStuckTip();
        if (!tip) return nullptr;
        for (engine::Node* child : tip->getChildren())
            if (child->getDumpText() == GameView::kUndoButton) return child;
        return nullptr;
    }
    void tapCentre(engine::Node* node) {
        // The whole rectangle is taken to world coordinates before its middle is used, so the tap
        // hits the centre whatever the node's anchor or scale.
        const engine::Size s = node->getContentSize();
        const engine::Rect box = node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
        world.harness->tap(box.getMidX(), box.getMidY());
    }
};

TEST_P(StuckTest, TipOffersAFreeUndoThatPutsTheWordBack) {
    const StuckCase c = GetParam();
    newest(1);
    open(kStrandWords, c.type, kStrands);
    std::vector<int> reports;
    view->setMatchReport([&](int found) { reports.push_back(found); });
    WordCrossView* board = view->getBoard();
    // Remembers the cell of each tile by key before any word is found. After the undo each tile is
    // compared with its own cell, so two equal letters that changed places would be noticed.
    std::map<int, std::pair<int, int>> cells;
    for (const auto& [key, tile] : board->tileMap()) cells[key] = {tile->getRow(), tile->getCol()};
    find(kStrandingCb);
    ASSERT_EQ(view->getWordsFounded(), std::vector<std::string>{"cb"});
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), c.savedWhileStuck);
    ASSERT_NE(view->getStuckTip(), nullptr) << "the board can no longer be finished";
    bool said = false;
    for (engine::Node* child : view->getStuckTip()->getChildren())
        said |= child->getDumpText() == GameView::kStuckTip;
    EXPECT_TRUE(said);
    EXPECT_EQ(view->checkBoard(), BoardCheck::Verdict::Stuck);

    ASSERT_NE(undoButton(), nullptr);
    tapCentre(undoButton());
    EXPECT_EQ(view->getStuckTip(), nullptr);
    // The tip goes at once, but the tiles take kUndoSeconds to travel back; the extra 0.05 seconds
    // let the last frame of that move run before positions are compared.
    world.harness->advance(WordCrossView::kUndoSeconds + 0.05f);
    // Every tile where it stood before the word, at rest and drawn in the board again.
    ASSERT_EQ(board->tileMap().size(), kStrands.size());
    for (const auto& [key, tile] : board->tileMap()) {
        EXPECT_EQ(std::make_pair(tile->getRow(), tile->getCol()), cells[key]) << key;
        EXPECT_TRUE(
            tile->getPosition().fuzzyEquals(board->getPosition(tile->getRow(), tile->getCol()), 0.01f));
        // A returned tile has to be fully at rest: an action, scale or draw order left over from
        // its flight would show in later play.
        EXPECT_EQ(tile->getNumberOfRunningActions(), 0u) << key;
        EXPECT_FLOAT_EQ(tile->getScale(), 1.0f) << key;
        EXPECT_EQ(tile->getGlobalZOrder(), 0.0f) << key;
    }
    WordFills* row = view->getWordFills()[0];
    EXPECT_FALSE(row->getIsFounded());
    // No hint was bought for this row, so the undo closes every slot. The next test covers a row
    // that keeps a letter.
    for (WordFill* slot : row->getLetterSlots()) {
        EXPECT_FALSE(slot->getIsFounded());
        EXPECT_FALSE(slot->getLetterSprite()->isVisible());
    }
    EXPECT_TRUE(view->getWordsFounded().empty());
    EXPECT_EQ(view->getLabelFounded()->getString(), "------- Word Founded: 0/3 --------");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "");
    EXPECT_EQ(user()->getGold(), 500);
    // An undo is reported too: in a match the count goes to 1 and back to 0. The other modes
    // report nothing.
    EXPECT_EQ(reports, (c.type == TYPEGAME::ONLINE ? std::vector<int>{1, 0} : std::vector<int>{}));

    // Along the other path the board can still be finished: no tip, and the level is won.
    find(kSafeCb);
    EXPECT_EQ(view->getStuckTip(), nullptr);
    find({{0, 0}, {1, 0}});          // c a
    find({{2, 0}, {1, 1}, {1, 2}});  // b a a, after the fall
    world.harness->advance(0.6f);
    EXPECT_TRUE(view->isComplete());
    EXPECT_EQ(outcome.built, 1);
}

// All three modes offer the undo, but only the offline game saves, here row 0.
INSTANTIATE_TEST_SUITE_P(Modes, StuckTest,
                         ::testing::Values(StuckCase{TYPEGAME::OFFLINE, "0"},
                                           StuckCase{TYPEGAME::CHALLENGE, ""},
                                           StuckCase{TYPEGAME::ONLINE, ""}));

TEST_F(GameViewTest, UndoKeepsTheHintLettersOfTheRow) {
    open(kStrandWords, TYPEGAME::OFFLINE, kStrands);
    user()->setGold(500);
    // Opens slot 0 of row 0 for 120 gold. Finding cb opens slot 1 as well; the undo may close only
    // slot 1 and must return slot 0 to the dimmed look of a hint.
    view->onEventHint([] {});
    find(kStrandingCb);
    ASSERT_TRUE(view->undoLastWord());
    const std::vector<WordFill*>& slots = view->getWordFills()[0]->getLetterSlots();
    EXPECT_TRUE(slots[0]->getIsFounded());
    EXPECT_EQ(slots[0]->getLetterSprite()->getOpacity(), 180);
    EXPECT_TRUE(slots[0]->getLetterSprite()->isVisible());
    EXPECT_FALSE(slots[1]->getIsFounded());
    EXPECT_EQ(user()->getGold(), 380) << "the hint stays paid, the undo is free";
    EXPECT_FALSE(view->undoLastWord()) << "nothing more to take back";
}

TEST_F(GameViewTest, NewestLevelKeepsTheOtherSavedRowsOnUndo) {
    newest(2);
    open(kFiveWords);
    find(kFivePaths[1]);
    find(kFivePaths[0]);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "1,0");
    // Takes the newest number off the end of the save, so 1,0 becomes 1 and cd stays found.
    ASSERT_TRUE(view->undoLastWord());
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "1");
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"cd"});
    EXPECT_EQ(view->getFoundIndices(), std::vector<int>{1});
    // The word found again counts again.
    world.harness->advance(0.4f);
    find(kFivePaths[0]);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("v_int", ""), "1,0");
}

TEST_F(GameViewTest, ACheckThatRunsOutOfBudgetSaysNothing) {
    open(kStrandWords, TYPEGAME::OFFLINE, kStrands);
    // One board state is too few for a verdict on this board, so the check ends as Unknown. The
    // tip is for Stuck alone, since an unfinished search proves nothing.
    view->setCheckBudget(1);
    find(kStrandingCb);
    EXPECT_EQ(view->getStuckTip(), nullptr);
    EXPECT_EQ(view->checkBoard(), BoardCheck::Verdict::Unknown);
    EXPECT_EQ(view->getStuckTip(), nullptr);
}

TEST_F(GameViewTest, ABoardThatCanBeFinishedShowsNoTip) {
    open(kStrandWords, TYPEGAME::OFFLINE, kStrands);
    find(kSafeCb);
    EXPECT_EQ(view->getStuckTip(), nullptr);
    EXPECT_EQ(view->checkBoard(), BoardCheck::Verdict::CanFinish);
}

TEST_F(GameViewTest, UndoWaitsForAWordInFlight) {
    open(kStrandWords, TYPEGAME::OFFLINE, kStrands);
    find(kStrandingCb);
    ASSERT_NE(view->getStuckTip(), nullptr);
    // Another word swiped while the tip shows: its tiles fly; nothing can be taken back until they land.
    world.swipe(view->getBoard(), {{2, 2}, {1, 1}});  // c a
    EXPECT_FALSE(view->undoLastWord());
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getWordsFounded(), (std::vector<std::string>{"cb", "ca"}));
    ASSERT_NE(view->getStuckTip(), nullptr) << "still stuck: undo offered for the newer word";
    // Undo goes back one word at a time. This brings ca back and leaves cb found, which is the
    // stranded board again, so the tip has to return.
    ASSERT_TRUE(view->undoLastWord());
    world.harness->advance(0.5f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"cb"});
    EXPECT_NE(view->getStuckTip(), nullptr) << "the word before stranded it too";
}

// ---- the check in slices, one a frame -------------------------------------------------------------------

class SlicedCheckTest : public GameViewTest {
  protected:
    static constexpr float kFrame = 1.0f / 60;
    // Frames until `done` holds, at most two seconds' worth; -1 when it never does.
    template <typename Done>
    int framesUntil(Done done) {
        // The condition is asked before each frame, so 0 means it held already and n means that n
        // frames were needed. The look after the loop covers the last frame.
        for (int frame = 0; frame < 120; ++frame) {
            if (done()) return frame;
            world.harness->advance(kFrame);
        }
        return done() ? 120 : -1;
    }
    // Opens the stranding board with a check of one board state a frame and swipes `path`; returns when
    // the word has landed and its check has begun.
    void swipeAndStartCheck(const std::vector<std::pair<int, int>>& path) {
        open(kStrandWords, TYPEGAME::OFFLINE, kStrands);
        // One state a frame spreads the check over several frames, which gives a test time to act
        // while it runs.
        view->setCheckStatesPerFrame(1);
        world.swipe(view->getBoard(), path);
        // ASSERT_GE returns from the function when it fails, which is why this helper has no
        // result.
        ASSERT_GE(framesUntil([&] { return view->isCheckRunning(); }), 0);
    }
};

struct SliceVerdictCase {
    const char* name;
    std::vector<std::pair<int, int>> path;
    BoardCheck::Verdict verdict;
};
class SlicedVerdictTest : public SlicedCheckTest, public ::testing::WithParamInterface<SliceVerdictCase> {};

TEST_P(SlicedVerdictTest, SameVerdictAsTheWholeCheckSomeFramesLater) {
    const SliceVerdictCase c = GetParam();
    swipeAndStartCheck(c.path);
    EXPECT_EQ(view->getStuckTip(), nullptr) << "no verdict yet";
    const int frames = framesUntil([&] { return !view->isCheckRunning(); });
    EXPECT_GE(frames, 1) << "several states, one a frame";
    EXPECT_EQ(view->getStuckTip() != nullptr, c.verdict == BoardCheck::Verdict::Stuck);
    // Runs the whole check on the same board; it must agree with what the slices led to.
    EXPECT_EQ(view->checkBoard(), c.verdict);

    // The object the game steps says the same as the whole check, state for state.
    BoardCheck sliced(view->getBoard()->gridState(), {"ca", "baa"});
    while (!sliced.step(1)) EXPECT_EQ(sliced.verdict(), BoardCheck::Verdict::Unknown);
    // The stepped check gets only ca and baa because both paths have already found cb. Its step
    // returns true once the search is over, and until then the verdict has to stay Unknown.
    EXPECT_EQ(sliced.verdict(), c.verdict);
    // The helper returns in the frame in which the check begins, with one state already visited.
    // Each frame counted since then adds one more, so three frames would mean four states.
    EXPECT_EQ(sliced.statesVisited(), static_cast<size_t>(frames) + 1) << "the first in the frame it starts";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SlicedVerdictTest,
    ::testing::Values(SliceVerdictCase{"stranding", kStrandingCb, BoardCheck::Verdict::Stuck},
                      SliceVerdictCase{"finishable", kSafeCb, BoardCheck::Verdict::CanFinish}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlicedCheckTest, AWordFoundMeanwhileChecksTheNewBoard) {
    swipeAndStartCheck(kStrandingCb);
    world.swipe(view->getBoard(), {{2, 2}, {1, 1}});  // c a
    // The check under way is about the board before "ca": its verdict is not shown while "ca" flies.
    ASSERT_GE(framesUntil([&] { return view->getWordsFounded().size() == 2; }), 0);
    EXPECT_EQ(view->getStuckTip(), nullptr);
    // Waits until both signs are clear: no check running, and none still scheduled under this
    // name.
    ASSERT_GE(framesUntil([&] { return !view->isCheckRunning() && !view->isScheduled("board check"); }), 0);
    ASSERT_NE(view->getStuckTip(), nullptr) << "the new board is stuck too";
    ASSERT_TRUE(view->undoLastWord());
    world.harness->advance(0.5f);
    EXPECT_EQ(view->getWordsFounded(), std::vector<std::string>{"cb"}) << "the undo takes the newer word";
}

TEST_F(SlicedCheckTest, UndoMeanwhileChecksTheBoardBefore) {
    swipeAndStartCheck(kStrandingCb);
    // The word is taken back while its board is still being searched. A late Stuck for that board
    // would offer an undo with no word left to take back.
    ASSERT_TRUE(view->undoLastWord());
    world.harness->advance(1.0f);
    EXPECT_FALSE(view->isCheckRunning());
    EXPECT_EQ(view->getStuckTip(), nullptr) << "the board before the word can be finished";
    EXPECT_TRUE(view->getWordsFounded().empty());
}

TEST_F(SlicedCheckTest, EndOfPlayDropsTheCheck) {
    swipeAndStartCheck(kStrandingCb);
    // Stopping drops the check at once; the second that follows shows that no verdict turns up
    // later.
    view->stopPlay();
    EXPECT_FALSE(view->isCheckRunning());
    world.harness->advance(1.0f);
    EXPECT_EQ(view->getStuckTip(), nullptr);
}

TEST_F(GameViewTest, ThePreviewsLettersAreDrawnAheadOfTheFirstSwipe) {
    open(kFiveWords);
    WordFindWiew* preview = view->getBoard()->getWordPreview();
    ASSERT_NE(preview, nullptr);
    // Asked for with the label's own size, because the count below belongs to the font of that
    // name and size.
    engine::FontFreeType* font =
        engine::FontFreeType::get(kFontSFUMetaBold, preview->getLabel()->getTTFSize());
    ASSERT_NE(font, nullptr);
    // Read after open, so that letters drawn while the level was starting are not counted.
    const size_t before = font->rasterisedCount();
    // One second is 60 frames, more than the 32 that sixteen letters take at two frames each.
    world.harness->advance(1.0f);
    // Two frames a letter at most: one to measure, one to draw.
    EXPECT_EQ(font->rasterisedCount(), before + 16) << "A to P, each once";
    EXPECT_FALSE(view->isScheduled("preview letters"));
    find(kFivePaths[0]);
    EXPECT_EQ(font->rasterisedCount(), before + 16) << "the swipe draws nothing new";
}

}  // namespace
