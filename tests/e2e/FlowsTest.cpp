// End-to-end flows: the whole game launched as the headless host launches it, driven from the home screen
// through real touches in design points (taps on the buttons shown, swipes along the board's solving
// paths, waits in simulated time), with the plug-in doubles standing in for the advertising network and
// Facebook. After each flow the store on disk holds exactly what the flow pays and sets, nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "game/board/WordFills.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/modes/GameWin.h"
#include "game/screens/DialogTutorial.h"
#include "plugins/ads/SimulatedVideoCard.h"
#include "tests/e2e/FlowWorld.h"

namespace {

using e2e::StoreValues;
using RecordOp = engine::RecordingAudioBackend::Op;

class FlowsTest : public e2e::FlowWorld {
  protected:
    static int levelInPlay() { return GMCommon::getInstance()->getLevelIsPlay(); }
    static GameWin* outcome() { return dynamic_cast<GameWin*>(findType("GameWin")); }
    /// Indices of the answer rows found on the board in play.
    static std::vector<int> foundRows() {
        std::vector<int> rows;
        const std::vector<WordFills*>& fills = gameView()->getWordFills();
        for (size_t i = 0; i < fills.size(); ++i)
            if (fills[i]->getIsFounded()) rows.push_back(static_cast<int>(i));
        return rows;
    }
};

// --- Play now -----------------------------------------------------------------------------------------

TEST_F(FlowsTest, PlayNowWinsTheFirstLevelAndTapToContinueStartsTheNext) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_EQ(screen(), "GameScene");
    ASSERT_NE(gameView(), nullptr);
    EXPECT_EQ(levelInPlay(), 1);
    EXPECT_NE(textIn(runningScene(), "Lv 1 "), nullptr);

    ASSERT_TRUE(solveBoard());
    ASSERT_NE(outcome(), nullptr);
    EXPECT_EQ(outcome()->getBannerTitle(), "words_levelclear.png");
    const StoreValues won{.gold = 500 + 10 * words(1), .level = 2};
    expectStore(won);

    ASSERT_TRUE(tapText("Tap to continue"));
    ASSERT_NE(gameView(), nullptr);
    EXPECT_FALSE(gameView()->isComplete());
    EXPECT_EQ(levelInPlay(), 2);
    EXPECT_NE(textIn(runningScene(), "Lv 2 "), nullptr);
    EXPECT_NE(textIn(runningScene(), std::to_string(won.gold)), nullptr) << "the gold counter";
    expectStore(won);
}

// --- Levels -------------------------------------------------------------------------------------------

TEST_F(FlowsTest, LevelsReplaysAFinishedLevelForNothingAndStartsTheCurrentOne) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_TRUE(solveBoard());
    const StoreValues afterFirst{.gold = 500 + 10 * words(1), .level = 2};
    expectStore(afterFirst);
    // Home through the pause dialog, which stays above the outcome screen.
    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("hm_1.png"));
    ASSERT_EQ(screen(), "HomeScene");

    ASSERT_TRUE(tapImage("level.png"));
    ASSERT_EQ(screen(), "ChapterView");
    ASSERT_TRUE(tapText("Chapter 1"));
    // Level 1 finished, level 2 playable, levels 3 to 5 locked.
    EXPECT_EQ(imagesIn(runningScene(), "finish.png").size(), 1u);
    EXPECT_EQ(imagesIn(runningScene(), "restart.png").size(), 1u);
    EXPECT_EQ(imagesIn(runningScene(), "::start.png").size(), 1u);

    ASSERT_TRUE(tapImage("restart.png"));
    ASSERT_NE(gameView(), nullptr);
    EXPECT_EQ(levelInPlay(), 1);
    ASSERT_TRUE(solveBoard());
    expectStore(afterFirst);  // a replay pays nothing and unlocks nothing

    // The current level from the chapter list (through the pause dialog's chapter button).
    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("zhangjie_1.png"));
    ASSERT_EQ(screen(), "ChapterView");
    ASSERT_TRUE(tapText("Chapter 1"));
    ASSERT_TRUE(tapImage("::start.png"));
    ASSERT_NE(gameView(), nullptr);
    EXPECT_EQ(levelInPlay(), 2);
    ASSERT_TRUE(solveBoard());
    expectStore({.gold = afterFirst.gold + 10 * words(2), .level = 3});
}

