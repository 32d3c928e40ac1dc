/*
 * Plays matches against the computer opponent, whose waiting times most tests dictate. play() puts
 * a GameView and a ControlLayerOnline into a scene; the player's swipes then reach the bar through
 * the view, while the opponent takes one step after each delay. Whoever first has all the words
 * decides the match, and the result is booked once in UserData, where the tests check it. The view
 * needs its puzzle, and the bar its source of delays, before setUpControl() joins the two.
 */
#include "game/modes/ControlLayerOnline.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "game/board/GameView.h"
#include "game/board/WordCrossView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/modes/GameScene.h"
#include "game/modes/GameWin.h"
#include "game/modes/PlayerView.h"
#include "game/screens/DialogConfirm.h"
#include "game/screens/HomeScene.h"
#include "game/ui/GMButtonFrame.h"
#include "tests/game/DialogTestSupport.h"
#include "tests/game/ScreenTestWorld.h"

using engine::Vec2;
using namespace dialogtest;
using Outcome = ControlLayerOnline::Outcome;

namespace {

// A 3 × 3 board whose rows are the words.
DataLevel puzzle(std::vector<std::string> words) {
    // The board keeps the same nine letters whatever words are asked for. The number of words sets
    // how far either side has to go: with "cat" alone, one swipe or one step ends the match.
    DataLevel level;
    level.header = "match";
    level.letters = "catdogsun";
    level.wordFinds = std::move(words);
    return level;
}

class ControlLayerOnlineTest : public ScreenTestWorld {
  protected:
    // The opponent's profile is in GMCommon before a bar is created, since the bar shows its name
    // and record.
    ControlLayerOnlineTest() {
        Profile opponent;
        opponent.name = "p42";
        opponent.win = 3;
        opponent.lost = 4;
        GMCommon::getInstance()->setProfilePlayerF(opponent);
        UserData::getInstance()->setGold(500);
    }

    /// A match on `level` in a running scene, laid out as the game scene does it. The opponent waits
    /// the given delays, in order (then 89 s each).
    void play(const DataLevel& level, std::deque<int> delays) {
        delays_ = std::move(delays);
        engine::Scene* s = engine::Scene::create();
        view = GameView::create();
        view->setTypeGame(TYPEGAME::ONLINE);
        // Done before the bar gets the view, because the number of words in the puzzle becomes the
        // goal on both cards.
        view->setupData(level);
        s->addChild(view, 0, kTagGameView);
        bar = ControlLayerOnline::create();
        // Takes the place of the random draw. The bound is exclusive (30 allows 0 to 29) and is
        // recorded for the tests. Once the listed delays are used up, the longest one allowed is
        // returned: 89 for a bound of 90.
        bar->setDelayDraw([this](int bound) {
            bounds.push_back(bound);
            if (delays_.empty()) return bound - 1;
            const int d = delays_.front();
            delays_.pop_front();
            return d;
        });
        bar->setUpControl(view);
        s->addChild(bar, 0, kTagControlOnline);
        harness->runWithScene(s);
    }

