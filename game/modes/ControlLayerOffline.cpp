/*
 * Builds the play bar around a game view and carries out its button presses. setUpControl()
 * creates the widgets and wires them to the on...() handlers, which read progress from UserData
 * and the current level or date from GMCommon. The gold total is never cached here: every change
 * on screen goes through updateGold(), which reads the store again. Until setUpControl() has run,
 * there is no counter to refresh and a hint request does nothing.
 */
#include "game/modes/ControlLayerOffline.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/platform/GameAnalytics.h"
#include "game/screens/DialogHome.h"
#include "game/screens/GoldOffer.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

void clickSound() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

// Each call makes a new sprite, so the two textures a ButtonCustom is given are separate nodes.
// Returns null, after a log line, when the frame or the sprite cannot be made.
Scale9Sprite* moneyBackground(float width, float height) {
    SpriteFrame* frame = GMImageManager::getInstance()->spriteFrame(kKey_Button, "img_money.png");
    Scale9Sprite* s = frame ? Scale9Sprite::createWithSpriteFrame(frame) : nullptr;
    if (!s) {
        log("ControlLayerOffline: the counter background is missing from the buttons sheet");
        return nullptr;
    }
    s->setContentSize({width, height});
    return s;
}

Node* createPauseDialog() {
    return DialogHome::create();
}

}  // namespace

bool ControlLayerOffline::init() {
    return Layer::init();
}

ControlLayerOffline::~ControlLayerOffline() = default;

// The attached view decides the mode; GMCommon's shared value is used only while there is no view.
TYPEGAME ControlLayerOffline::gameType() const {
    return gameView_ ? gameView_->getTypeGame() : GMCommon::getInstance()->getTypeGame();
}

// A chapter title shows the level being played, not the newest unlocked one: replaying level 3
// with level 7 unlocked gives "Lv 3 ". A challenge shows the stored number for the date held by
// GMCommon, so a day without a stored value gives "Ch 1 ".
std::string ControlLayerOffline::getTitleSetting() const {
    GMCommon* common = GMCommon::getInstance();
    char text[32];
    switch (gameType()) {
        case OFFLINE:
            std::snprintf(text, sizeof text, "Lv %d ", common->getLevelIsPlay());
            return text;
        case CHALLENGE:
            std::snprintf(text, sizeof text, "Ch %d ",
                          UserData::getInstance()->getLevelChallenge(
                              common->getDateYear(), common->getDateMonth(), common->getDateDay()));
            return text;
        default:
            return {};
    }
}

// Both button states use the same frame. The click sound is played by the listener, not by the
// action, so a handler called directly, as the Back key does with onPause(), stays silent.
GMButtonFrame* ControlLayerOffline::makeButton(const std::string& frame, const Vec2& centre,
                                               void (ControlLayerOffline::*action)()) {
    GMButtonFrame* button = GMButtonFrame::create();
    button->loadFrameTextureNormal(kKey_Button, frame);
    button->loadFrameTexturePressed(kKey_Button, frame);
    button->setTouchEnabled(true);
    button->setPosition(centre);
    button->addClickEventListener([this, action](Ref*) {
        clickSound();
        (this->*action)();
    });
    addChild(button);
    GMCommon::getInstance()->autoScaleNode(button);
    return button;
}

