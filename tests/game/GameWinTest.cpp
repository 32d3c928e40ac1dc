/*
 * Checks the outcome shown after an offline level, a daily challenge and an online match: what it
 * books in UserData, what it displays, and where its continue button leads. The helpers start a
 * real game scene, add a GameWin to its view and call the method of the mode, so no board has to
 * be solved; what the view would have stored on a win is set by hand. Bookings add up within one
 * test, so expected numbers can depend on the order of its cases. The last test compares drawn
 * frames to catch anything that moves without need.
 */
#include "game/modes/GameWin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOffline.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/modes/GameScene.h"
#include "game/platform/FacebookLayer.h"
#include "game/screens/DailyView.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "tests/game/ScreenTestWorld.h"

namespace {

// Each line holds header;letters;words, with one word in each row of a 3 × 3 board. Only the
// header differs, so it tells which puzzle was opened: the seventh line has h6.
std::vector<std::string> puzzles(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("h" + std::to_string(i) + ";catdogsun;cat,dog,sun");
    return lines;
}

class GameWinTest : public ScreenTestWorld {
  protected:
    void SetUp() override {
        useLevels(puzzles(40), puzzles(40));
        GMCommon* c = GMCommon::getInstance();
        // Taken from GMCommon, so that the tests set and read stars and counts under the day the
        // game itself uses.
        year = c->getDateYear(), month = c->getDateMonth(), day = c->getDateDay();
    }
    GameScene* game() const { return dynamic_cast<GameScene*>(scene()); }
    // The level matters for offline and challenge games; a match takes none. The 0.6 seconds let
    // the new scene come in before game() is asked for.
    void play(TYPEGAME type, int level) {
        GMCommon* c = GMCommon::getInstance();
        if (type == OFFLINE) c->goToGameOffLine(level);
        if (type == CHALLENGE) c->goToGameChallenge(level);
        if (type == ONLINE) c->goToGameOnline();
        harness->advance(0.6f);
        ASSERT_NE(game(), nullptr);
    }
    /// A GameWin on the game view, as the game view adds it.
    GameWin* addWin() {
        GameWin* win = GameWin::create();
        game()->getGameView()->addChild(win);
        return win;
    }
    /// The challenge's outcome after the day's k-th win (the game view has already counted it).
    GameWin* challengeWin(int k) {
        play(CHALLENGE, UserData::getInstance()->getIndexChallenge());
        // The day's count starts at 1 and each win raises it, so it is k + 1 after win k, for
        // example 5 after the fourth. No board is played here, so it is written directly, before
        // winChallenge is called.
        UserData::getInstance()->setLevelChallenge(year, month, day, k + 1);
        GameWin* win = addWin();
        win->winChallenge();
        return win;
    }
    engine::Node* panel(GameWin* win) const { return win->getChildByName(GameWin::kNamePanel); }
    bool lit(engine::Node* node, const char* frame) const {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        // Compares the frame shown with the one the image manager holds under that name. A missing
        // node, or one that is no sprite, fails the cast and counts as unlit.
        return sprite &&
               sprite->getSpriteFrame() == GMImageManager::getInstance()->spriteFrame(kKey_Daily, frame);
    }
    std::string result(GameWin* win) const {
        auto* label = dynamic_cast<engine::Label*>(panel(win)->getChildByName(GameWin::kNameResult));
        return label ? label->getString() : "";
    }
    /// Whether a child of `win` (or of its banner) shows the picture `image`.
    static bool imageShown(engine::Node* win, const std::string& image) {
        for (engine::Node* child : win->getChildren()) {
            const std::string shown = child->getDumpImage();
            // Only the end of the name has to match, so a folder in front of the file does not
            // matter. The length test comes first because the unsigned subtraction would wrap for
            // a shorter name.
            if (shown.size() >= image.size() &&
                shown.compare(shown.size() - image.size(), image.size(), image) == 0)
                return true;
        }
        return false;
    }
    void tap(engine::Node* node) {
        // The position is in the parent's coordinates, so it is the parent that converts it to the
        // world point to tap.
        engine::Vec2 p = node->getParent()->convertToWorldSpace(node->getPosition());
        harness->tap(p.x, p.y);
    }