    // The experience value on the opponent's card is the number of steps it has taken.
    int opponentCount() const { return bar->getOpponentView()->getEXP(); }
    std::string clock() const { return bar->getClockLabel()->getString(); }
    // Looks through the children of both the bar and the view, so an outcome screen counts on
    // whichever of the two it was placed.
    int outcomeLayers() const {
        int n = 0;
        for (engine::Node* host : {static_cast<engine::Node*>(bar), static_cast<engine::Node*>(view)})
            for (engine::Node* c : host->getChildren()) n += dynamic_cast<GameWin*>(c) != nullptr;
        return n;
    }
    // From the start values 500, 0, 0, 0 a loss leads to 480, 0, 1, 0 and a win to 520, 1, 0, 1.
    void expectStore(int gold, int win, int lost, int exp) {
        UserData* user = UserData::getInstance();
        EXPECT_EQ(user->getGold(), gold);
        EXPECT_EQ(user->getWin(), win);
        EXPECT_EQ(user->getLost(), lost);
        EXPECT_EQ(user->getExp(), exp);
    }
    /// Swipes row `row` of the board (its word) and waits for the letters to land.
    void swipeRow(int row, bool wait = true) {
        // The board's cell positions serve directly as touch points, and the swipe passes through
        // all three columns. With wait false the call returns at once, before the letters have had
        // time to land.
        WordCrossView* board = view->getBoard();
        std::vector<Vec2> cells;
        for (int col = 0; col < 3; ++col) cells.push_back(board->getPosition(row, col));
        harness->touchDown(cells[0].x, cells[0].y);
        harness->touchMove(cells[1].x, cells[1].y);
        harness->touchMove(cells[2].x, cells[2].y);
        harness->touchUp(cells[2].x, cells[2].y);
        if (wait) harness->advance(1.0f);
    }
    // This half second counts towards the clock and the opponent's delay, so the times in the
    // tests include it.
    void settle() { harness->advance(0.5f); }

    GameView* view = nullptr;
    ControlLayerOnline* bar = nullptr;
    std::vector<int> bounds;

  private:
    std::deque<int> delays_;
};

TEST_F(ControlLayerOnlineTest, LaysOutTheBarAndBothCards) {
    play(puzzle({"cat", "dog", "sun"}), {29});
    EXPECT_EQ(bounds, std::vector<int>{30}) << "the first delay is drawn in 0..29";
    EXPECT_EQ(clock(), "00:00:00");
    EXPECT_EQ(bar->getMyProfile().name, "Me");
    EXPECT_EQ(bar->getMyProfile().maxExp, 3);
    EXPECT_EQ(bar->getOpponentProfile().name, "p42") << "name, win and lost stay as drawn";
    EXPECT_EQ(bar->getOpponentProfile().win, 3);
    EXPECT_EQ(bar->getOpponentProfile().exp, 0);
    EXPECT_EQ(bar->getOpponentView()->getMaxEXP(), 3);
    // The avatars mirror each other: 70.25 from the left edge and 70.25 from the right, which is
    // 649.75 on the 720 wide screen.
    const Vec2 mine = bar->getMyView()->getChildByTag(kTagPlayerAvatarBg)->convertToWorldSpaceAR(Vec2::ZERO);
    const Vec2 theirs =
        bar->getOpponentView()->getChildByTag(kTagPlayerAvatarBg)->convertToWorldSpaceAR(Vec2::ZERO);
    EXPECT_TRUE(mine.fuzzyEquals(Vec2(70.25f, 80), 0.01f)) << mine.x << "," << mine.y;
    EXPECT_TRUE(theirs.fuzzyEquals(Vec2(720 - 70.25f, 80), 0.01f)) << theirs.x << "," << theirs.y;
    auto* caption =
        dynamic_cast<engine::Label*>(bar->getOpponentView()->getChildByTag(PlayerView::kTagCaption));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "Computer player");
    EXPECT_EQ(bar->getMyView()->getChildByTag(PlayerView::kTagCaption), nullptr);
}

TEST_F(ControlLayerOnlineTest, ADelayOfZeroStepsAtOnce) {
    play(puzzle({"cat", "dog", "sun"}), {0, 0, 0});
    harness->step();
    EXPECT_GE(opponentCount(), 1) << "the first step comes in the first frame";
    harness->step(3);
    EXPECT_EQ(opponentCount(), 3) << "each later zero step follows without waiting";
    EXPECT_EQ(bar->getOutcome(), Outcome::LOST);
    // One draw for each step: the first below 30, the later ones below 90, and no fourth after the
    // last word.
    EXPECT_EQ(bounds, (std::vector<int>{30, 90, 90}));
}