// --- Match player -------------------------------------------------------------------------------------

class MatchFlowTest : public FlowsTest {
  protected:
    /// Home → match screen → Play: the match is running.
    void startMatch() {
        ASSERT_TRUE(tapImage("multplayer.png"));
        ASSERT_EQ(screen(), "MatchPlayerView");
        advance(1.2f);  // the opponent roll settles
        ASSERT_TRUE(tapText("Play -20"));
        ASSERT_TRUE(waitFor([] { return bar() != nullptr; }, 2));
        ASSERT_EQ(bar()->getOutcome(), ControlLayerOnline::Outcome::NONE);
        expectStore({});  // starting a match takes nothing
    }
    static ControlLayerOnline* bar() {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        return s ? dynamic_cast<ControlLayerOnline*>(s->getChildByTag(kTagControlOnline)) : nullptr;
    }
};

TEST_F(MatchFlowTest, WinningWithSolvingSwipesPaysTwentyAndCountsTheWin) {
    ASSERT_NO_FATAL_FAILURE(startMatch());
    ASSERT_TRUE(solveBoard());
    EXPECT_EQ(bar()->getOutcome(), ControlLayerOnline::Outcome::WON);
    EXPECT_NE(textIn(runningScene(), "You Win: 20"), nullptr);
    expectStore({.gold = 520, .exp = 1, .win = 1});
    ASSERT_TRUE(tapText("Tap to continue"));
    EXPECT_EQ(screen(), "MatchPlayerView");
    expectStore({.gold = 520, .exp = 1, .win = 1});
}

TEST_F(MatchFlowTest, WaitingForTheOpponentLosesTwenty) {
    ASSERT_NO_FATAL_FAILURE(startMatch());
    const int slots = static_cast<int>(gameView()->getWordFills().size());
    // The opponent needs one step per word: at most 29 s, then at most 89 s each.
    ASSERT_TRUE(waitFor([] { return bar()->getOutcome() != ControlLayerOnline::Outcome::NONE; },
                        30 + 90.0f * static_cast<float>(slots)));
    EXPECT_EQ(bar()->getOutcome(), ControlLayerOnline::Outcome::LOST);
    advance(0.5f);
    EXPECT_NE(textIn(runningScene(), "You Lost: -20"), nullptr);
    expectStore({.gold = 480, .lost = 1});
    // The stopped board takes no more swipes: nothing books a second outcome.
    EXPECT_TRUE(gameView()->isComplete());
    ASSERT_TRUE(tapText("Tap to continue"));
    EXPECT_EQ(screen(), "MatchPlayerView");
    expectStore({.gold = 480, .lost = 1});
}

TEST_F(MatchFlowTest, AbandoningThroughTheConfirmDialogLosesTwenty) {
    ASSERT_NO_FATAL_FAILURE(startMatch());
    ASSERT_TRUE(tapImage("back.png"));
    ASSERT_NE(bar()->getConfirmDialog(), nullptr);
    EXPECT_NE(textIn(runningScene(), ControlLayerOnline::kLeaveQuestion), nullptr);
    // No keeps the match running.
    ASSERT_TRUE(tapText("NO"));
    EXPECT_EQ(bar()->getConfirmDialog(), nullptr);
    EXPECT_EQ(bar()->getOutcome(), ControlLayerOnline::Outcome::NONE);
    expectStore({});

    ASSERT_TRUE(tapImage("back.png"));
    ASSERT_TRUE(tapText("YES"));
    EXPECT_EQ(screen(), "HomeScene");
    expectStore({.gold = 480, .lost = 1});
}

