/*
 * Draws one month as a grid of day labels and, beneath it, a panel with the selected day's stars
 * and progress segments. Two dates are kept apart: shownYear and shownMonth say which page is
 * drawn, while selectedDay, selectedYear_ and selectedMonth_ say which day is ringed. The arrows
 * change the page and redraw the grid; a tap on a day changes the selection and redraws the lower
 * panel. Day labels, stars and segments are found again by tag, so their tags must stay distinct
 * within each panel.
 */
#include "game/screens/DailyView.h"

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/DailyCalendar.h"
#include "game/screens/HomeScene.h"
#include "game/screens/ScreenHeader.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

const Color4B kLabelBrown(74, 52, 13, 255);
const Color4B kDateRed(200, 84, 53, 255);
// These tags belong to children of challengePanel. Day labels use 1 to 31 as well, but under
// calendarPanel, so the lookups do not meet.
constexpr int kTagDateLabel = 0;
constexpr int kTagFirstStar = 1;     // stars 1–3
constexpr int kTagFirstSegment = 4;  // segments 4–8
constexpr int kSegments = 5;
constexpr float kRowStep = 80;
// Between the arrows' inner edges (centres 40 and 350, 72 wide), less a little air each side.
constexpr float kMonthLabelRoom = 350 - 36 - (40 + 36) - 2 * 6;

void playClick() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

// Serves both texts: a year gives "March 2024", a day gives "March 15". The longest month name, a
// space and an int of up to 11 characters fit well within 48 bytes.
std::string monthAndNumber(int month, int number) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %d", DailyCalendar::monthName(month), number);
    return text;
}

GMButtonFrame* makeArrow(float x, float y, bool mirrored) {
    GMButtonFrame* arrow = GMButtonFrame::create();
    if (!arrow) return nullptr;
    arrow->loadFrameTextureNormal(kKey_Button, "arrow.png");
    arrow->loadFrameTexturePressed(kKey_Button, "arrowd_0.png");
    if (mirrored) arrow->setScaleX(-arrow->getScaleX());
    arrow->setPosition(Vec2(x, y));
    return arrow;
}

}  // namespace

DailyView::~DailyView() = default;

bool DailyView::init() {
    if (!Layer::init()) return false;

    GameAdmob* ads = GameAdmob::getInstance();
    ads->hideBanner(kAdsHome);
    ads->hideBanner(kAdsTopBanner);

    auto* touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    touches->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    const Size design = Director::getInstance()->getWinSize();
    GMCommon* common = GMCommon::getInstance();
    GMImageManager* images = GMImageManager::getInstance();

    if (Sprite* background = Sprite::create("login_bg1.png")) {
        background->setPosition(Vec2(design.width * 0.5f, design.height * 0.5f));
        addChild(background);
        ScreenEdges::cover(background);
    }
    ScreenHeader::addTo(this, "Daily Challenge");

    calendarPanel = Scale9Sprite::createWithSpriteFrame(images->spriteFrame(kKey_Daily, "Ddaily.png"));
    challengePanel = Scale9Sprite::createWithSpriteFrame(images->spriteFrame(kKey_Daily, "Ddaily_xiao.png"));
    // Without the daily sheet the panels are empty containers, so the screen still works.
    if (!calendarPanel) calendarPanel = Scale9Sprite::create();
    if (!challengePanel) challengePanel = Scale9Sprite::create();
    // The drawing methods and the touch handler use the panels without a null check, so init fails
    // here rather than go on without them.
    if (!calendarPanel || !challengePanel) return false;
    calendarPanel->setContentSize(Size(700, 600));
    calendarPanel->setPosition(Vec2(design.width * 0.5f, 800));
    addChild(calendarPanel);
    common->autoScaleNode(calendarPanel);
    challengePanel->setContentSize(Size(700, 250));
    // Measured from centre to centre: 800 − 600 · 0.5 − 250 · 0.6 = 350. Half of the lower panel's
    // height is 125, which leaves 25 units between the two before any scaling.
    challengePanel->setPosition(Vec2(
        design.width * 0.5f, calendarPanel->getPositionY() - calendarPanel->getContentSize().height * 0.5f -
                                 challengePanel->getContentSize().height * 0.6f));
    addChild(challengePanel);
    common->autoScaleNode(challengePanel);

    // The page and the selection both start at today. They must be set before onDrawDaily, which
    // reads shownYear and the selected date to place the marker.
    shownMonth = common->getDateMonth();
    shownYear = common->getDateYear();
    selectedDay = common->getDateDay();
    selectedYear_ = shownYear;
    selectedMonth_ = shownMonth;

    onDrawDaily(shownMonth);

    monthLabel_ = Label::createWithTTF(monthAndNumber(shownMonth, shownYear), kFontAmerican, 34, Size::ZERO,
                                       TextHAlignment::CENTER);
    if (monthLabel_) {
        // Brown: the label lies on the light background, not on the header.
        monthLabel_->setTextColor(kLabelBrown);
        monthLabel_->setAnchorPoint(Vec2(0.5f, 0.5f));
        monthLabel_->setPosition(Vec2(200, 1120));
        addChild(monthLabel_);
    }
    if (GMButtonFrame* next = makeArrow(350, 1120, false)) {
        next->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type != ui::Widget::TouchEventType::ENDED) return;
            playClick();
            showNextMonth();
        });
        addChild(next);
        common->autoScaleNode(next);
        if (GMButtonFrame* previous = makeArrow(40, next->getPositionY(), true)) {
            previous->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
                if (type != ui::Widget::TouchEventType::ENDED) return;
                playClick();
                showPreviousMonth();
            });
            addChild(previous);
            common->autoScaleNode(previous);
        }
    }

    refreshMonthLabel();
    onChallengeDay(shownMonth, common->getDateDay());
    return true;
}