TEST_F(ControlLayerOnlineTest, WithOneWordTheOpponentFinishesAtItsFirstStep) {
    play(puzzle({"cat"}), {7});
    // The step is due at 7 s: 6.9 s is just before it, the 7.1 s reached below just after.
    harness->advance(6.9f);
    EXPECT_EQ(opponentCount(), 0);
    EXPECT_EQ(bar->getOutcome(), Outcome::NONE);
    harness->advance(0.2f);
    EXPECT_EQ(opponentCount(), 1);
    EXPECT_EQ(bar->getOutcome(), Outcome::LOST);
    EXPECT_EQ(outcomeLayers(), 1);
    expectStore(480, 0, 1, 0);
    EXPECT_EQ(bounds.size(), 1u) << "no step after the last";
    // 6.9 + 0.2 + 3 = 10.1 s, shown as 10 because the clock drops fractions.
    harness->advance(3.f);
    EXPECT_EQ(clock(), "00:00:10") << "the clock keeps running under the loss";
}

TEST_F(ControlLayerOnlineTest, TheClockCountsWholeSeconds) {
    // The opponent would finish at 29 + 89 + 89 = 207 s, long after the minute tested, so no
    // outcome interferes.
    play(puzzle({"cat", "dog", "sun"}), {29, 89, 89});
    harness->advance(59.f);
    EXPECT_EQ(clock(), "00:00:59");
    harness->advance(1.f);
    EXPECT_EQ(clock(), "00:01:00");

    struct Case {
        int seconds;
        const char* text;
    };
    // Hours have at least two digits but are not cut at 99: 360000 s gives 100:00:00, and 3600061
    // s is 1000 hours, 1 minute and 1 second.
    for (const Case c : {Case{0, "00:00:00"}, Case{9, "00:00:09"}, Case{10, "00:00:10"},
                         Case{3599, "00:59:59"}, Case{3600, "01:00:00"}, Case{359999, "99:59:59"},
                         Case{360000, "100:00:00"}, Case{3600000 + 61, "1000:01:01"}}) {
        EXPECT_EQ(ControlLayerOnline::clockText(c.seconds), c.text) << c.seconds;
    }
    bar->onOClock(360000 + 3599);
    EXPECT_EQ(clock(), "100:59:59");
}

TEST_F(ControlLayerOnlineTest, PauseHidesTheClockAndStopsTheOpponent) {
    play(puzzle({"cat", "dog", "sun"}), {5, 5, 5});
    // Steps are due at 5, 10 and 15 s, so exactly one has happened.
    harness->advance(5.5f);
    ASSERT_EQ(opponentCount(), 1);
    bar->pause();
    EXPECT_FALSE(bar->getClockLabel()->isVisible());
    // The pending step is gone from the bar altogether, so it cannot come due during the 120 s
    // that follow.
    EXPECT_EQ(bar->getActionByTag(ControlLayerOnline::kTagOpponentStep), nullptr);
    const float stopped = bar->getElapsed();
    harness->advance(120.f);
    EXPECT_EQ(opponentCount(), 1);
    EXPECT_EQ(bar->getElapsed(), stopped);
    EXPECT_EQ(bar->getOutcome(), Outcome::NONE) << "a pause counts as the win only with the board complete";
    expectStore(500, 0, 0, 0);  // the win is booked by its outcome screen, not by the bar
}

TEST_F(ControlLayerOnlineTest, EachFoundWordMovesThePlayersCard) {
    // The first step is due at 60 - 31 = 29 s; settling and two swipes take only 2.5 s.
    play(puzzle({"cat", "dog", "sun"}), {60 - 31, 89});
    settle();
    swipeRow(0);
    EXPECT_EQ(bar->getMyView()->getEXP(), 1);
    swipeRow(1);
    EXPECT_EQ(bar->getMyView()->getEXP(), 2);
    EXPECT_EQ(opponentCount(), 0) << "the player's words do not hurry the opponent";
    EXPECT_EQ(bounds.size(), 1u);
}

