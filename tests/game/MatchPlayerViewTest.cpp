/*
 * Drives the match screen through a test harness, from the roll that keeps drawing opponents to
 * the start of an online match. Each draw is stored in GMCommon and shown on the opponent's card,
 * and Play hands the stored profile on to the match. The screen tests call open(), let harness
 * time pass and then read the cards through text() and shown(), which find labels by tag.
 * Experience, wins and losses are written to UserData before open(), so that the player's card is
 * built from them.
 */
#include "game/modes/MatchPlayerView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/modes/GameScene.h"
#include "game/modes/PlayerView.h"
#include "game/screens/DialogConfirm.h"
#include "game/screens/GoldOffer.h"
#include "game/screens/HomeScene.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "tests/game/DialogTestSupport.h"
#include "tests/game/ScreenTestWorld.h"

using namespace dialogtest;

namespace {

class MatchPlayerViewTest : public ScreenTestWorld {
  protected:
    /// The match screen as the home screen opens it: the only child of a new scene.
    void open() {
        engine::Scene* s = engine::Scene::create();
        screen = MatchPlayerView::create();
        s->addChild(screen);
        harness->runWithScene(s);
        harness->step();
        // Sounds made while opening are dropped, so effect counts in the tests begin with the
        // test's own taps.
        env.audio()->clear();
    }

    static std::string text(PlayerView* card, int tag) {
        engine::Node* panel = card->getChildByTag(kTagPlayerInfoPanel);
        auto* label = panel ? dynamic_cast<engine::Label*>(panel->getChildByTag(tag)) : nullptr;
        return label ? label->getString() : "<none>";
    }
    /// What the opponent's card shows, as one text.
    std::string shown() const {
        PlayerView* card = screen->getOpponentView();
        return text(card, PlayerView::kTagName) + "|" + text(card, PlayerView::kTagWin) + "|" +
               text(card, PlayerView::kTagLost) + "|" + text(card, PlayerView::kTagCount);
    }