// --- Daily challenge ----------------------------------------------------------------------------------

TEST_F(FlowsTest, DailyChallengeOfFourPuzzlesEarnsThreeStarsAndReturnsToTheCalendar) {
    ASSERT_TRUE(tapImage("challenge.png"));
    ASSERT_EQ(screen(), "DailyView");
    EXPECT_NE(textIn(runningScene(), "May 17"), nullptr);
    ASSERT_TRUE(tapText("Play"));
    const long long starsAfter[] = {1, 2, 2, 3};
    for (int win = 1; win <= 4; ++win) {
        SCOPED_TRACE("challenge win " + std::to_string(win));
        ASSERT_TRUE(waitFor([] { return gameView() && screen() == "GameScene"; }, 2));
        EXPECT_EQ(gameView()->getTypeGame(), TYPEGAME::CHALLENGE);
        EXPECT_NE(textIn(runningScene(), "Ch " + std::to_string(win) + " "), nullptr);
        ASSERT_TRUE(solveBoard());
        advance(1.0f);  // the bonus coin reaches the counter
        expectStore({.gold = 500 + 20 * win,
                     .indexchallenge = 1 + win,
                     .levelCh = 1 + win,
                     .star = starsAfter[win - 1]});
        EXPECT_EQ(outcome()->getBannerTitle(), win == 4 ? "words_chaclear.png" : "words_win.png");
        ASSERT_TRUE(tapText("Tap to continue"));
    }
    // The calendar again: today shows the three-star badge, the panel three big stars and all five
    // segments, and Play is dimmed.
    ASSERT_TRUE(waitForScreen("DailyView"));
    EXPECT_EQ(imagesIn(runningScene(), "star3.png").size(), 1u);
    EXPECT_EQ(imagesIn(runningScene(), "star_BIG.png").size(), 3u);
    EXPECT_EQ(imagesIn(runningScene(), "jindutiao.png").size(), 5u);
    engine::Node* play = findType("DailyView")->getChildByTag(3);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getOpacity(), 150);
    // A finished day starts nothing more.
    ASSERT_TRUE(tapText("Play"));
    EXPECT_EQ(screen(), "DailyView");
    EXPECT_NE(textIn(runningScene(), "All done for today. Come back tomorrow!"), nullptr);
    expectStore({.gold = 580, .indexchallenge = 5, .levelCh = 5, .star = 3});
}

// --- Pause --------------------------------------------------------------------------------------------

TEST_F(FlowsTest, PauseResumesOpensSettingsAndChaptersAndGoesHomeWithTheFoundWordsKept) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_TRUE(solveBoard());
    ASSERT_TRUE(tapText("Tap to continue"));
    ASSERT_EQ(levelInPlay(), 2);
    ASSERT_GE(words(2), 2) << "the flow needs a level with a word left after the first";
    ASSERT_TRUE(findWords(1));
    const std::vector<int> firstFound = foundRows();
    ASSERT_EQ(firstFound.size(), 1u);
    const StoreValues oneFound{
        .gold = 500 + 10 * words(1), .level = 2, .vInt = std::to_string(firstFound[0])};
    expectStore(oneFound);

    // Resume: the dialog goes, the same board stays in play.
    GameView* board = gameView();
    ASSERT_TRUE(tapImage("pause.png"));
    engine::Node* pause = findType("DialogHome");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->getPosition(), engine::Vec2(360, 690)) << "slid to the middle";
    ASSERT_TRUE(tapImage("resume_1.png", pause));
    EXPECT_EQ(findType("DialogHome"), nullptr);
    EXPECT_EQ(gameView(), board);
    EXPECT_FALSE(board->isComplete());

    // Settings over the pause dialog, closed again; then the pause dialog's own close.
    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("st_1.png", pause));
    engine::Node* settings = pause->getChildByTag(1116);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    ASSERT_TRUE(tapImage("CLOSE_0.png", settings));
    EXPECT_FALSE(settings->isVisible());
    ASSERT_TRUE(tapImage("CLOSE_0.png", pause));
    EXPECT_GT(pause->getPosition().x, 720) << "slid off the right edge";

    // The chapter list, and back into the newest level: the word found before is restored.
    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("zhangjie_1.png"));
    ASSERT_EQ(screen(), "ChapterView");
    expectStore(oneFound);
    ASSERT_TRUE(tapImage("back.png"));
    ASSERT_NE(gameView(), nullptr);
    EXPECT_EQ(levelInPlay(), 2);
    EXPECT_EQ(foundRows(), firstFound);
    ASSERT_TRUE(solveBoard());
    const StoreValues won{.gold = oneFound.gold + 10 * words(2), .level = 3};
    expectStore(won);

    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("hm_1.png"));
    EXPECT_EQ(screen(), "HomeScene");
    expectStore(won);
}