// The engine pauses a bar that leaves the scene. With no game view there is no board to have been
// finished: neither that pause nor any other decides the match.
TEST_F(ControlLayerOnlineTest, WithoutAGameViewAPauseDecidesNothing) {
    engine::Scene* s = engine::Scene::create();
    // Holds the bar beyond removeFromParent(), which gives up the scene's reference; without this
    // one the checks after it would use a destroyed object.
    engine::RefPtr<ControlLayerOnline> alone(ControlLayerOnline::create());
    alone->setDelayDraw([](int) { return 5; });
    alone->setUpControl(nullptr);
    s->addChild(alone.get(), 0, kTagControlOnline);
    harness->runWithScene(s);
    harness->advance(1.f);
    alone->removeFromParent();
    EXPECT_EQ(alone->getOutcome(), Outcome::NONE) << "leaving the scene";
    alone->pause();
    EXPECT_EQ(alone->getOutcome(), Outcome::NONE) << "a pause of its own";
    expectStore(500, 0, 0, 0);
}

// The player's last word wins: the opponent's pending step is cancelled and the win is booked once.
TEST_F(ControlLayerOnlineTest, ThePlayersLastWordCancelsTheOpponentsStep) {
    play(puzzle({"cat"}), {20});
    settle();
    // With one word the first swipe completes the board. swipeRow() waits for the letters, so the
    // outcome is known when it returns.
    swipeRow(0);
    EXPECT_EQ(bar->getOutcome(), Outcome::WON);
    EXPECT_EQ(bar->getActionByTag(ControlLayerOnline::kTagOpponentStep), nullptr);
    EXPECT_FALSE(bar->getClockLabel()->isVisible());
    // Runs past the 20 s at which the step was due; had it stayed, the opponent's card would show
    // 1.
    harness->advance(30.f);
    EXPECT_EQ(opponentCount(), 0);
    EXPECT_EQ(outcomeLayers(), 1);
    expectStore(520, 1, 0, 1);
    EXPECT_EQ(bar->getMyView()->getEXP(), 1);
}

// The opponent finishes first: the board takes no more swipes, a word still in flight is not
// counted, and only the loss is booked.
TEST_F(ControlLayerOnlineTest, AfterTheOpponentFinishesTheBoardIsStopped) {
    // The opponent is done at 3 + 1 = 4 s; half a second of settling and the 4 s of waiting below
    // reach 4.5 s.
    play(puzzle({"cat", "dog"}), {3, 1});
    settle();
    swipeRow(0, false);  // letters in flight when the opponent finishes below
    harness->advance(4.f);
    ASSERT_EQ(bar->getOutcome(), Outcome::LOST);
    swipeRow(1);
    harness->advance(2.f);
    EXPECT_TRUE(view->getBoard()->selection().empty());
    EXPECT_LE(view->getWordsFounded().size(), 1u);
    EXPECT_EQ(outcomeLayers(), 1);
    expectStore(480, 0, 1, 0);
    // The callback must not run, and the refused hint must not cost gold either: 480 is what the
    // loss left.
    view->onEventHint([] { FAIL() << "no hint after the match is decided"; });
    EXPECT_EQ(UserData::getInstance()->getGold(), 480);
}

