/*
 * Plays chapter levels and daily challenges in real game scenes and works the control bar through
 * touches, callbacks and the Back key. A test starts a game through GMCommon, lets the scene
 * change run, uses a button and then reads the effect in UserData, the node tree, the played
 * sounds and the recorded ads and share dialogs. GMCommon and UserData are shared by all scenes,
 * so gold, level and challenge index are set before the action that uses them. A restart replaces
 * the scene together with its bar, so both are looked up anew at each use.
 */
#include "game/modes/ControlLayerOffline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/UserData.h"
#include "game/modes/GameScene.h"
#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/DialogConfirm.h"
#include "game/screens/DialogHome.h"
#include "game/screens/GoldOffer.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "tests/game/ScreenTestWorld.h"

using engine::Vec2;

namespace {

// Three-word puzzles whose rows are the grid's rows.
std::vector<std::string> puzzles(int count) {
    // Headers count from 0 while levels count from 1, so level 3 is the puzzle with header h2. The
    // nine letters, read row by row, spell the three words.
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("h" + std::to_string(i) + ";catdogsun;cat,dog,sun");
    return lines;
}

class ControlLayerOfflineTest : public ScreenTestWorld {
  protected:
    void SetUp() override { useLevels(puzzles(12), puzzles(12)); }

    GameScene* game() const { return dynamic_cast<GameScene*>(scene()); }
    // Null while no scene runs and in a scene without this bar, such as a match. playOffline() and
    // playChallenge() check for that, so the tests can use the result directly.
    ControlLayerOffline* bar() const {
        return scene() ? dynamic_cast<ControlLayerOffline*>(scene()->getChildByTag(kTagControlOffline))
                       : nullptr;
    }
    void playOffline(int level) {
        GMCommon::getInstance()->goToGameOffLine(level);
        harness->step();
        ASSERT_NE(bar(), nullptr);
    }
    // The challenge index is read from UserData, so a test that wants a certain one stores it
    // first. The slide needs more time than the single frame a chapter level gets.
    void playChallenge() {
        GMCommon::getInstance()->goToGameChallenge(UserData::getInstance()->getIndexChallenge());
        harness->advance(0.6f);  // the slide from the right
        ASSERT_NE(bar(), nullptr);
    }
    // getPosition() is in the parent's space, hence the parent converts it. The tap lands on the
    // node's anchor point.
    void tap(engine::Node* node) {
        Vec2 p = node->getParent()->convertToWorldSpace(node->getPosition());
        harness->tap(p.x, p.y);
    }
    // Counts over the whole recording so far, not just since the last tap.
    int count(const std::string& effect) const {
        auto played = env.audio()->effectsPlayed();
        return static_cast<int>(std::count(played.begin(), played.end(), effect));
    }
    static std::string gold(ControlLayerOffline* b) { return b->getGoldButton()->getTitleText(); }
};

TEST_F(ControlLayerOfflineTest, TheSceneHoldsBackgroundGameViewAndBarInThatOrder) {
    playOffline(3);
    const auto& children = scene()->getChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0]->getDumpImage(), "login_bg1.png");
    EXPECT_EQ(children[1]->getTag(), kTagGameView);
    EXPECT_EQ(children[2]->getTag(), kTagControlOffline);
    EXPECT_EQ(bar()->getGameView(), game()->getGameView());
    EXPECT_EQ(game()->getGameView()->getDataLevel().header, "h2");
    EXPECT_EQ(gold(bar()), "500");
    // The bottom row: 160 points apart, at one height.
    const float y = bar()->getHintButton()->getPositionY();
    EXPECT_FLOAT_EQ(bar()->getPauseButton()->getPositionX() - bar()->getHintButton()->getPositionX(), 160);
    EXPECT_FLOAT_EQ(bar()->getResetButton()->getPositionX() - bar()->getAskFriendButton()->getPositionX(),
                    160);
    EXPECT_FLOAT_EQ(bar()->getResetButton()->getPositionY(), y);
}

