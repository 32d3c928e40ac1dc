// DailyView and DailyCalendar: the month grid, the day panel, the Play button and month navigation,
// with the run's date set by the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/modes/GameScene.h"
#include "game/screens/DailyCalendar.h"
#include "game/screens/DailyView.h"
#include "game/screens/HomeScene.h"
#include "tests/game/ScreenTestWorld.h"

namespace {

using engine::Label;
using engine::Node;
using engine::Vec2;

// A year has a 29 February when it divides by 4, except a century year, which must also divide by
// 400: 2000 gives 29 days, while 1900 and 2100 give 28. Months outside 1 to 12 must give 0 days,
// as the rows for months 0 and 13 ask.
TEST(DailyCalendar, MonthLengthsFollowTheGregorianLeapRule) {
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {{2024, 2, 29}, {2025, 2, 28}, {2100, 2, 28},  {2000, 2, 29}, {1900, 2, 28},
                          {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DailyCalendar::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(DailyCalendar, WeekdaysOfKnownDates) {
    struct Case {
        int year, month, day, weekday;  // 0 = Sunday
    };
    // Several rows sit on either side of the end of February, where a wrong leap rule shows. 28
    // February 2100 is a Sunday (0) and 1 March a Monday (1), one day apart because there is no
    // 29th; in 2024 the 29th is a Thursday (4) and 1 March the Friday after it (5).
    const Case cases[] = {{2024, 3, 15, 5},  {2024, 3, 1, 5}, {2024, 2, 29, 4}, {2000, 1, 1, 6},
                          {1900, 1, 1, 1},   {2100, 3, 1, 1}, {2023, 1, 1, 0},  {2025, 1, 1, 3},
                          {2024, 12, 31, 2}, {2100, 2, 28, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DailyCalendar::weekday(c.year, c.month, c.day), c.weekday)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(DailyCalendar, HeadersAndNames) {
    // The headers start on Sunday so that a name's index equals what weekday() returns for that
    // day, and with it the day's column in the grid.
    const std::vector<std::string> headers(std::begin(DailyCalendar::kWeekdayNames),
                                           std::end(DailyCalendar::kWeekdayNames));
    EXPECT_EQ(headers, (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_STREQ(DailyCalendar::monthName(3), "March");
    EXPECT_STREQ(DailyCalendar::monthName(0), "");
}

// Opens the daily screen on a chosen date and reads it back through its node tree. Nodes are found
// by tag: in the calendar panel a day's label carries the day number; in the challenge panel tag 0
// is the date text, 1 to 3 are the stars and 4 to 8 the progress segments. Stars, levels and the
// puzzle index have to be stored before open(), as the tests do.
class DailyViewTest : public ScreenTestWorld {
  protected:
    DailyViewTest() {
        engine::FileUtils::getInstance()->addSearchPath("tutorial");  // the tips' texts, as at start-up
        useLevels(GameTestEnv::levelLines(5), GameTestEnv::levelLines(20));
    }

    // The date is set before the view is created, so the view is built for that day. Calling it
    // again in one test puts up a new scene and points `view` at the new screen. The recorded
    // audio is cleared last, so a test counts just the effects of its own taps.
    void open(int year, int month, int day) {
        GMCommon::getInstance()->setDate(year, month, day);
        engine::Scene* scene = engine::Scene::create();
        view = DailyView::create();
        ASSERT_NE(view, nullptr);
        scene->addChild(view);
        harness->runWithScene(scene);
        harness->step(2);
        env.audio()->clear();
    }

    Node* grid(int tag) const { return view->getCalendarPanel()->getChildByTag(tag); }
    // Null when the shown month has no such day, which the February checks rely on; the helpers
    // that use the label's position need a day that exists.
    Label* dayLabel(int day) const { return dynamic_cast<Label*>(grid(day)); }
    Node* marker() const { return grid(DailyView::kTagDayMarker); }
    Node* panel(int tag) const { return view->getChallengePanel()->getChildByTag(tag); }
    std::string panelText() const {
        auto* label = dynamic_cast<Label*>(panel(0));
        return label ? label->getString() : "";
    }
    // Gives the names for tags firstTag to firstTag + count - 1, so (4, 5) reads tags 4 to 8. A
    // missing node yields an empty name, which turns up as a mismatch in the comparison instead of
    // a null dereference.
    std::vector<std::string> panelFrames(int firstTag, int count) const {
        std::vector<std::string> names;
        for (int t = firstTag; t < firstTag + count; ++t)
            names.push_back(panel(t) ? panel(t)->getName() : "");
        return names;
    }
    /// The grid's star badge at day `day`'s place, or null.
    Node* badgeAt(int day) const {
        // A badge has no tag to look up here, so it is recognised by a name that begins with
        // "star" and by standing exactly where the day's label stands. That works for a hidden
        // label too, since it stays in the panel with its position.
        for (Node* child : view->getCalendarPanel()->getChildren())
            if (child->getName().rfind("star", 0) == 0 &&
                child->getPosition() == dayLabel(day)->getPosition())
                return child;
        return nullptr;
    }
    static Vec2 worldCentre(Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
    }
    void tapDay(int day) {
        const Vec2 p = worldCentre(dayLabel(day));
        harness->tap(p.x, p.y);
    }
    // These three taps use fixed screen points rather than node positions, so moving the Play
    // button or the arrows means changing the points as well.
    void tapPlay() { harness->tap(360, 100); }
    void tapNext() { harness->tap(350, 1120); }
    void tapPrevious() { harness->tap(40, 1120); }

    /// Whether a tip with the text of `key` is in `root` (default: the running scene).
    bool tipShown(const std::string& key, Node* root = nullptr) const {
        const std::string text = GMCommon::getInstance()->getStringTutorialforKey(key);
        // A depth-first search that stops at the first label with the text. It is a std::function
        // because the lambda calls itself and needs a name to capture.
        std::function<bool(Node*)> find = [&](Node* node) {
            if (auto* label = dynamic_cast<Label*>(node); label && label->getString() == text) return true;
            for (Node* child : node->getChildren())
                if (find(child)) return true;
            return false;
        };
        // An empty text counts as no tip; without this check it would match any label whose string
        // is empty.
        return !text.empty() && find(root ? root : harness->runningScene());
    }
    bool anyTipShown() const {
        for (const char* key : {"chanllenge_finished", "chanllenge_available", "chanllenge_expired"})
            if (tipShown(key)) return true;
        return false;
    }

    // Not owned: the view is a child of the scene opened last and must not be used once that scene
    // is gone.
    DailyView* view = nullptr;
};

TEST_F(DailyViewTest, FreshMarchFifteenth) {
    // The index is stored before the screen opens; the checks on Play below expect this number
    // back, both from the view and in the level the game loads.
    UserData::getInstance()->setIndexChallenge(7);
    open(2024, 3, 15);
    EXPECT_EQ(view->getMonthLabel()->getString(), "March 2024");
    EXPECT_EQ(view->getDaysInMonth(), 31);

    // The weekday headers, Wednesday spelled right.
    std::vector<std::string> headers;
    // The headers are the labels without a tag, as day labels carry their number. They are
    // collected in child order, so the comparison also fixes their order.
    for (Node* child : view->getCalendarPanel()->getChildren())
        if (auto* label = dynamic_cast<Label*>(child); label && child->getTag() == Node::kInvalidTag)
            headers.push_back(label->getString());
    EXPECT_EQ(headers, (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));

    // 1 March 2024 is a Friday: column 5 of 100-point columns; the 2nd, a Saturday, ends the row.
    EXPECT_FLOAT_EQ(dayLabel(1)->getPositionX(), 550.f);
    EXPECT_FLOAT_EQ(dayLabel(2)->getPositionX(), 650.f);
    // A label's x is 100 * column + 50: column 5 gives 550, column 6 gives 650, and the 3rd, a
    // Sunday, starts again at column 0 with 50. Each new row lies 80 points lower.
    EXPECT_FLOAT_EQ(dayLabel(3)->getPositionX(), 50.f);
    EXPECT_FLOAT_EQ(dayLabel(3)->getPositionY(), dayLabel(2)->getPositionY() - 80.f);
    // Today still counts as playable: days 1 to 15 are fully opaque and the 16th onwards are
    // dimmed to 150.
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(dayLabel(d)->getOpacity(), d <= 15 ? 255 : 150) << "day " << d;

    ASSERT_NE(marker(), nullptr);
    EXPECT_TRUE(marker()->isVisible());
    EXPECT_EQ(marker()->getPosition(), dayLabel(15)->getPosition());

    EXPECT_EQ(panelText(), "March 15");
    EXPECT_EQ(panelFrames(1, 3), (std::vector<std::string>(3, "star_BIGBLACK.png")));
    // With no level stored for the day, one of the five segments is lit already, while all three
    // stars are still black.
    EXPECT_EQ(panelFrames(4, 5),
              (std::vector<std::string>{"jindutiao.png", "jindutiao_0.png", "jindutiao_0.png",
                                        "jindutiao_0.png", "jindutiao_0.png"}));

    Node* play = view->getChildByTag(DailyView::kTagPlayButton);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getOpacity(), 255);
    EXPECT_EQ(view->getPlayPuzzle(), 7);
    engine::Scene* calendar = harness->runningScene();
    // Play replaces the running scene, so the test holds its own reference to the calendar to be
    // able to search it afterwards; the release below balances it.
    calendar->retain();
    tapPlay();
    EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), TYPEGAME::CHALLENGE);
    EXPECT_EQ(env.audio()->effectsPlayed(), std::vector<std::string>{kSoundButton});
    EXPECT_FALSE(tipShown("chanllenge_available", calendar)) << "today is selected";
    calendar->release();
    // Long enough for the change of scenes to end, so that the running scene is the game itself
    // and the cast can succeed.
    harness->advance(0.6f);
    auto* game = dynamic_cast<GameScene*>(harness->runningScene());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getGameView(), nullptr);
    EXPECT_EQ(game->getTypeGame(), TYPEGAME::CHALLENGE);
    EXPECT_EQ(game->getGameView()->getDataLevel().header,
              GMCommon::getInstance()->getDataLevel(7, TYPEGAME::CHALLENGE).header)
        << "puzzle \"indexchallenge\"";
}

// The stored level sets the lit segments and the stored stars the lit stars: level 3 lights 3 of 5
// segments, 2 stars light 2 of 3.
TEST_F(DailyViewTest, TwoWinsShowABadgeAndThreeSegments) {
    UserData::getInstance()->setLevelChallenge(2024, 3, 15, 3);
    UserData::getInstance()->setStar(2024, 3, 15, 2);
    open(2024, 3, 15);
    Node* badge = badgeAt(15);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getName(), "star2.png");
    // The badge takes the number's place in the grid, so the label is hidden rather than removed.
    EXPECT_FALSE(dayLabel(15)->isVisible());
    EXPECT_EQ(badgeAt(14), nullptr);
    EXPECT_EQ(panelFrames(1, 3),
              (std::vector<std::string>{"star_BIG.png", "star_BIG.png", "star_BIGBLACK.png"}));
    EXPECT_EQ(panelFrames(4, 5), (std::vector<std::string>{"jindutiao.png", "jindutiao.png", "jindutiao.png",
                                                           "jindutiao_0.png", "jindutiao_0.png"}));
}

TEST_F(DailyViewTest, AFinishedDayDimsPlayAndOnlyTips) {
    // Level 5 with three stars is the finished state. Play is then dimmed but still takes the tap,
    // and answers it with a tip.
    UserData::getInstance()->setLevelChallenge(2024, 3, 15, 5);
    UserData::getInstance()->setStar(2024, 3, 15, 3);
    open(2024, 3, 15);
    EXPECT_EQ(view->getChildByTag(DailyView::kTagPlayButton)->getOpacity(), 150);
    tapPlay();
    EXPECT_TRUE(tipShown("chanllenge_finished"));
    EXPECT_FALSE(tipShown("chanllenge_available"));
    EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), static_cast<TYPEGAME>(0)) << "no game started";
    EXPECT_EQ(harness->runningScene(), view->getParent());
    // Just over the second a tip lasts, so a tip that stayed would be caught.
    harness->advance(1.1f);
    EXPECT_FALSE(anyTipShown()) << "tips go after a second";
}

TEST_F(DailyViewTest, SelectingAPastDayShowsItButPlayStillStartsToday) {
    UserData::getInstance()->setLevelChallenge(2024, 3, 3, 2);
    UserData::getInstance()->setStar(2024, 3, 3, 1);
    // The puzzle that Play starts comes from this index and not from the selected day: it must
    // still be 9 after the 3rd is tapped.
    UserData::getInstance()->setIndexChallenge(9);
    open(2024, 3, 15);
    tapDay(3);
    EXPECT_EQ(view->getSelectedDay(), 3);
    EXPECT_EQ(panelText(), "March 3");
    EXPECT_EQ(panelFrames(1, 3),
              (std::vector<std::string>{"star_BIG.png", "star_BIGBLACK.png", "star_BIGBLACK.png"}));
    EXPECT_EQ(panelFrames(4, 2), (std::vector<std::string>{"jindutiao.png", "jindutiao.png"}));
    EXPECT_EQ(marker()->getPosition(), dayLabel(3)->getPosition());
    EXPECT_EQ(env.audio()->effectsPlayed(), std::vector<std::string>{kSoundButton});

    EXPECT_EQ(view->getPlayPuzzle(), 9);
    // No tip rides on the calendar's scene while the game slides over it.
    engine::Scene* calendar = harness->runningScene();
    calendar->retain();
    tapPlay();
    EXPECT_EQ(GMCommon::getInstance()->getTypeGame(), TYPEGAME::CHALLENGE);
    EXPECT_TRUE(harness->director()->isInTransition());
    EXPECT_FALSE(anyTipShown()) << "on the game";
    // anyTipShown() looks in the running scene alone, so the calendar's own tree is searched
    // separately.
    EXPECT_FALSE(tipShown("chanllenge_available", calendar));
    calendar->release();
}

TEST_F(DailyViewTest, DaysToComeAreRefused) {
    open(2024, 3, 15);
    tapDay(20);
    EXPECT_TRUE(tipShown("chanllenge_expired"));
    EXPECT_EQ(view->getSelectedDay(), 15);
    EXPECT_EQ(panelText(), "March 15");
    EXPECT_EQ(marker()->getPosition(), dayLabel(15)->getPosition());

    // The first tip has to be gone before the next tap, or it could pass for the tip that the tap
    // on 1 April must bring.
    harness->advance(1.1f);
    tapNext();
    ASSERT_EQ(view->getShownMonth(), 4);
    for (int d = 1; d <= 30; ++d) EXPECT_EQ(dayLabel(d)->getOpacity(), 150) << "April " << d;
    // The selection is still 15 March. April has a 15th too, but the marker belongs to a full
    // date, not to a day number.
    EXPECT_FALSE(marker()->isVisible());
    tapDay(1);
    EXPECT_TRUE(tipShown("chanllenge_expired"));
    EXPECT_EQ(view->getSelectedDay(), 15);
    EXPECT_EQ(panelText(), "March 15");
}

TEST_F(DailyViewTest, TheLastDayOfAPastMonthCanBeSelected) {
    open(2024, 4, 10);
    tapPrevious();
    ASSERT_EQ(view->getMonthLabel()->getString(), "March 2024");
    // 31 is greater than today's 10, yet 31 March comes before 10 April, so the day must be
    // accepted. Comparing day numbers alone would refuse it.
    tapDay(31);
    EXPECT_EQ(view->getSelectedDay(), 31);
    EXPECT_EQ(panelText(), "March 31");
    EXPECT_FALSE(tipShown("chanllenge_expired"));
}

// Stepping forward from month 12 gives month 1 of the next year, and stepping back undoes both.
// The panel follows the selected day, not the month on show.
TEST_F(DailyViewTest, ArrowsCrossTheYearAndLeaveThePanel) {
    open(2024, 12, 10);
    tapNext();
    EXPECT_EQ(view->getMonthLabel()->getString(), "January 2025");
    EXPECT_EQ(view->getShownYear(), 2025);
    EXPECT_EQ(view->getShownMonth(), 1);
    EXPECT_EQ(panelText(), "December 10") << "the arrows leave the panel";
    tapPrevious();
    EXPECT_EQ(view->getMonthLabel()->getString(), "December 2024");
    EXPECT_EQ(view->getShownYear(), 2024);

    // February of a leap year and of the next one.
    open(2024, 3, 1);
    tapPrevious();
    EXPECT_EQ(view->getDaysInMonth(), 29);
    EXPECT_NE(dayLabel(29), nullptr);
    open(2025, 3, 1);
    tapPrevious();
    EXPECT_EQ(view->getDaysInMonth(), 28);
    // The view opened on March, which has a 29th, so a null label also shows that the old month's
    // labels are gone after the change.
    EXPECT_EQ(dayLabel(29), nullptr);
    open(2100, 2, 1);
    EXPECT_EQ(view->getDaysInMonth(), 28);
}

TEST_F(DailyViewTest, OtherYearsCompareByDateAndHideTheMarkerUnlessTheSelectionIsShown) {
    open(2024, 3, 15);
    // March 2024 back through February and January to December 2023. Month 12 is greater than
    // today's 3 and days 16 to 31 are greater than 15, so the days count as past only if the year
    // is compared first.
    for (int i = 0; i < 3; ++i) tapPrevious();
    ASSERT_EQ(view->getMonthLabel()->getString(), "December 2023");
    EXPECT_FALSE(marker()->isVisible()) << "no 15 December 2023 to mark";
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(dayLabel(d)->getOpacity(), 255) << "a past month: December " << d;

    tapDay(5);  // a past day of a past year
    EXPECT_FALSE(tipShown("chanllenge_expired"));
    EXPECT_EQ(panelText(), "December 5");
    EXPECT_TRUE(marker()->isVisible());
    EXPECT_EQ(marker()->getPosition(), dayLabel(5)->getPosition());

    tapNext();  // January 2024: today's year, not the selection's month
    EXPECT_FALSE(marker()->isVisible()) << "the ring is on the selected day only";
    tapPrevious();  // back to the selection
    EXPECT_TRUE(marker()->isVisible());
    EXPECT_EQ(marker()->getPosition(), dayLabel(5)->getPosition());

    // From December 2023, step 1 is January 2024, step 13 January 2025 and step 15 March 2025.
    // That is today's month number with a smaller day, but a year later, so it must be refused.
    for (int i = 0; i < 15; ++i) tapNext();  // March 2025
    ASSERT_EQ(view->getMonthLabel()->getString(), "March 2025");
    EXPECT_FALSE(marker()->isVisible());
    EXPECT_EQ(dayLabel(1)->getOpacity(), 150) << "a later year is to come";
    tapDay(1);
    EXPECT_TRUE(tipShown("chanllenge_expired"));
    EXPECT_EQ(panelText(), "December 5");
}

// Today is the 31st and February 2024 ends on the 29th, so there is no label the marker could
// stand on.
TEST_F(DailyViewTest, AMonthWithoutTodaysNumberShowsNoMarker) {
    open(2024, 3, 31);
    tapPrevious();
    ASSERT_EQ(view->getDaysInMonth(), 29);
    EXPECT_FALSE(marker()->isVisible());
}

TEST_F(DailyViewTest, HomeButtonReturnsHome) {
    open(2024, 3, 15);
    harness->tap(10 + 46, 1280 - 5 - 46);
    harness->step();
    EXPECT_EQ(harness->runningScene()->getTypeName(), "HomeScene");
}

TEST_F(DailyViewTest, RendersTheMonth) {
    // Stars of 1, 3 and 2 put each of the three badges in the picture. The picture is saved but
    // not compared; the check is that no "not created" message was logged.
    UserData::getInstance()->setStar(2024, 3, 4, 1);
    UserData::getInstance()->setStar(2024, 3, 8, 3);
    UserData::getInstance()->setStar(2024, 3, 15, 2);
    UserData::getInstance()->setLevelChallenge(2024, 3, 15, 3);
    open(2024, 3, 15);
    harness->enableRendering();
    harness->step();
    savePng("daily");
    EXPECT_EQ(harness->logs().count("not created"), 0);
}

}  // namespace

// Names from the unnamed namespace stay usable in the rest of the same source file, so the fixture
// can be used here after the namespace has closed.
TEST_F(DailyViewTest, BackLeadsHome) {
    open(2024, 3, 15);
    harness->pressKey(engine::KeyCode::BACK);
    harness->step();
    EXPECT_NE(dynamic_cast<HomeScene*>(harness->runningScene()), nullptr);
}
