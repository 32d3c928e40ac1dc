/*
 * Runs the bar of a match against a simulated opponent: a clock, two progress cards and a way to
 * leave. After setUpControl() the opponent advances by itself, as each timed step adds one word
 * and then either schedules the next step or ends the match. The match is decided once: outcome_
 * leaves NONE for WON, LOST or ABANDONED, and the steps, the pause and the leave question test it
 * first, so the first result stands. A decision also cancels the waiting step and closes an open
 * question.
 */
#include "game/modes/ControlLayerOnline.h"

#include <algorithm>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/Random.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/modes/GameScene.h"
#include "game/modes/GameWin.h"
#include "game/modes/PlayerView.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/DialogConfirm.h"
#include "game/screens/HomeScene.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

// The clock is scheduled and unscheduled under this one key; pause() could not stop it under
// another.
constexpr const char* kClockKey = "clock";
constexpr float kCardScale = 0.5f;
constexpr float kAvatarInset = 70.25f;  // the avatar's centre from the screen's side
constexpr float kAvatarHeight = 80;     // and from its bottom

void click() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

// Pads to at least two digits: 7 gives "07", 12 gives "12", and 100 keeps its three digits.
std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, value > 9 ? "%d" : "0%d", value);
    return text;
}

}  // namespace

ControlLayerOnline::~ControlLayerOnline() = default;

bool ControlLayerOnline::init() {
    if (!Layer::init()) return false;
    elapsed = 0;
    // Ticks once a second from the creation of the layer, before setUpControl() has made the
    // label; onOClock() therefore tolerates a missing one.
    schedule([this](float dt) { update(dt); }, 1.0f, kClockKey);
    GameAdmob::getInstance()->hideBanner(kAdsTopBanner);
    GameAdmob::getInstance()->hideBanner(kAdsHome);
    // Back asks the same question as the back button.
    BackKeyHandler::attach(this, [this] { onBack(); });
    return true;
}

// Call once, after init(). `view` may be null; the match then counts as having one word.
void ControlLayerOnline::setUpControl(GameView* view) {
    gameView = view;
    GMCommon* common = GMCommon::getInstance();
    const Size design = Director::getInstance()->getWinSize();
    const float w = design.width, h = design.height;

    backButton_ = GMButtonFrame::create();
    if (backButton_) {
        backButton_->loadFrameTextureNormal(kKey_Button, "back.png");
        backButton_->loadFrameTexturePressed(kKey_Button, "back_0.png");
        // Its top 10 points below the screen's top edge, like the home buttons of the other screens.
        backButton_->setAnchorPoint(Vec2(0, 0.5f));
        backButton_->setPosition(Vec2(10, h - 10 - backButton_->getContentSize().height / 2));
        backButton_->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) onBack();
        });
        addChild(backButton_);
        common->autoScaleNode(backButton_);
        ScreenEdges::pinTop(backButton_);
    }
    clockLabel = Label::createWithTTF("00:00:00", kFontAmerican, 36, Size::ZERO, TextHAlignment::CENTER);
    if (clockLabel) {
        clockLabel->setTextColor(Color4B::WHITE);
        clockLabel->setPosition(Vec2(w / 2, backButton_ ? backButton_->getPositionY() : h - 40));
        addChild(clockLabel);
        ScreenEdges::pinTop(clockLabel);
    }

    // A level has at least one word; the bars divide by the count.
    const int words = std::max(1, view ? static_cast<int>(view->getWordFills().size()) : 1);
    UserData* user = UserData::getInstance();
    myProfile = Profile{};
    myProfile.name = "Me";
    // In a match, exp and maxExp count words found out of the level's words. They have nothing to
    // do with the stored experience, which is not read here.
    myProfile.exp = 0;
    myProfile.maxExp = words;
    myProfile.win = user->getWin();
    myProfile.lost = user->getLost();

    // Only the progress fields are reset for the match; the rest of the profile is shown as
    // GMCommon supplies it.
    opponentProfile = common->getProfilePlayerF();
    opponentProfile.exp = 0;
    opponentProfile.maxExp = words;

    myView = PlayerView::create();
    if (myView) {
        myView->setAlign(PlayerView::kAlignPlayer);
        myView->setInfoPlayer(myProfile);
        myView->setScale(kCardScale);
        const Size card = myView->getContentSize();
        // The card is drawn at kCardScale, so a quarter of its content size is half its drawn
        // size: a card 400 wide is drawn 200 wide and contributes 100. Changing the scale means
        // changing the 0.25 factors too.
        myView->setPosition(
            Vec2(-w / 2 + card.width * 0.25f + kAvatarInset, -h / 2 + card.height * 0.25f + kAvatarHeight));
        addChild(myView);
        common->autoScaleNode(myView);
    }
    opponentView = PlayerView::create();
    if (opponentView) {
        opponentView->setAlign(PlayerView::kAlignOpponent);
        opponentView->setInfoPlayer(opponentProfile);
        opponentView->setCaption(kCaptionOpponent);
        opponentView->setScale(kCardScale);
        const Size card = opponentView->getContentSize();
        // Takes the player's height so that the two cards line up, and works it out afresh only
        // when the player's card is missing.
        const float y = myView ? myView->getPositionY() : -h / 2 + card.height * 0.25f + kAvatarHeight;
        opponentView->setPosition(Vec2(w - card.width * 0.25f - kAvatarInset, y));
        addChild(opponentView);
        common->autoScaleNode(opponentView);
    }

    // Comes last because stepOpponent() needs the opponent's card: without one it returns and
    // schedules nothing more.
    scheduleOpponentStep(kFirstStepBound);
}