    int year = 0, month = 0, day = 0;
};

TEST_F(GameWinTest, TheFourthChallengeOfADayFinishesItAndReturnsToTheCalendar) {
    // Two stars are what the first three wins of a day leave, as the next test shows. The fourth
    // win adds the third star, lights the last of the five segments and pays 20 gold on top of
    // 500.
    UserData::getInstance()->setStar(year, month, day, 2);
    GameWin* win = challengeWin(4);
    EXPECT_EQ(win->getBannerTitle(), "words_chaclear.png");
    EXPECT_EQ(UserData::getInstance()->getStar(year, month, day), 3);
    EXPECT_EQ(UserData::getInstance()->getGold(), 520) << "the bonus";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lit(panel(win)->getChildByTag(GameWin::kTagFirstStar + i), "star_BIG.png"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lit(panel(win)->getChildByTag(GameWin::kTagFirstSegment + i), "jindutiao.png")) << i;

    tap(win->getContinueButton());
    harness->step();
    ASSERT_NE(scene(), nullptr);
    ASSERT_FALSE(scene()->getChildren().empty());
    EXPECT_NE(dynamic_cast<DailyView*>(scene()->getChildren().front()), nullptr);
}

TEST_F(GameWinTest, EachWinOfTheDaySetsItsStars) {
    struct Case {
        // Win k lights k + 1 segments, so the third lights four. Stars do not keep pace: the third
        // win adds none, and the count stays at 2 until the fourth.
        int win, starsBefore, starsAfter, litSegments;
        const char* banner;
    } cases[] = {{1, 0, 1, 2, "words_win.png"}, {2, 1, 2, 3, "words_win.png"}, {3, 2, 2, 4, "words_win.png"}};
    for (const Case& c : cases) {
        UserData::getInstance()->setStar(year, month, day, c.starsBefore);
        GameWin* win = challengeWin(c.win);
        EXPECT_EQ(win->getBannerTitle(), c.banner);
        EXPECT_EQ(UserData::getInstance()->getStar(year, month, day), c.starsAfter) << "win " << c.win;
        // The local count hides the member function of the same name, hence this->lit in the
        // loops.
        int lit = 0, litStars = 0;
        for (int i = 0; i < 5; ++i)
            lit += this->lit(panel(win)->getChildByTag(GameWin::kTagFirstSegment + i), "jindutiao.png");
        for (int i = 0; i < 3; ++i)
            litStars += this->lit(panel(win)->getChildByTag(GameWin::kTagFirstStar + i), "star_BIG.png");
        EXPECT_EQ(lit, c.litSegments);
        EXPECT_EQ(litStars, c.starsAfter);
    }
}

TEST_F(GameWinTest, AChallengeWinFliesTheBonusAndLeadsToTheNextPuzzle) {
    UserData::getInstance()->setIndexChallenge(6);
    GameWin* win = challengeWin(1);
    auto* bar = dynamic_cast<ControlLayerOffline*>(scene()->getChildByTag(kTagControlOffline));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getGoldButton()->getTitleText(), "500") << "the counter waits for the coin";
    // The button keeps the old amount while the coin flies and must show 500 + 20 by the end of
    // these 0.9 seconds.
    harness->advance(0.9f);
    EXPECT_EQ(bar->getGoldButton()->getTitleText(), "520");
    UserData::getInstance()->setIndexChallenge(7);  // as the game view left it
    tap(win->getContinueButton());
    harness->advance(0.6f);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->getTypeGame(), CHALLENGE);
    // Challenges are numbered from 1 and the headers from 0, so challenge 7 is the puzzle h6.
    EXPECT_EQ(game()->getGameView()->getDataLevel().header, "h6");
}

TEST_F(GameWinTest, AMatchResultIsBookedOnce) {
    struct Case {
        // Both cases run on the same user, so the numbers carry on: the loss takes 500 to 480, the
        // win brings it back to 500, and the lost count stays at 1.
        bool won;
        int gold, exp, win, lost;
        const char *text, *banner;
    } cases[] = {{false, 480, 0, 0, 1, "You Lost: -20", "word_lost.png"},
                 {true, 500, 1, 1, 1, "You Win: 20", "word_complete.png"}};
    for (const Case& c : cases) {
        play(ONLINE, 0);
        GameWin* win = addWin();
        win->finishOnline(c.won);
        EXPECT_EQ(win->getBannerTitle(), c.banner);
        EXPECT_EQ(result(win), c.text);
        // Only a win is celebrated: the halo turns behind its banner alone.
        EXPECT_EQ(imageShown(win, "a_win.png"), c.won);
        EXPECT_EQ(imageShown(win, "Banners_grey.png"), !c.won);
        UserData* user = UserData::getInstance();
        EXPECT_EQ(user->getGold(), c.gold);
        EXPECT_EQ(user->getExp(), c.exp);
        EXPECT_EQ(user->getWin(), c.win);
        EXPECT_EQ(user->getLost(), c.lost);

        // A second ending of the same match (the other side finishing too) books nothing.
        GameWin* late = addWin();
        // The opposite result is used on purpose, since booking it would move the gold and a
        // counter. It is tried on a new layer and on the one already shown; both must leave the
        // first result alone.
        late->finishOnline(!c.won);
        win->finishOnline(!c.won);
        EXPECT_FALSE(late->isShowingOutcome());
        EXPECT_FALSE(late->isVisible());
        EXPECT_EQ(user->getGold(), c.gold);
        EXPECT_EQ(user->getLost(), c.lost);
    }
}