    // Set by open() and kept alive by its scene, so tests stop using it once another scene has
    // taken over.
    MatchPlayerView* screen = nullptr;
};

// Sampling ends at 0.9 s, inside the roll. The further 0.15 s passes the one-second mark, so the
// text taken then must hold for the next three seconds, on the card and in the store alike.
TEST_F(MatchPlayerViewTest, TheRollFlickersForOneSecondThenStands) {
    open();
    std::set<std::string> seen{shown()};
    while (harness->time() < 0.9) {
        harness->step();
        seen.insert(shown());
        EXPECT_EQ(GMCommon::getInstance()->getProfilePlayerF().name, text(screen->getOpponentView(), 1))
            << "every draw is the next match's opponent";
    }
    // At 60 frames a second, 0.9 s gives about 54 samples, so a bound of 40 leaves room for some
    // repeats.
    EXPECT_GT(seen.size(), 40u) << "a new opponent nearly every frame";
    harness->advance(0.15f);
    const std::string standing = shown();
    const Profile stored = GMCommon::getInstance()->getProfilePlayerF();
    harness->advance(3.f);
    EXPECT_EQ(shown(), standing);
    EXPECT_EQ(GMCommon::getInstance()->getProfilePlayerF(), stored);
    EXPECT_LE(screen->getRollTime(), 0.f);
}

TEST_F(MatchPlayerViewTest, OpponentsAreNamedPWithUpToFourDigitsAndNumbersNearThePlayers) {
    Profile me;
    me.exp = 7;
    // "p" and 1 to 4 digits, without leading zeros (p0 to p9999).
    auto wellNamed = [](const std::string& n) {
        // The length counts the "p": 2 to 5 characters mean 1 to 4 digits.
        if (n.size() < 2 || n.size() > 5 || n[0] != 'p') return false;
        // A zero may stand alone but not lead: "p0" has size 2 and passes, "p07" has size 3 and
        // fails.
        if (n[1] == '0' && n.size() > 2) return false;
        return n.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    // The draw is random, so many rounds are needed to reach the ends of the ranges. With exp 7,
    // each of the three numbers must lie between 7 and 56.
    for (int i = 0; i < 2000; ++i) {
        const Profile p = MatchPlayerView::drawOpponent(me);
        ASSERT_TRUE(wellNamed(p.name)) << p.name;
        for (int value : {p.exp, p.win, p.lost}) {
            ASSERT_GE(value, 7);
            ASSERT_LE(value, 7 + 49);
        }
        ASSERT_EQ(p.maxExp, 1000);
    }
}

// The store is filled before open(). "Win: 1000" has nine characters and loses its last digit,
// while "Lost: 12" has exactly eight and stays whole. The count label is not cut: "250/1000" fits,
// and 250 of 1000 puts the bar at 25.
TEST_F(MatchPlayerViewTest, ThePlayersCardShowsTheStore) {
    UserData::getInstance()->setExp(250);
    UserData::getInstance()->setWin(1000);
    UserData::getInstance()->setLost(12);
    open();
    PlayerView* me = screen->getMyView();
    EXPECT_EQ(me->getAlign(), PlayerView::kAlignPlayer);
    EXPECT_EQ(screen->getOpponentView()->getAlign(), PlayerView::kAlignOpponent);
    EXPECT_EQ(text(me, PlayerView::kTagName), "Me");
    EXPECT_EQ(text(me, PlayerView::kTagWin), "Win: 100") << "cut to 8 characters";
    EXPECT_EQ(text(me, PlayerView::kTagLost), "Lost: 12");
    EXPECT_EQ(text(me, PlayerView::kTagCount), "250/1000");
    auto* bar = dynamic_cast<engine::ProgressTimer*>(
        me->getChildByTag(kTagPlayerInfoPanel)->getChildByTag(PlayerView::kTagBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 25.f);
    auto* caption =
        dynamic_cast<engine::Label*>(screen->getOpponentView()->getChildByTag(PlayerView::kTagCaption));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "Computer player");
}

TEST_F(MatchPlayerViewTest, CardsTextsAreCutToEightCharacters) {
    PlayerView* card = PlayerView::create();
    scene()->addChild(card);
    Profile p;
    p.name = "Alexandrina";
    p.win = 1000;
    p.lost = 99;
    p.exp = 3;
    p.maxExp = 7;
    card->setInfoPlayer(p);
    EXPECT_EQ(text(card, PlayerView::kTagName), "Alexandr");
    EXPECT_EQ(text(card, PlayerView::kTagWin), "Win: 100");
    EXPECT_EQ(text(card, PlayerView::kTagLost), "Lost: 99");
    EXPECT_EQ(text(card, PlayerView::kTagCount), "3/7");
    // Only the experience changes here; the maximum of 7 from setInfoPlayer stays, and both the
    // count text and the bar must follow.
    card->updateEXP(5);
    EXPECT_EQ(card->getEXP(), 5);
    EXPECT_EQ(text(card, PlayerView::kTagCount), "5/7");
    auto* bar = dynamic_cast<engine::ProgressTimer*>(
        card->getChildByTag(kTagPlayerInfoPanel)->getChildByTag(PlayerView::kTagBar));
    EXPECT_FLOAT_EQ(bar->getPercentage(), 71.f) << "500 / 7 in integers";
}

TEST_F(MatchPlayerViewTest, ManyRefreshesLeaveOneAvatarAndOnePanel) {
    open();
    // This outlasts the roll, so the opponent's card has been refilled many times. A refill that
    // added nodes without removing the old ones would raise the counts below.
    harness->advance(1.5f);
    for (PlayerView* card : {screen->getOpponentView(), screen->getMyView()}) {
        EXPECT_EQ(childrenWithTag(card, kTagPlayerAvatarBg), 1);
        EXPECT_EQ(childrenWithTag(card, kTagPlayerInfoPanel), 1);
        EXPECT_EQ(card->getChildByTag(kTagPlayerInfoPanel)->getChildrenCount(), 6u);
    }
}

// The stake is 20 gold: 19 is refused and 20 is enough. Both sides of that limit are tried on the
// same screen, so the first tap must leave it usable.
TEST_F(MatchPlayerViewTest, PlayStartsAMatchOnlyWithTheStake) {
    useLevels({"h;catdogsun;cat,dog,sun"}, {"h;catdogsun;cat,dog,sun"});
    UserData::getInstance()->setGold(19);
    open();
    tapOn(*harness, screen->getPlayButton());
    harness->advance(1.f);
    EXPECT_EQ(effectCount(env.audio(), kSoundButton), 1) << "with 19 gold Play clicks";
    // The match screen is still the first child of the running scene a full second after the tap,
    // so no scene change was started.
    EXPECT_EQ(scene()->getChildren().front(), screen);
    // and offers a video for gold instead of the match; No takes the offer away.
    auto* offer = dynamic_cast<DialogConfirm*>(screen->getChildByName(GoldOffer::kOfferName));
    ASSERT_NE(offer, nullptr);
    tapOn(*harness, offer->getNoButton());
    EXPECT_EQ(screen->getChildByName(GoldOffer::kOfferName), nullptr);

    UserData::getInstance()->setGold(20);
    // The click of the refused tap must not count towards the check after the second tap.
    env.audio()->clear();
    tapOn(*harness, screen->getPlayButton());
    EXPECT_EQ(effectCount(env.audio(), kSoundButton), 0) << "a match starts without a click";
    // Long enough for the transition to end, so that scene() is the game itself.
    harness->advance(0.6f);
    auto* game = dynamic_cast<GameScene*>(scene());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getTypeGame(), TYPEGAME::ONLINE);
    EXPECT_NE(dynamic_cast<ControlLayerOnline*>(game->getChildByTag(kTagControlOnline)), nullptr);
    EXPECT_EQ(UserData::getInstance()->getGold(), 20) << "no gold is taken when a match starts";
}

TEST_F(MatchPlayerViewTest, PlayDuringTheRollTakesTheLastDraw) {
    useLevels({"h;catdogsun;cat,dog,sun"}, {"h;catdogsun;cat,dog,sun"});
    open();
    // Five frames are far less than the one-second roll, so Play is tapped while opponents are
    // still being drawn.
    harness->step(5);
    tapOn(*harness, screen->getPlayButton());
    // Read straight after the tap: a draw in any later frame would replace the stored profile and
    // fail the name checks below.
    const Profile drawn = GMCommon::getInstance()->getProfilePlayerF();
    harness->advance(0.3f);
    EXPECT_EQ(GMCommon::getInstance()->getProfilePlayerF().name, drawn.name) << "the roll has stopped";
    EXPECT_EQ(text(screen->getOpponentView(), PlayerView::kTagName), drawn.name)
        << "the screen sliding out shows the opponent the match plays";
    // The first 0.3 s ended with the old screen still sliding out; by now the match scene has
    // taken over and its control layer can be asked for the opponent.
    harness->advance(0.3f);
    auto* bar = dynamic_cast<ControlLayerOnline*>(scene()->getChildByTag(kTagControlOnline));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getOpponentProfile().name, drawn.name);
    EXPECT_EQ(bar->getOpponentProfile().win, drawn.win);
}