// Waits a whole number of seconds from 0 to bound − 1, then makes one step. delayDraw_, when set,
// replaces the random draw but is held to the same range: with a bound of 5, a draw of 9 becomes
// 4.
void ControlLayerOnline::scheduleOpponentStep(int bound) {
    int delay = delayDraw_ ? delayDraw_(bound) : Random::getInstance()->nextBelow(bound);
    // std::clamp requires its upper limit not to be below the lower one; the inner max ensures
    // that even for a bound of 0.
    delay = std::clamp(delay, 0, std::max(0, bound - 1));
    Action* step = Sequence::create(DelayTime::create(static_cast<float>(delay)),
                                    CallFunc::create([this] { stepOpponent(); }));
    if (!step) return;
    // The tag is how the end of the match, pause() and leaving find and cancel the waiting step.
    step->setTag(kTagOpponentStep);
    runAction(step);
}

void ControlLayerOnline::stepOpponent() {
    if (outcome_ != Outcome::NONE || !opponentView) return;
    opponentView->updateEXP(opponentView->getEXP() + 1);
    // Read back from the card rather than counted separately, so the profile and the card agree.
    opponentProfile.exp = opponentView->getEXP();
    checkWinPlayerF();
}

// Keeps the opponent going: each unfinished check schedules exactly one further step. With 4
// words, the checks at 1, 2 and 3 schedule another step and the one at 4 ends the match.
void ControlLayerOnline::checkWinPlayerF() {
    if (outcome_ != Outcome::NONE || !opponentView) return;
    if (opponentView->getEXP() >= opponentView->getMaxEXP()) {
        opponentFinished();
        return;
    }
    scheduleOpponentStep(kNextStepBound);
}

void ControlLayerOnline::opponentFinished() {
    // Set before anything else, so that whatever the calls below set off, including pause(), finds
    // the match already decided and cannot turn it into a win.
    outcome_ = Outcome::LOST;
    stopAllActionsByTag(kTagOpponentStep);
    closeConfirm();
    if (gameView) gameView->stopPlay();
    Node* outcome = nullptr;
    // A set outcomeFactory_ replaces the GameWin screen; its argument, false, means the player
    // lost. A null result simply adds no screen.
    if (outcomeFactory_) {
        outcome = outcomeFactory_(false);
    } else {
        if (GameWin* win = GameWin::create()) {
            win->finishOnline(false);
            outcome = win;
        }
    }
    if (outcome) addChild(outcome);
}