// Meant to run once per layer: every call adds a new set of children and redirects the member
// pointers to them. `view` may be null; the row then uses its lowest position, the title falls
// back to GMCommon's mode, and hints are ignored.
void ControlLayerOffline::setUpControl(GameView* view) {
    gameView_ = view;
    GMImageManager* images = GMImageManager::getInstance();
    const Size design = Director::getInstance()->getWinSize();
    const float W = design.width, H = design.height;

    if (Sprite* top = images->sprite("bg_top.png")) {
        top->setAnchorPoint({0.5f, 1});
        top->setPosition(W / 2, H);
        addChild(top);
        ScreenEdges::pinTop(top);
        ScreenEdges::spanWidth(top);
    }

    goldButton_ = ButtonCustom::create();
    goldButton_->loadTextures(moneyBackground(200, 45), moneyBackground(200, 45));
    goldButton_->loadTextureLeft(images->sprite(kKey_Button, "JINQIAN.png"));
    updateGold();
    const Size gold = goldButton_->getContentSize();
    // Half the button's size plus 10 is the centre position that leaves a 10-point margin at the
    // left and the top. The title below is placed the same way from the right edge, with a 5-point
    // side margin.
    goldButton_->setPosition(10 + gold.width / 2, H - gold.height / 2 - 10);
    addChild(goldButton_, kTopZOrder);
    ScreenEdges::pinTop(goldButton_);

    titleButton_ = ButtonCustom::create();
    titleButton_->loadTextures(moneyBackground(180, 45), moneyBackground(180, 45));
    titleButton_->loadTextureRight(images->sprite(kKey_Button, "btn_setting_top.png"));
    titleButton_->setTitleTextBitmapFont(getTitleSetting(), kFontBitmap_Helvetica);
    titleButton_->setPositionTitleTextBitmapFont({-5 - 10, 0});
    const Size title = titleButton_->getContentSize();
    titleButton_->setPosition(W - title.width / 2 - 5, H - title.height / 2 - 10);
    titleButton_->setCallBackTouchEvent([this] {
        clickSound();
        onPause();
    });
    addChild(titleButton_, kTopZOrder);
    ScreenEdges::pinTop(titleButton_);

    const float offset = view ? view->getBottomOffset() : 0;
    SpriteFrame* hintFrame = images->spriteFrame(kKey_Button, "hint.png");
    // A missing hint frame is replaced by a nominal 100 × 100 size, so the row can still be laid
    // out.
    const Size hint = hintFrame ? hintFrame->getOriginalSize() : Size(100, 100);
    // Three or more answer rows fill the panel down to y 146 (the view raises nothing then): the row
    // sits lower to stay clear of it.
    const float rowBottom = offset > 0 ? 15 + offset : kLowRowBottom;
    // Centre of the first button; the other three follow at steps of kButtonSpacing. With a 100 ×
    // 100 hint and no offset the centre is (100, 55), and the rest stand at x 260, 420 and 580. An
    // offset of 40 puts the row's bottom at 55 and the centres at y 105.
    const Vec2 first(50 + hint.width / 2, rowBottom + hint.height / 2);
    hintButton_ = makeButton("hint.png", first, &ControlLayerOffline::onHint);
    pauseButton_ = makeButton("pause.png", first + Vec2(kButtonSpacing, 0), &ControlLayerOffline::onPause);
    askFriendButton_ =
        makeButton("askFriend.png", first + Vec2(2 * kButtonSpacing, 0), &ControlLayerOffline::onAskFriend);
    resetButton_ =
        makeButton("reset.png", first + Vec2(3 * kButtonSpacing, 0), &ControlLayerOffline::onRestart);
    for (Node* button : {static_cast<Node*>(hintButton_), static_cast<Node*>(pauseButton_),
                         static_cast<Node*>(askFriendButton_), static_cast<Node*>(resetButton_)})
        ScreenEdges::pinBottom(button);

    // A row this low gives up the home banner. With no offset, a hint frame 80 points high has its
    // centre at 45 and hides the banner; one 100 points high has it at 55 and does not.
    if (first.y < 50) GameAdmob::getInstance()->hideBanner(kAdsHome);

    // Back pauses the game, as the pause button does; a shown pause dialog hears Back first and resumes.
    BackKeyHandler::attach(this, [this] { onPause(); });
}

void ControlLayerOffline::updateGold() {
    if (goldButton_)
        goldButton_->setTitleTextBitmapFont(std::to_string(UserData::getInstance()->getGold()),
                                            kFontBitmap_Helvetica);
}