// --- Settings -----------------------------------------------------------------------------------------

TEST_F(FlowsTest, SettingsSwitchesTutorialShareAndRate) {
    ASSERT_TRUE(tapImage("settings.png"));
    engine::Node* settings = findType("DialogSetting");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getPosition(), engine::Vec2(360, 640)) << "slid in to the middle";
    // The three switches, top to bottom: sound, music, notifications; all on.
    const std::vector<engine::Node*> switches = imagesIn(settings, "open.png");
    ASSERT_EQ(switches.size(), 3u);
    engine::Node *sound = switches[0], *music = switches[1], *notify = switches[2];
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

    // Sound off: the press still clicks; later presses are silent.
    audio()->clear();
    ASSERT_TRUE(tap(sound, "the sound switch", 0.2f));
    EXPECT_TRUE(showsImage(sound, "open_0.png"));
    EXPECT_FALSE(SoundGame::getInstance()->getSoundOn());
    EXPECT_EQ(audio()->effectsPlayed(), std::vector<std::string>{"button.mp3"});
    expectStore({.sound = false});

    // Music off stops the background music; on starts it again, looping.
    ASSERT_TRUE(tap(music, "the music switch", 0.2f));
    EXPECT_TRUE(showsImage(music, "open_0.png"));
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    expectStore({.music = false, .sound = false});
    ASSERT_TRUE(tap(music, "the music switch", 0.2f));
    EXPECT_TRUE(showsImage(music, "open.png"));
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(audio()->currentMusic(), "background.mp3");
    EXPECT_TRUE(audio()->isMusicLooping());

    ASSERT_TRUE(tap(notify, "the notification switch", 0.2f));
    EXPECT_TRUE(showsImage(notify, "open_0.png"));
    EXPECT_TRUE(audio()->effectsPlayed() == std::vector<std::string>{"button.mp3"})
        << "no click with sound off";
    const StoreValues switched{.sound = false, .notify = false};
    expectStore(switched);

    // How to play: page through, close on page 3, reopen on page 3.
    ASSERT_TRUE(tapImage("arrow.png", settings));
    auto* tutorial = dynamic_cast<DialogTutorial*>(settings->getChildByTag(1119));
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->getCurrentPage(), 0);
    for (int page = 1; page <= 2; ++page) {
        driver().drag({600, 640}, {150, 640}, 0.3f);
        advance(0.6f);
        EXPECT_EQ(tutorial->getCurrentPage(), page);
    }
    EXPECT_TRUE(showsImage(tutorial->getChildByTag(2), DialogTutorial::kDotLit));
    EXPECT_TRUE(showsImage(tutorial->getChildByTag(0), DialogTutorial::kDotDark));
    driver().drag({150, 640}, {600, 640}, 0.3f);
    advance(0.6f);
    EXPECT_EQ(tutorial->getCurrentPage(), 1);
    ASSERT_TRUE(tapImage("CLOSE_0.png", tutorial));
    EXPECT_FALSE(tutorial->isVisible());
    ASSERT_TRUE(tapImage("arrow.png", settings));
    EXPECT_EQ(settings->getChildByTag(1119), tutorial);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->getCurrentPage(), 1);
    EXPECT_TRUE(showsImage(tutorial->getChildByTag(1), DialogTutorial::kDotLit));
    ASSERT_TRUE(tapImage("CLOSE_0.png", tutorial));

    // Share: the link share dialog with the game's store page.
    ASSERT_TRUE(tapText("Share", settings));
    ASSERT_EQ(fb->dialogs().size(), 1u);
    EXPECT_EQ(fb->dialogs()[0].type, plugins::FacebookShareInfo::Type::LINK);
    EXPECT_EQ(fb->dialogs()[0].link, "https://play.google.com/store/apps/details?id=com.tessera.glyphmaze");
    EXPECT_EQ(fb->dialogs()[0].title, "Glyphmaze3");

    // Rate: the store page opens.
    ASSERT_TRUE(tapText("Rate", settings));
    EXPECT_EQ(urls, std::vector<std::string>{
                        "https://play.google.com/store/apps/details?id=com.tessera.glyphmaze"});

    ASSERT_TRUE(tapImage("CLOSE_0.png", settings));
    EXPECT_FALSE(settings->isVisible());
    expectStore(switched);

    // Music off, and a new start of the game: it stays silent, and the switches show what is stored.
    ASSERT_TRUE(tapImage("settings.png"));
    ASSERT_EQ(findType("DialogSetting"), settings) << "the home screen reuses its settings dialog";
    ASSERT_TRUE(tap(music, "the music switch", 0.2f));
    const StoreValues silent{.music = false, .sound = false, .notify = false};
    expectStore(silent);
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio()->recordsOf(RecordOp::PlayMusic).empty());
    ASSERT_TRUE(tapImage("settings.png"));
    EXPECT_EQ(imagesIn(findType("DialogSetting"), "open_0.png").size(), 3u);
    EXPECT_TRUE(audio()->effectsPlayed().empty()) << "no click with sound off";
    expectStore(silent);
}