// 119 is one short: nothing is taken and the click is the one sound. 120 is just enough and leaves
// 0.
TEST_F(ControlLayerOfflineTest, AHintNeedsExactlyOneHundredTwentyGold) {
    playOffline(1);
    UserData::getInstance()->setGold(119);
    tap(bar()->getHintButton());
    EXPECT_EQ(UserData::getInstance()->getGold(), 119);
    EXPECT_EQ(count(kSoundButton), 1) << "only the click";
    EXPECT_EQ(count(kSoundHint), 0);
    // Too little gold: a tip and the offer of a video, which No (like Back) takes away.
    auto* offer = dynamic_cast<DialogConfirm*>(bar()->getChildByName(GoldOffer::kOfferName));
    ASSERT_NE(offer, nullptr);
    EXPECT_NE(scene()->getChildByName(GMCommon::kTipName), nullptr);
    // The same pointer afterwards shows that the open offer stays and is not replaced by a new
    // one.
    tap(bar()->getHintButton());
    EXPECT_EQ(bar()->getChildByName(GoldOffer::kOfferName), offer) << "one offer at a time";
    tap(offer->getNoButton());
    EXPECT_EQ(bar()->getChildByName(GoldOffer::kOfferName), nullptr);

    UserData::getInstance()->setGold(120);
    tap(bar()->getHintButton());
    EXPECT_EQ(UserData::getInstance()->getGold(), 0);
    EXPECT_EQ(gold(bar()), "0") << "the counter follows at once";
    EXPECT_EQ(count(kSoundHint), 1);
}

TEST_F(ControlLayerOfflineTest, TheVideoOfferedForAHintPaysIntoTheCounterWithARisingReward) {
    GameAdmob::getInstance()->init();
    playOffline(1);
    UserData::getInstance()->setGold(100);
    tap(bar()->getHintButton());
    auto* offer = dynamic_cast<DialogConfirm*>(bar()->getChildByName(GoldOffer::kOfferName));
    ASSERT_NE(offer, nullptr);
    tap(offer->getYesButton());
    EXPECT_EQ(bar()->getChildByName(GoldOffer::kOfferName), nullptr);
    EXPECT_EQ(ads->shown(), std::vector<std::string>{kAdsRewarded});
    // The reported reward of 50 is added to the 100 in store, and the counter shows the sum
    // without another tap.
    ads->triggerReward(kAdsRewarded, 50);
    EXPECT_EQ(UserData::getInstance()->getGold(), 150);
    EXPECT_EQ(gold(bar()), "150");
    EXPECT_NE(scene()->getChildByName(GoldOffer::kRewardName), nullptr) << "the +50 shows";
    harness->advance(1.3f);
    EXPECT_EQ(scene()->getChildByName(GoldOffer::kRewardName), nullptr) << "and goes";
}

TEST_F(ControlLayerOfflineTest, TheTitleNamesTheLevelOrTheDaysChallenge) {
    playOffline(7);
    EXPECT_EQ(bar()->getTitleSetting(), "Lv 7 ");
    EXPECT_EQ(bar()->getTitleButton()->getTitleText(), "Lv 7 ");

    GMCommon* common = GMCommon::getInstance();
    // A challenge index is stored together with a date. The date is taken from GMCommon, so that
    // the index counts for the day the game itself takes as today.
    UserData::getInstance()->setLevelChallenge(common->getDateYear(), common->getDateMonth(),
                                               common->getDateDay(), 2);
    playChallenge();
    EXPECT_EQ(bar()->getTitleButton()->getTitleText(), "Ch 2 ");
}