TEST_F(GameWinTest, ShareHidesItselfAndMakesOneFacebookLayer) {
    play(OFFLINE, 3);
    GameWin* win = addWin();
    win->winOffline();
    harness->step();
    EXPECT_EQ(win->getBannerTitle(), "words_levelclear.png");
    GMButtonFrame* share = win->getShareButton();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->getTitleText(), "Share");
    // The tap hides the button at once. The second tap at the same place then finds nothing to
    // press, so there is still one layer and one dialog.
    tap(share);
    EXPECT_FALSE(share->isVisible());
    ASSERT_EQ(fb->dialogs().size(), 1u);
    EXPECT_EQ(fb->dialogs()[0].type, plugins::FacebookShareInfo::Type::LINK);
    EXPECT_NE(dynamic_cast<FacebookLayer*>(win->getChildByTag(kTagFacebookLayer)), nullptr);
    tap(share);  // hidden: takes no touch
    int layers = 0;
    for (engine::Node* child : win->getChildren()) layers += child->getTag() == kTagFacebookLayer;
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(fb->dialogs().size(), 1u);

    // Continuing from level 3 opens the next level, so the level being played becomes 4.
    tap(win->getContinueButton());
    harness->step();
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 4);
}

// Each outcome stands still but for what runs on purpose: a win's halo turning behind the result, the
// clock of a lost match running under it. Nothing else is redrawn. (scripts/screens draws the outcome
// screens for review.)
TEST_F(GameWinTest, EachOutcomeStandsStillButForItsHaloOrTheMatchClock) {
    // The test compares drawn frames, so the harness has to render here.
    harness->enableRendering();
    // The square a picture turning about its centre sweeps.
    const auto swept = [](const engine::Node* n) {
        const engine::Size s = n->getContentSize();
        const engine::Vec2 centre = n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        const engine::Vec2 corner = n->convertToWorldSpace(engine::Vec2::ZERO);
        // A corner is the point farthest from the centre, so its distance is the radius of the
        // circle the picture turns in. A 100 × 100 picture gives about 70.7, plus 1 as a margin.
        // Turning does not change the distance, so it can be measured at any angle.
        const float r = std::hypot(corner.x - centre.x, corner.y - centre.y) + 1;
        return engine::Rect(centre.x - r, centre.y - r, 2 * r, 2 * r);
    };
    const auto halo = [&](GameWin* win) {
        for (engine::Node* child : win->getChildren())
            if (child->getDumpImage().find("a_win.png") != std::string::npos) return swept(child);
        ADD_FAILURE() << "no halo";
        return engine::Rect::ZERO;
    };
    struct Case {
        const char* name;
        std::function<engine::Rect()> open;  // shows the outcome; returns the area that may change
    };
    const Case cases[] = {
        {"chapter level",
         [&] {
             play(OFFLINE, 1);
             GameWin* win = addWin();
             win->winOffline();
             harness->advance(0.3f);
             return halo(win);
         }},
        {"the day's last challenge",
         [&] {
             UserData::getInstance()->setStar(year, month, day, 2);
             GameWin* win = challengeWin(4);
             // Longer than the 0.9 seconds in which the bonus coin reaches its counter, so that
             // only the halo is still moving when frames are compared.
             harness->advance(1.0f);
             return halo(win);
         }},
        {"match lost",
         [&] {
             play(ONLINE, 0);
             auto* bar = dynamic_cast<ControlLayerOnline*>(scene()->getChildByTag(kTagControlOnline));
             if (!bar) {
                 ADD_FAILURE() << "no match bar";
                 return engine::Rect::ZERO;
             }
             // Lost as a match is lost: the opponent's last step decides it and ends its steps (an
             // outcome added beside a running opponent would see its card move on).
             for (int i = 0; i < 64 && bar->getOutcome() == ControlLayerOnline::Outcome::NONE; ++i)
                 bar->stepOpponent();
             // The loop above stops after 64 steps at the latest, so a match that is never decided
             // fails here and does not hang the test.
             EXPECT_EQ(bar->getOutcome(), ControlLayerOnline::Outcome::LOST);
             harness->advance(0.3f);
             return worldBox(bar->getClockLabel());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome is opened first and its moving area measured once, so both rounds below are
        // held to the same bounds.
        const engine::Rect moving = c.open();
        for (int second = 0; second < 2; ++second) {
            const std::vector<uint8_t> before = frame();
            // A full second passes between the two frames, so that the match clock has moved on by
            // the second one.
            harness->advance(1.f);
            const engine::Rect changed = changedArea(before, frame());
            // Something has to change: with a halo or clock that stands still, the check of the
            // bounds alone would prove nothing.
            EXPECT_NE(changed, engine::Rect::ZERO);
            EXPECT_TRUE(within(changed, moving)) << describe(changed) << " beyond " << describe(moving);
        }
    }
}

}  // namespace