// --- Rewarded video -----------------------------------------------------------------------------------

TEST_F(FlowsTest, RewardedVideoPaysItsRewardIntoTheGold) {
    ASSERT_TRUE(tapImage("video.png"));
    ASSERT_EQ(ads->shown(), std::vector<std::string>{"rewarded"});
    expectStore({});  // nothing is paid before the network reports the reward

    ads->triggerReward("rewarded", 50);
    ads->triggerDismiss("rewarded");
    advance(0.2f);
    expectStore({.gold = 550});
    EXPECT_NE(textIn(runningScene(), "+50"), nullptr) << "the home screen shows what the video paid";
    EXPECT_EQ(ads->cached().back(), "rewarded") << "the next video is loaded ahead";

    // The play bar shows the new balance.
    ASSERT_TRUE(tapImage("playnow.png"));
    EXPECT_NE(textIn(runningScene(), "550"), nullptr);
    expectStore({.gold = 550});
}

// --- The home screen's other services ------------------------------------------------------------------

TEST_F(FlowsTest, HomeShareAndMoreGamesThenBackClosesTheGame) {
    ASSERT_TRUE(tapImage("face.png"));
    ASSERT_TRUE(tapImage("face.png"));
    ASSERT_EQ(fb->dialogs().size(), 2u);
    EXPECT_EQ(fb->dialogs()[1].type, plugins::FacebookShareInfo::Type::LINK);
    EXPECT_EQ(fb->dialogs()[1].link, "https://play.google.com/store/apps/details?id=com.tessera.glyphmaze");
    int layers = 0;
    for (const engine::Node* child : runningScene()->getChildren())
        layers += child->getTypeName() == "FacebookLayer" && child->getTag() == 1122;
    EXPECT_EQ(layers, 1) << "the second press reuses the Facebook layer";

    ASSERT_TRUE(tapImage("moregame.png"));
    EXPECT_EQ(urls,
              std::vector<std::string>{"https://play.google.com/store/apps/developer?id=Tessera%20Games"});

    driver().pressBack();
    EXPECT_TRUE(driver().ended());
    expectStore({});
}