TEST_F(MatchPlayerViewTest, HomeClicksAndReturnsHome) {
    open();
    tapOn(*harness, screen->getHomeButton());
    // The change of scene needs a further frame after the tap.
    harness->step();
    EXPECT_EQ(effectCount(env.audio(), kSoundButton), 1);
    EXPECT_NE(dynamic_cast<HomeScene*>(scene()), nullptr);
}

TEST_F(MatchPlayerViewTest, CardsSlideInAndTheVsMarkFollows) {
    open();
    EXPECT_EQ(screen->getChildByTag(MatchPlayerView::kTagVs), nullptr);
    // Half a second covers both the slide of the cards and the growth of the mark to full scale,
    // while the roll is still running.
    harness->advance(0.5f);
    EXPECT_EQ(screen->getMyView()->getPosition(), MatchPlayerView::kPlayerCardAt);
    EXPECT_EQ(screen->getOpponentView()->getPosition(), MatchPlayerView::kOpponentCardAt);
    engine::Node* vs = screen->getChildByTag(MatchPlayerView::kTagVs);
    ASSERT_NE(vs, nullptr);
    EXPECT_FLOAT_EQ(vs->getScaleX(), 1.f);
    EXPECT_EQ(vs->getPosition(), engine::Vec2(360, 690));
}

// Once the roll stands and the cards have slid in, the match screen is still: nothing is redrawn.
// (scripts/screens draws it for review.)
TEST_F(MatchPlayerViewTest, OnceTheRollStandsTheScreenIsStill) {
    // Rendering is switched on before the screen opens, because frame() compares drawn pixels and
    // not node state.
    harness->enableRendering();
    UserData::getInstance()->setExp(12);
    UserData::getInstance()->setWin(12);
    UserData::getInstance()->setLost(3);
    open();
    // Past the one-second roll and the slide, so any pixel that differs two seconds later comes
    // from something still moving.
    harness->advance(1.2f);
    const std::vector<uint8_t> standing = frame();
    harness->advance(2.f);
    const engine::Rect changed = changedArea(standing, frame());
    EXPECT_EQ(changed, engine::Rect::ZERO) << describe(changed);
}

}  // namespace