// The player's last word and the opponent's last step in the same frame, in either order: the first
// decides and the other changes nothing.
TEST_F(ControlLayerOnlineTest, TheLastWordAndTheLastStepInOneFrameBookOneOutcome) {
    struct Case {
        bool playerFirst;
        Outcome outcome;
        int gold, win, lost, exp;
    };
    for (const Case c : {Case{true, Outcome::WON, 520, 1, 0, 1}, Case{false, Outcome::LOST, 480, 0, 1, 0}}) {
        SCOPED_TRACE(c.playerFirst ? "player first" : "opponent first");
        // UserData is shared by both rounds; without this reset the second would start from the
        // result of the first.
        UserData::getInstance()->setGold(500);
        UserData::getInstance()->setWin(0);
        UserData::getInstance()->setLost(0);
        UserData::getInstance()->setExp(0);
        // With 89 s to wait, the opponent's own step stays out of the way; stepOpponent() is
        // called by hand instead.
        play(puzzle({"cat"}), {89});
        settle();
        ControlLayerOnline* b = bar;
        GameView* v = view;
        // A single action runs both events back to back, which puts them in the same frame and in
        // a known order.
        auto both = engine::CallFunc::create([b, v, c] {
            if (c.playerFirst) v->onEventWin("cat");
            b->stepOpponent();
            if (!c.playerFirst) v->onEventWin("cat");
        });
        bar->runAction(both);
        harness->step();
        harness->advance(1.f);
        EXPECT_EQ(bar->getOutcome(), c.outcome);
        EXPECT_EQ(outcomeLayers(), 1);
        expectStore(c.gold, c.win, c.lost, c.exp);
        // When the player was first, the late step is not even counted on the opponent's card.
        EXPECT_EQ(opponentCount(), c.playerFirst ? 0 : 1);
    }
}

TEST_F(ControlLayerOnlineTest, LeavingThroughTheConfirmDialogBooksALoss) {
    play(puzzle({"cat", "dog", "sun"}), {29});
    settle();
    tapOn(*harness, bar->getBackButton());
    DialogConfirm* confirm = bar->getConfirmDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getMessageLabel()->getString(), "Do you want exit game? You will be lost.");
    EXPECT_EQ(confirm->getPosition(), Vec2(360, 640));
    EXPECT_EQ(effectCount(env.audio(), kSoundButton), 1);
    engine::RefPtr<ControlLayerOnline> keep(bar);  // the home screen replaces the match at once
    tapOn(*harness, confirm->getYesButton());
    // Leaving has an outcome of its own but is booked like a loss: 20 gold and one lost match.
    EXPECT_EQ(bar->getOutcome(), Outcome::ABANDONED);
    expectStore(480, 0, 1, 0);
    harness->step(2);
    EXPECT_NE(dynamic_cast<HomeScene*>(scene()), nullptr);
}

TEST_F(ControlLayerOnlineTest, TheBackKeyAsksOnceAndASecondBackAnswersNo) {
    play(puzzle({"cat", "dog", "sun"}), {29});
    settle();
    // Counts the dialogs among the bar's children, because getConfirmDialog() returns a single one
    // and would not show a second.
    auto questions = [this] {
        int n = 0;
        for (engine::Node* c : bar->getChildren()) n += dynamic_cast<DialogConfirm*>(c) != nullptr;
        return n;
    };
    harness->pressKey(engine::KeyCode::BACK);
    ASSERT_NE(bar->getConfirmDialog(), nullptr);
    EXPECT_EQ(questions(), 1);
    harness->pressKey(engine::KeyCode::BACK);
    EXPECT_EQ(questions(), 0) << "Back closes the question first";
    EXPECT_EQ(bar->getOutcome(), Outcome::NONE) << "and the match goes on";
    expectStore(500, 0, 0, 0);
    harness->pressKey(engine::KeyCode::BACK);
    EXPECT_EQ(questions(), 1);
}

TEST_F(ControlLayerOnlineTest, NoRemovesTheDialogAndTheMatchGoesOn) {
    play(puzzle({"cat", "dog", "sun"}), {4, 2});
    // Steps are due at 4 s and 6 s, and the checks come at about 4.5 s and 7.5 s. The third delay
    // falls back to 89 s, so the match is still open at the end.
    settle();
    tapOn(*harness, bar->getBackButton());
    ASSERT_NE(bar->getConfirmDialog(), nullptr);
    harness->advance(4.f);
    EXPECT_EQ(opponentCount(), 1) << "the opponent goes on while the dialog is open";
    tapOn(*harness, bar->getConfirmDialog()->getNoButton());
    EXPECT_EQ(bar->getConfirmDialog(), nullptr);
    EXPECT_EQ(childrenWithTag(bar, engine::Node::kInvalidTag) > 0, true);
    harness->advance(3.f);
    EXPECT_EQ(opponentCount(), 2);
    EXPECT_EQ(clock(), "00:00:07");
    EXPECT_EQ(bar->getOutcome(), Outcome::NONE);
    expectStore(500, 0, 0, 0);
}