// --- The Back key ------------------------------------------------------------------------------------

// Back closes the top-most dialog or card first; only on the bare home screen does it end the game.
TEST_F(FlowsTest, BackClosesTheTopDialogFirstAndEndsTheGameOnlyFromTheBareHomeScreen) {
    const struct Step {
        const char* open;   // what is opened first ("" to open nothing)
        const char* shown;  // the type Back takes away
    } home[] = {{"settings.png", "DialogSetting"}, {"arrow.png", "DialogTutorial"}};
    for (const Step& step : home) ASSERT_TRUE(tapImage(step.open));
    for (int i = 1; i >= 0; --i) {
        ASSERT_NE(findType(home[i].shown), nullptr);
        driver().pressBack();
        EXPECT_EQ(findType(home[i].shown), nullptr) << home[i].shown;
        EXPECT_FALSE(driver().ended());
    }
    auto* card = plugins::SimulatedVideoCard::create(nullptr, "rewarded", 5, kFontAmerican);
    ASSERT_NE(card, nullptr);
    runningScene()->addChild(card, 1000);
    driver().pressBack();
    EXPECT_EQ(findType("SimulatedVideoCard"), nullptr) << "the video card closes";
    EXPECT_FALSE(driver().ended());
    driver().pressBack();
    EXPECT_TRUE(driver().ended());
}

TEST_F(FlowsTest, BackInAGameClosesTutorialSettingsAndPauseInTurnThenPausesAgain) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_TRUE(tapImage("pause.png"));
    ASSERT_TRUE(tapImage("st_1.png"));
    ASSERT_TRUE(tapImage("arrow.png"));
    for (const char* shown : {"DialogTutorial", "DialogSetting", "DialogHome"}) {
        ASSERT_NE(findType(shown), nullptr) << shown;
        driver().pressBack();
        advance(0.2f);
        EXPECT_EQ(findType(shown), nullptr) << shown;
    }
    EXPECT_EQ(screen(), "GameScene");
    driver().pressBack();
    advance(0.2f);
    EXPECT_NE(findType("DialogHome"), nullptr) << "the bare game pauses";
    // A pause closed by its cross lies off the screen; Back then slides it in again.
    ASSERT_TRUE(tapImage("CLOSE_0.png", findType("DialogHome")));
    driver().pressBack();
    advance(0.2f);
    EXPECT_EQ(findType("DialogHome")->getPosition(), engine::Vec2(360, 690));
    EXPECT_FALSE(driver().ended());
}

TEST_F(MatchFlowTest, BackAsksToLeaveAndASecondBackAnswersNo) {
    ASSERT_NO_FATAL_FAILURE(startMatch());
    driver().pressBack();
    ASSERT_NE(bar()->getConfirmDialog(), nullptr);
    driver().pressBack();
    EXPECT_EQ(bar()->getConfirmDialog(), nullptr);
    EXPECT_EQ(screen(), "GameScene");
    EXPECT_EQ(bar()->getOutcome(), ControlLayerOnline::Outcome::NONE);
    expectStore({});
}

// --- Screenshot share (ask a friend) ------------------------------------------------------------------

TEST_F(FlowsTest, AskAFriendWritesTheScreenAndSharesItsFullPath) {
    ASSERT_TRUE(tapImage("playnow.png"));
    ASSERT_TRUE(tapImage("askFriend.png", nullptr, 0.5f));
    const std::string shot = dir.file("screen.png");
    ASSERT_TRUE(std::filesystem::exists(shot));
    ASSERT_EQ(fb->dialogs().size(), 1u);
    EXPECT_EQ(fb->dialogs()[0].type, plugins::FacebookShareInfo::Type::PHOTO);
    EXPECT_EQ(fb->dialogs()[0].image, shot);
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(image.getWidth(), 720);
    EXPECT_EQ(image.getHeight(), 1280);
    expectStore({});
}

}  // namespace