// The pause dialog outlives its closing: it is hidden and parked right of the screen, and the next
// pause shows the same node again instead of adding another child.
TEST_F(ControlLayerOfflineTest, PausingTwiceSlidesTheSameDialogInAgain) {
    playOffline(2);
    const engine::Size visible = harness->director()->getVisibleSize();
    tap(bar()->getPauseButton());
    engine::Node* dialog = bar()->getChildByTag(kTagDialogPause);
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(dialog->getPositionX(), visible.width / 2) << "it starts right of the screen";
    harness->advance(0.15f);
    EXPECT_EQ(dialog->getPosition(), Vec2(visible.width / 2, visible.height / 2 + 50));

    dialog->setPosition(visible.width * 1.5f, dialog->getPositionY());  // what its close does
    dialog->setVisible(false);
    // Runs the title's callback directly, without a touch.
    bar()->getTitleButton()->getCallBackTouchEvent()();  // the title pauses too
    EXPECT_EQ(bar()->getChildByTag(kTagDialogPause), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The second slide starts from its own place, one dialog width beyond the right edge, and not
    // from the 1.5 screen widths where the close left the dialog.
    EXPECT_FLOAT_EQ(dialog->getPositionX(), visible.width + dialog->getContentSize().width);
    harness->advance(0.15f);
    EXPECT_EQ(dialog->getPosition(), Vec2(visible.width / 2, visible.height / 2 + 50));
    int dialogs = 0;
    for (engine::Node* child : bar()->getChildren()) dialogs += child->getTag() == kTagDialogPause;
    EXPECT_EQ(dialogs, 1);
}

TEST_F(ControlLayerOfflineTest, TheLevelInPlaySurvivesChallengesAndMatches) {
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 0);
    playOffline(4);
    // A challenge and a match change the game type but leave the level in play alone, so the 4
    // from the chapter game has to survive both.
    playChallenge();
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 4);
    EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), CHALLENGE);
    GMCommon::getInstance()->goToGameOnline();
    harness->advance(0.6f);
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 4);
    EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), ONLINE);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->getTypeGame(), ONLINE);
    EXPECT_EQ(scene()->getChildByTag(kTagControlOffline), nullptr) << "matches have their own bar";
}

TEST_F(ControlLayerOfflineTest, TheCounterShowsNewGoldWhenTheCoinArrives) {
    playOffline(1);
    UserData::getInstance()->setGold(550);  // stored before the animation, as the callers do
    bar()->effectPlusGold({400, 500}, 50, 0.8f);
    engine::Node* coin = bar()->getChildByName(ControlLayerOffline::kCoinName);
    ASSERT_NE(coin, nullptr);
    // The flight lasts 0.8 s: at 0.75 s the label still shows 500 though 550 is stored, at 0.85 s
    // the coin is gone and the label has caught up.
    harness->advance(0.75f);
    EXPECT_EQ(gold(bar()), "500");
    EXPECT_NE(bar()->getChildByName(ControlLayerOffline::kCoinName), nullptr);
    harness->advance(0.1f);
    EXPECT_EQ(gold(bar()), "550");
    EXPECT_EQ(bar()->getChildByName(ControlLayerOffline::kCoinName), nullptr);
}

TEST_F(ControlLayerOfflineTest, RestartStartsTheChapterLevelAfresh) {
    UserData::getInstance()->setLevel(3);
    playOffline(3);
    // Marks rows 0 and 2 as found. The restart has to clear this store, or the new board could
    // fill them in again.
    UserData::getInstance()->setVectorIntWordFills("0,2");
    // Kept for the comparison alone; once the scene is replaced, it must not be dereferenced.
    GameScene* before = game();
    tap(bar()->getResetButton());
    harness->step();
    ASSERT_NE(game(), nullptr);
    EXPECT_NE(game(), before);
    EXPECT_EQ(game()->getTypeGame(), OFFLINE);
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 3);
    EXPECT_TRUE(UserData::getInstance()->getVectorIntWordFills().empty());
    EXPECT_TRUE(game()->getGameView()->getWordsFounded().empty()) << "no row comes back";
}

// Index 3 gives header h2 and level 5 would give h4, so the header tells which of the two puzzles
// was started again.
TEST_F(ControlLayerOfflineTest, RestartInAChallengeReplaysTheChallengePuzzle) {
    playOffline(5);
    UserData::getInstance()->setIndexChallenge(3);
    playChallenge();
    tap(bar()->getResetButton());
    harness->advance(0.6f);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->getTypeGame(), CHALLENGE);
    EXPECT_EQ(game()->getGameView()->getDataLevel().header, "h2");
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 5);
}