void ControlLayerOnline::update(float dt) {
    // Adds up the real time between ticks instead of counting ticks, so late ticks do not slow the
    // clock. The cast below drops the fraction: 59.9 still shows 59 seconds.
    elapsed += dt;
    onOClock(static_cast<int>(elapsed));
}

void ControlLayerOnline::onOClock(int seconds) {
    if (clockLabel) clockLabel->setString(clockText(seconds));
}

// 3725 seconds gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05". Negative input reads
// as zero.
std::string ControlLayerOnline::clockText(int seconds) {
    seconds = std::max(0, seconds);
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
}

void ControlLayerOnline::pause() {
    // The game view calls this when the player has found the last word; the engine also calls it
    // when the bar leaves the scene, which decides nothing: only a finished board is the player's win.
    if (outcome_ == Outcome::NONE && gameView && gameView->isComplete()) {
        outcome_ = Outcome::WON;
        closeConfirm();
    }
    if (clockLabel) clockLabel->setVisible(false);
    // Done whether or not the match was won. The clock job and the opponent's step are removed,
    // not just suspended.
    unschedule(kClockKey);
    stopAllActionsByTag(kTagOpponentStep);
    Layer::pause();
}

// `value` is the new total, not an increment. This only records and shows it; reaching the maximum
// here does not end the match, which is left to checkWinPlayerF() and pause().
void ControlLayerOnline::updateEXP(bool mine, int value) {
    if (mine) {
        myProfile.exp = value;
        if (myView) myView->updateEXP(value);
    } else {
        opponentProfile.exp = value;
        if (opponentView) opponentView->updateEXP(value);
    }
}

// confirm_ can outlast the dialog's time on screen, so only a dialog that is still a child of this
// layer counts as open.
DialogConfirm* ControlLayerOnline::getConfirmDialog() const {
    return confirm_ && confirm_->getParent() == this ? confirm_.get() : nullptr;
}

void ControlLayerOnline::onBack() {
    // A decided match is left through its outcome screen; an open question is not asked twice.
    if (outcome_ != Outcome::NONE || getConfirmDialog()) return;
    click();
    DialogConfirm* dialog = DialogConfirm::create();
    if (!dialog) return;
    dialog->initDialog(kLeaveQuestion);
    const Size design = Director::getInstance()->getWinSize();
    dialog->setPosition(Vec2(design.width / 2, design.height / 2));
    addChild(dialog);
    dialog->setCallBackYes([this] { onLeaveConfirmed(); });
    confirm_ = dialog;
}

void ControlLayerOnline::closeConfirm() {
    if (DialogConfirm* dialog = getConfirmDialog()) dialog->removeFromParent();
    // Also drops the reference to a dialog that had already left the layer.
    confirm_.reset();
}

void ControlLayerOnline::onLeaveConfirmed() {
    // The match may have been decided while the question was open; the answer then only closes it
    // and books nothing.
    if (outcome_ != Outcome::NONE) {
        closeConfirm();
        return;
    }
    outcome_ = Outcome::ABANDONED;
    stopAllActionsByTag(kTagOpponentStep);
    auto* game = dynamic_cast<GameScene*>(getParent());
    // Inside a GameScene the loss is booked only if claimOutcome() grants it; without such a
    // parent it is booked directly. It costs one "lost" and the match stake of 20 gold.
    if (!game || game->claimOutcome()) UserData::getInstance()->bookMatchAbandoned();
    // leave_, when set, takes the place of the switch to the home screen.
    if (leave_) {
        leave_();
    } else {
        if (HomeScene* home = HomeScene::create()) Director::getInstance()->replaceScene(home);
    }
    closeConfirm();
}