// The opponent finishes while the leave question is open: the question goes with the match, and the
// loss is booked once.
TEST_F(ControlLayerOnlineTest, ALossWhileTheConfirmDialogIsOpenBooksOnce) {
    play(puzzle({"cat"}), {3});
    settle();
    tapOn(*harness, bar->getBackButton());
    DialogConfirm* confirm = bar->getConfirmDialog();
    ASSERT_NE(confirm, nullptr);
    // Taken while the button exists. The later tap goes to the same place, now without a dialog,
    // and must not leave the match.
    const Vec2 yes = centerOf(confirm->getYesButton());
    harness->advance(3.f);
    ASSERT_EQ(bar->getOutcome(), Outcome::LOST);
    EXPECT_EQ(bar->getConfirmDialog(), nullptr);
    harness->tap(yes.x, yes.y);
    tapOn(*harness, bar->getBackButton());
    EXPECT_EQ(bar->getConfirmDialog(), nullptr) << "a decided match asks nothing";
    harness->step(2);
    EXPECT_EQ(dynamic_cast<HomeScene*>(scene()), nullptr);
    expectStore(480, 0, 1, 0);
}

TEST_F(ControlLayerOnlineTest, TheGameScenesMatchUsesTheRealBar) {
    useLevels({"h;catdogsun;cat,dog,sun"}, {"h;catdogsun;cat,dog,sun"});
    GMCommon::getInstance()->goToGameOnline();
    harness->advance(0.6f);
    auto* game = dynamic_cast<GameScene*>(scene());
    ASSERT_NE(game, nullptr);
    auto* real = dynamic_cast<ControlLayerOnline*>(game->getChildByTag(kTagControlOnline));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->getMyProfile().maxExp, 3);
    EXPECT_NE(real->getActionByTag(ControlLayerOnline::kTagOpponentStep), nullptr);
    // This bar draws its own delays, so the test can rely only on their range: the first is at
    // most 29 s, and more than 30 s have passed by now.
    harness->advance(30.f);
    EXPECT_GE(real->getOpponentView()->getEXP(), 1) << "the first step comes within 29 s";
}

// Between the opponent's steps a match in play redraws nothing but its clock, second after second.
// (scripts/screens draws a match in play and its leave question for review.)
TEST_F(ControlLayerOnlineTest, BetweenStepsOnlyTheClockIsRedrawn) {
    harness->enableRendering();
    // The first step comes at 2 s and the next not before 91 s. Swipe and waiting end at 4.5 s,
    // which leaves the three measured seconds free of steps.
    play(puzzle({"cat", "dog", "sun"}), {2, 89});
    settle();
    swipeRow(0);
    harness->advance(3.f);  // the opponent's first step and the found word have settled
    ASSERT_EQ(opponentCount(), 1);
    const engine::Rect clockBox = worldBox(bar->getClockLabel());
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(clock());
        const std::vector<uint8_t> before = frame();
        // One second moves the clock on by one, so some pixels have to change, and all of them
        // inside the box measured above.
        harness->advance(1.f);
        const engine::Rect changed = changedArea(before, frame());
        EXPECT_NE(changed, engine::Rect::ZERO) << "the clock ticks";
        EXPECT_TRUE(within(changed, clockBox)) << describe(changed) << " beyond the clock";
    }
}

}  // namespace