// Strictly later than today: if today is 15 March 2024, 16 March counts as after and 15 March does
// not.
bool DailyView::isAfterToday(int year, int month, int day) const {
    GMCommon* common = GMCommon::getInstance();
    return DailyCalendar::compareDates(year, month, day, common->getDateYear(), common->getDateMonth(),
                                       common->getDateDay()) > 0;
}

// Rebuilds the grid from nothing for `month` of shownYear, so callers settle shownYear first.
// Stars are read anew from UserData on each call.
void DailyView::onDrawDaily(int month) {
    UserData* data = UserData::getInstance();
    GMImageManager* images = GMImageManager::getInstance();

    calendarPanel->removeAllChildrenWithCleanup(true);
    const Size panel = calendarPanel->getContentSize();
    const float w = panel.width / 7;
    const float h = panel.height;
    for (int k = 0; k < 7; ++k) {
        Label* header = Label::createWithTTF(DailyCalendar::kWeekdayNames[k], kFontAmerican, 26, Size::ZERO,
                                             TextHAlignment::CENTER);
        if (!header) continue;
        header->setTextColor(Color4B::BLACK);
        header->setPosition(
            Vec2(w * 0.5f + w * static_cast<float>(k), h - header->getContentSize().height * 1.2f));
        calendarPanel->addChild(header);
    }

    // Kept as a member because onTouchesEnded loops over the same range of days to find the
    // labels.
    daysInMonth = DailyCalendar::daysInMonth(shownYear, month);

    Sprite* marker = images->sprite(kKey_Daily, "choice.png");
    if (!marker) marker = Sprite::create();  // keeps the touch test working without the sheet
    if (marker) {
        marker->setTag(kTagDayMarker);
        marker->setPosition(Vec2::ZERO);
        calendarPanel->addChild(marker);
    }
    // The marker rings the selected day (today until another is chosen), in its own month only.
    const int markedDay = shownYear == selectedYear_ && month == selectedMonth_ ? selectedDay : 0;

    float rowOffset = kRowStep;
    for (int d = 1; d <= daysInMonth; ++d) {
        const int stars = data->getStar(shownYear, month, d);
        const int weekday = DailyCalendar::weekday(shownYear, month, d);
        Label* label =
            Label::createWithTTF(std::to_string(d), kFontAmerican, 40, Size::ZERO, TextHAlignment::CENTER);
        if (!label) continue;
        label->setTextColor(kLabelBrown);
        // The tag is the day number, by which onTouchesEnded finds the label; weekday headers and
        // star badges are given no tag here.
        label->setTag(d);
        // In the 700 × 600 panel a column is 100 wide, so a Wednesday (3) lies at x = 50 + 300 =
        // 350. A label 50 high lies at y = 600 − 60 − 80 = 460 in the first row and at 380 in the
        // second.
        const Vec2 position(w * 0.5f + w * static_cast<float>(weekday),
                            h - label->getContentSize().height * 1.2f - rowOffset);
        label->setPosition(position);
        calendarPanel->addChild(label);
        // Saturday fills the last column, so the next day starts a new row. A 31-day month
        // beginning on a Saturday needs six rows.
        if (weekday == 6) rowOffset += kRowStep;

        if (d == markedDay && marker) marker->setPosition(position);
        if (isAfterToday(shownYear, month, d)) label->setOpacity(kDimmedOpacity);
        if (stars >= 1 && stars <= 3) {
            char frame[16];
            std::snprintf(frame, sizeof frame, "star%d.png", stars);
            if (Sprite* badge = images->sprite(kKey_Daily, frame)) {
                badge->setName(frame);
                badge->setScale(0.9f);
                badge->setPosition(position);
                calendarPanel->addChild(badge);
                // Hidden but kept: the touch test uses the label's position and size and does not
                // ask whether it is visible.
                label->setVisible(false);
            }
        }
    }
    // A markedDay of 0, used for months without the selection, hides the marker, which would
    // otherwise show at the panel's origin.
    if (marker) marker->setVisible(markedDay >= 1 && markedDay <= daysInMonth);
}