TEST_F(ControlLayerOfflineTest, AskingAFriendSharesAScreenshotThroughOneLayer) {
    // The shared image is a screenshot, which needs frames to be drawn.
    harness->enableRendering();
    playOffline(1);
    tap(bar()->getAskFriendButton());
    harness->step();
    ASSERT_EQ(fb->dialogs().size(), 1u);
    // Compared as paths, so that the spelling of the separators does not matter.
    EXPECT_EQ(std::filesystem::path(fb->dialogs()[0].image),
              std::filesystem::path(env.dataDir()) / "screen.png");
    EXPECT_TRUE(std::filesystem::exists(env.dataDir() + "/screen.png"));
    engine::Node* layer = scene()->getChildByTag(kTagFacebookLayer);
    ASSERT_NE(dynamic_cast<FacebookLayer*>(layer), nullptr);
    // The second tap opens another share dialog but has to reuse the layer already in the scene.
    tap(bar()->getAskFriendButton());
    harness->step();
    EXPECT_EQ(scene()->getChildByTag(kTagFacebookLayer), layer);
    EXPECT_EQ(fb->dialogs().size(), 2u);
}

// An idle board is still (nothing is redrawn), and the pause dialog, once resumed, leaves the game
// scene exactly as it was. (scripts/screens draws the game scene, paused and not, for review.)
TEST_F(ControlLayerOfflineTest, AnIdleGameSceneIsStillAndThePauseDialogLeavesNoTrace) {
    harness->enableRendering();
    UserData::getInstance()->setGold(880);
    playOffline(1);
    // Lets the scene come to rest first; the frame taken next is the reference for the comparisons
    // below.
    harness->advance(1.0f);
    const std::vector<uint8_t> settled = frame();
    harness->advance(1.0f);
    EXPECT_EQ(changedArea(settled, frame()), engine::Rect::ZERO) << describe(changedArea(settled, frame()));

    tap(bar()->getPauseButton());
    // Longer than the 0.15 s slide, so the dialog stands at its final place when the frame is
    // taken.
    harness->advance(0.2f);
    engine::Node* dialog = bar()->getChildByTag(kTagDialogPause);
    ASSERT_NE(dialog, nullptr);
    const engine::Rect drawn = changedArea(settled, frame());
    EXPECT_TRUE(drawn.containsPoint(dialog->getParent()->convertToWorldSpace(dialog->getPosition())))
        << describe(drawn);
    engine::Node* resume = dialog->getChildByTag(DialogHome::kTagResume);
    ASSERT_NE(resume, nullptr);
    tap(resume);
    harness->step();
    EXPECT_FALSE(dialog->isVisible());
    // Compared with the frame from before the pause, so whatever the dialog had left on the bar or
    // the board would show here.
    const engine::Rect trace = changedArea(settled, frame());
    EXPECT_EQ(trace, engine::Rect::ZERO) << "resumed, the dialog left pixels in " << describe(trace);
}

}  // namespace

TEST_F(ControlLayerOfflineTest, BackPausesTheGameOnce) {
    playOffline(2);
    harness->pressKey(engine::KeyCode::BACK);
    // No frame is run in between: the key press itself has to create the dialog.
    engine::Node* dialog = bar()->getChildByTag(kTagDialogPause);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    harness->advance(0.15f);
    const Vec2 shown = dialog->getPosition();
    harness->pressKey(engine::KeyCode::BACK);  // already paused: nothing moves, no second dialog
    harness->advance(0.15f);
    EXPECT_EQ(dialog->getPosition(), shown);
    int dialogs = 0;
    for (engine::Node* child : bar()->getChildren()) dialogs += child->getTag() == kTagDialogPause;
    EXPECT_EQ(dialogs, 1);
}