// Display only: `amount` is just the text on the coin, and the stored gold is not touched. The
// caller must have stored the new total before the coin lands, or the counter will show the old
// one.
void ControlLayerOffline::effectPlusGold(const Vec2& from, int amount, float duration) {
    Sprite* coin = GMImageManager::getInstance()->sprite(kKey_Shop, "JINQIAN_1.png");
    // Without a coin image there is no flight to wait for, so the counter catches up at once.
    if (!coin) {
        updateGold();
        return;
    }
    coin->setName(kCoinName);
    coin->setPosition(from);
    addChild(coin, kTopZOrder + 1);
    GMCommon::getInstance()->autoScaleNode(coin);
    // The label is a child of the coin, at its right edge, so it flies and disappears with it.
    if (Label* label = Label::createWithBMFont(kFontBitmap_Helvetica, "+" + std::to_string(amount))) {
        const Size c = coin->getContentSize();
        label->setPosition(c.width, c.height / 2);
        coin->addChild(label);
    }
    // Without a counter the coin stays where it started for `duration` and is then removed.
    const Vec2 target = goldButton_ ? goldButton_->getPosition() : from;
    coin->runAction(Sequence::create({MoveTo::create(duration, target),
                                      CallFunc::create([this] { updateGold(); }), RemoveSelf::create()}));
}

void ControlLayerOffline::onHint() {
    if (!gameView_) return;
    // Exactly kHintPrice is enough: 120 gold buys a hint, 119 leads to the offer. Nothing is
    // deducted here; the game view gets a callback that refreshes the counter.
    if (UserData::getInstance()->getGold() < kHintPrice) {
        GoldOffer::offer(this);
        return;
    }
    gameView_->onEventHint([this] { updateGold(); });
}

// The pause button, the title and the Back key all end here. The dialog is looked up by its tag,
// so later presses reuse the same one and replay its entrance.
void ControlLayerOffline::onPause() {
    Node* dialog = getChildByTag(kTagDialogPause);
    if (dialog) {
        dialog->setVisible(true);
    } else {
        dialog = createPauseDialog();
        if (!dialog) {
            log("ControlLayerOffline: the pause dialog could not be created");
            return;
        }
        addChild(dialog, kTopZOrder + 2, kTagDialogPause);
    }
    const Size design = Director::getInstance()->getWinSize();
    // A slide still running would go on moving the dialog against the new one, so it is stopped
    // before the start position is set.
    dialog->stopAllActions();
    // Starts a full dialog width beyond the right edge of the visible area, which can be wider
    // than the design size, so that no part shows before the slide.
    dialog->setPosition(ScreenEdges::visibleRect().getMaxX() + dialog->getContentSize().width,
                        design.height / 2 + 50);
    dialog->runAction(MoveTo::create(0.1f, Vec2(design.width / 2, design.height / 2 + 50)));
}

void ControlLayerOffline::onAskFriend() {
    Scene* scene = Director::getInstance()->getRunningScene();
    FacebookLayer* layer = FacebookLayer::getOrCreate(scene);
    if (!layer) return;
    // The analytics event is logged from the callback, so a press that finds no FacebookLayer logs
    // nothing.
    layer->onCaptureScreen(nullptr, [] { GameAnalytics::getInstance()->logEvent("Ask Friends"); });
}

void ControlLayerOffline::onRestart() {
    GMCommon* common = GMCommon::getInstance();
    UserData* user = UserData::getInstance();
    if (gameType() == CHALLENGE) {
        // The puzzle is chosen by the running "indexchallenge" counter, not by the day's own
        // number that the title shows.
        common->goToGameChallenge(user->getIndexChallenge());
        return;
    }
    const int level = common->getLevelIsPlay();
    // The saved rows belong to the newest level only; a restart of it starts with none found.
    if (level == user->getLevel()) user->setVectorIntWordFills("");
    common->goToGameOffLine(level);
}