// Puts `frame` at the given position under `tag`, first removing the child that held the tag, so
// repeated redraws do not pile up sprites. A missing picture leaves an empty sprite that still
// holds the tag. The result is null only when even that sprite cannot be made.
Sprite* DailyView::placeFrame(Node* parent, int tag, const std::string& frame, float x, float y) {
    if (Node* old = parent->getChildByTag(tag)) parent->removeChild(old, true);
    Sprite* sprite = GMImageManager::getInstance()->sprite(kKey_Daily, frame);
    if (!sprite) sprite = Sprite::create();
    if (!sprite) return nullptr;
    sprite->setTag(tag);
    sprite->setName(frame);
    sprite->setPosition(Vec2(x, y));
    parent->addChild(sprite);
    return sprite;
}

// Redraws the lower panel for `day` of the shown month and year. The segments read selectedDay
// rather than `day`, so a caller sets selectedDay to the same day before calling, as init and
// onTouchesEnded do.
void DailyView::onChallengeDay(int /*month*/, int day) {
    UserData* data = UserData::getInstance();

    auto* dateLabel = dynamic_cast<Label*>(challengePanel->getChildByTag(kTagDateLabel));
    if (dateLabel) {
        dateLabel->setString(monthAndNumber(shownMonth, day));
    } else if ((dateLabel = Label::createWithTTF(monthAndNumber(shownMonth, day), kFontAmerican, 34,
                                                 Size::ZERO, TextHAlignment::CENTER))) {
        dateLabel->setTextColor(kDateRed);
        dateLabel->setAnchorPoint(Vec2(0, 0.5f));
        dateLabel->setPosition(Vec2(50, 180));
        dateLabel->setTag(kTagDateLabel);
        challengePanel->addChild(dateLabel);
    }

    const int stars = data->getStar(shownYear, shownMonth, day);
    for (int i = 1; i <= 3; ++i) {
        // A count of 2 gives star_BIG.png to the first two places and star_BIGBLACK.png to the
        // third. With the fallback width of 78 they lie at x = 478, 556 and 634.
        const char* frame = stars >= i ? "star_BIG.png" : "star_BIGBLACK.png";
        SpriteFrame* sf = GMImageManager::getInstance()->spriteFrame(kKey_Daily, frame);
        const float width = sf ? sf->getOriginalSize().width : 78;
        placeFrame(challengePanel, kTagFirstStar + i - 1, frame, 400 + static_cast<float>(i) * width, 180);
    }

    const int counter = data->getLevelChallenge(shownYear, shownMonth, selectedDay);
    for (int i = 1; i <= kSegments; ++i) {
        // A counter of 3 gives segments 1 to 3 the first picture and segments 4 and 5 the second.
        const char* frame = counter >= i ? "jindutiao.png" : "jindutiao_0.png";
        SpriteFrame* sf = GMImageManager::getInstance()->spriteFrame(kKey_Daily, frame);
        const float width = sf ? sf->getOriginalSize().width : 88;
        Sprite* segment = placeFrame(challengePanel, kTagFirstSegment + i - 1, frame,
                                     100 + static_cast<float>(i) * width, 80);
        if (!segment) continue;
        // The number is a child of its segment, so placeFrame removes it with the old segment and
        // each redraw has to add it again.
        if (Label* number = Label::createWithTTF(std::to_string(i), kFontAmerican, 22, Size::ZERO,
                                                 TextHAlignment::CENTER)) {
            number->setTextColor(Color4B::WHITE);
            const Size size = segment->getContentSize();
            number->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
            segment->addChild(number);
        }
    }

    // Built once per layer: later selections find the button by its tag and leave it as it is.
    if (!getChildByTag(kTagPlayButton)) makePlayButton();
}

// Works from today's counter and the stored puzzle index, not from the selection. The tap handler
// holds copies of `finished` and `puzzle`, so it keeps the values read here for as long as the
// button exists.
void DailyView::makePlayButton() {
    GMCommon* common = GMCommon::getInstance();
    UserData* data = UserData::getInstance();
    const int todayCounter =
        data->getLevelChallenge(common->getDateYear(), common->getDateMonth(), common->getDateDay());
    const int puzzle = data->getIndexChallenge();
    playPuzzle_ = puzzle;
    // A counter equal to kChallengesPerDay is still unfinished; it has to go beyond that number.
    const bool finished = todayCounter > UserData::kChallengesPerDay;

    GMButtonFrame* play = GMButtonFrame::create();
    if (!play) return;
    play->loadFrameTextureNormal(kKey_Button, "B_green.png");
    play->loadFrameTexturePressed(kKey_Button, "B_green_0.png");
    play->setScale9Enabled(true);
    play->setContentSize(Size(250, 92));
    play->setTitleText("Play");
    play->setTitleFontName(kFontAmerican);
    play->setTitleFontSize(44);
    play->setTitleColor(Color3B(kLabelBrown.r, kLabelBrown.g, kLabelBrown.b));
    // Dimming changes only the look: the button still takes taps and answers them with the tip.
    if (finished) play->setOpacity(kDimmedOpacity);
    play->setTag(kTagPlayButton);
    play->setPosition(Vec2(Director::getInstance()->getWinSize().width * 0.5f, 100));
    play->addTouchEventListener([this, finished, puzzle](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        playClick();
        GMCommon* common = GMCommon::getInstance();
        // Play always means today's puzzle, whichever day is selected; a tip on a screen sliding away
        // would only be seen in passing.
        if (!finished) {
            common->goToGameChallenge(puzzle);
        } else {
            showTip("chanllenge_finished");
        }
    });
    addChild(play);
}

void DailyView::showTip(const char* key) {
    GMCommon* common = GMCommon::getInstance();
    common->showTips(common->getStringTutorialforKey(key), 1.0f,
                     Vec2(Director::getInstance()->getWinSize().width * 0.5f, 300));
}

void DailyView::onTouchesBegan(const std::vector<Touch*>&, Event*) {}

// Touches are converted into the calendar panel's own coordinates, the system in which the labels
// were placed.
void DailyView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        const Vec2 p = calendarPanel->convertToNodeSpace(touch->getLocation());
        for (int d = 1; d <= daysInMonth; ++d) {
            Node* label = calendarPanel->getChildByTag(d);
            Node* marker = calendarPanel->getChildByTag(kTagDayMarker);
            if (!label || !marker) continue;
            const Size size = label->getContentSize();
            const Vec2 position = label->getPosition();
            // The area is twice the label's size, centred on its position: a 40 × 50 label at
            // (350, 460) answers from 310 to 390 across and from 410 to 510 up.
            const Rect area(position.x - size.width, position.y - size.height, size.width * 2,
                            size.height * 2);
            if (!area.containsPoint(p)) continue;
            playClick();
            // A day still to come shows the tip and leaves the selection alone; the return also
            // skips the remaining touches of this event.
            if (isAfterToday(shownYear, shownMonth, d)) {
                showTip("chanllenge_expired");
                return;
            }
            marker->setPosition(position);
            marker->setVisible(true);
            // Stored before onChallengeDay, which reads selectedDay. The year and month are kept
            // with it so that onDrawDaily can ring the day again when its month comes back into
            // view.
            selectedDay = d;
            selectedYear_ = shownYear;
            selectedMonth_ = shownMonth;
            onChallengeDay(shownMonth, d);
        }
    }
}

void DailyView::refreshMonthLabel() {
    if (!monthLabel_) return;
    monthLabel_->setString(monthAndNumber(shownMonth, shownYear));
    // A long month name shrinks to the room between the arrows rather than run under one.
    monthLabel_->setScale(1);
    const float width = monthLabel_->getContentSize().width;
    // The room works out to 226 units, so a label 300 wide is scaled by 226 / 300, about 0.75.
    if (width > kMonthLabelRoom) monthLabel_->setScale(kMonthLabelRoom / width);
}

// From December 2024 the month reaches 13 and wraps to January 2025. Month and year must both be
// final before onDrawDaily reads them. The selection and the lower panel stay as they were.
void DailyView::showNextMonth() {
    if (++shownMonth > 12) {
        shownMonth = 1;
        ++shownYear;
    }
    onDrawDaily(shownMonth);
    refreshMonthLabel();
}

// Wraps the other way: from January 2025 the month reaches 0 and becomes December 2024.
void DailyView::showPreviousMonth() {
    if (--shownMonth < 1) {
        shownMonth = 12;
        --shownYear;
    }
    onDrawDaily(shownMonth);
    refreshMonthLabel();
}
