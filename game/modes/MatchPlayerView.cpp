/*
 * Shows the screen before a match, where the player's card and a randomly drawn opponent's card
 * slide in and a button starts the game. init() builds the screen and both cards; update() then
 * replaces the opponent frame by frame until rollTime runs out, and the last one drawn stays. Each
 * drawn opponent goes to GMCommon as well as to the card, so what is shown and what is stored
 * agree. Play checks the gold and freezes the roll, while the home button and the back key both
 * leave through onHome().
 */
#include "game/modes/MatchPlayerView.h"

#include <string>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/Random.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/modes/PlayerView.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/GoldOffer.h"
#include "game/screens/HomeScene.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

void click() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

// Both states of the Play button are made here at the same 250 x 85, so a press changes the
// picture but not the size.
Scale9Sprite* orange(const char* frame) {
    Scale9Sprite* s =
        Scale9Sprite::createWithSpriteFrame(GMImageManager::getInstance()->spriteFrame(kKey_Button, frame));
    if (s) s->setContentSize(Size(250, 85));
    return s;
}

}  // namespace

bool MatchPlayerView::init() {
    if (!Layer::init()) return false;
    GameAdmob::getInstance()->hideBanner(kAdsTopBanner);
    GameAdmob::getInstance()->showBanner(kAdsHome);
    rollTime = kRollSeconds;
    // Built before the cards: among children of equal z-order the later ones are drawn on top, so
    // the background stays beneath them.
    buildScreen();

    UserData* user = UserData::getInstance();
    myProfile = Profile{};
    myProfile.name = "Me";
    myProfile.exp = user->getExp();
    myProfile.win = user->getWin();
    myProfile.lost = user->getLost();
    myProfile.maxExp = 1000;

    GMCommon* common = GMCommon::getInstance();
    myView_ = PlayerView::create();
    if (myView_) {
        myView_->setAlign(PlayerView::kAlignPlayer);
        myView_->setInfoPlayer(myProfile);
        // Starts left of the screen's edge; the MoveTo below brings the card to its place.
        myView_->setPosition(Vec2(-300, 800));
        addChild(myView_);
        common->autoScaleNode(myView_);
        myView_->runAction(MoveTo::create(kSlideSeconds, kPlayerCardAt));
    }

    const Profile opponent = drawOpponent(myProfile);
    // Stored at once and not only when the roll ends, so a match started early still finds an
    // opponent.
    common->setProfilePlayerF(opponent);
    opponentView = PlayerView::create();
    if (opponentView) {
        opponentView->setAlign(PlayerView::kAlignOpponent);
        opponentView->setInfoPlayer(opponent);
        opponentView->setCaption(kCaptionOpponent);
        opponentView->setPosition(Vec2(1268, 250));
        addChild(opponentView);
        common->autoScaleNode(opponentView);
        opponentView->runAction(MoveTo::create(kSlideSeconds, kOpponentCardAt));
    }

    // Back leads out the way the home button does.
    BackKeyHandler::attach(this, [this] { onHome(); });
    // The roll depends on this: without it update() is not called and the first opponent stays on
    // the card.
    scheduleUpdate();
    return true;
}

void MatchPlayerView::buildScreen() {
    GMCommon* common = GMCommon::getInstance();
    const Size design = Director::getInstance()->getWinSize();
    const float w = design.width, h = design.height;

    if (Sprite* background = Sprite::create("login_bg1.png")) {
        background->setPosition(Vec2(w / 2, h / 2));
        addChild(background);
        ScreenEdges::cover(background);
    }
    if (Sprite* top = Sprite::create("TOPa.png")) {
        top->setAnchorPoint(Vec2(0.5f, 1));
        top->setPosition(Vec2(w / 2, h));
        addChild(top);
        ScreenEdges::pinTop(top);
        ScreenEdges::spanWidth(top);
        if (Label* title = Label::createWithBMFont(kFontBitmap_Helvetica, "Match Player")) {
            const Size s = top->getContentSize();
            title->setPosition(Vec2(s.width / 2, s.height / 2));
            title->setScale(1.2f);
            top->addChild(title);
            common->autoScaleNode(title);
        }
    }
    homeButton_ = GMButtonFrame::create();
    if (homeButton_) {
        homeButton_->loadFrameTextureNormal(kKey_Button, "home.png");
        homeButton_->loadFrameTexturePressed(kKey_Button, "home_0.png");
        homeButton_->setAnchorPoint(Vec2(0, 1));
        homeButton_->setPosition(Vec2(10, h - 10));
        homeButton_->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) onHome();
        });
        addChild(homeButton_);
        common->autoScaleNode(homeButton_);
        ScreenEdges::pinTop(homeButton_);
    }

    // Waits exactly as long as the cards slide, so the sign appears when they arrive. The action
    // runs on this layer and ends with it, which keeps the captured pointer valid.
    runAction(Sequence::create(DelayTime::create(kSlideSeconds), CallFunc::create([this] { showVs(); })));

    playButton_ = ButtonCustom::create();
    if (playButton_) {
        playButton_->loadTextures(orange("B_orange_0.png"), orange("B_orange.png"));
        playButton_->loadTextureRight(GMImageManager::getInstance()->sprite(kKey_Button, "JINQIAN.png"));
        playButton_->setTitleTextBitmapFont("Play -20", kFontBitmap_Helvetica);
        playButton_->setPositionTitleTextBitmapFont(Vec2(-10, 0));
        playButton_->setPositionTextureRight(Vec2(-20, 0));
        playButton_->setPosition(Vec2(w / 2, 200));
        playButton_->setCallBackTouchEvent([this] { onPlay(); });
        // Order 100 keeps the button above the cards and the sign, which are added later at order
        // 0.
        addChild(playButton_, 100);
    }
}

void MatchPlayerView::showVs() {
    Sprite* vs = GMImageManager::getInstance()->sprite(kKey_Button, "vs.png");
    if (!vs) return;
    const Size design = Director::getInstance()->getWinSize();
    vs->setPosition(Vec2(design.width / 2, design.height / 2 + 50));
    addChild(vs, 0, kTagVs);
    // The correction is kept through the zoom: it lands on the corrected scale.
    GMCommon::getInstance()->autoScaleNode(vs);
    const float endX = vs->getScaleX(), endY = vs->getScaleY();
    // Starts at five times the corrected scale and shrinks back to it: a corrected scale of 0.9
    // begins at 4.5 and ends at 0.9.
    vs->setScale(5 * endX, 5 * endY);
    vs->runAction(ScaleTo::create(kSlideSeconds, endX, endY));
}

// Draws a random opponent around the player's own exp: with 40 exp and a draw of 7, the opponent
// has 47. The number in the name is below 10000 and is not padded, so both "p7" and "p1234" can
// come up.
Profile MatchPlayerView::drawOpponent(const Profile& me) {
    Random* random = Random::getInstance();
    Profile p;
    p.name = "p" + std::to_string(random->nextBelow(10000));
    p.exp = me.exp + random->nextBelow(kOpponentSpread);
    p.win = me.exp + random->nextBelow(kOpponentSpread);
    p.lost = me.exp + random->nextBelow(kOpponentSpread);
    p.maxExp = 1000;
    return p;
}

// Draws a new opponent on each frame that still leaves time on the roll. With 0.03 s left and
// frames of 0.02 s, the first frame leaves 0.01 and draws; the next falls below zero and returns
// before drawing, so the opponent already shown stays. From then on the first check ends the call.
void MatchPlayerView::update(float dt) {
    if (rollTime <= 0) return;
    rollTime -= dt;
    if (rollTime <= 0) return;
    const Profile opponent = drawOpponent(myProfile);
    GMCommon::getInstance()->setProfilePlayerF(opponent);
    if (opponentView) opponentView->setInfoPlayer(opponent);
}

// Gold equal to the stake is enough to play. The balance is only checked here and nothing is
// booked by this method. When gold is short, the offer opens over this screen and rollTime is left
// alone, so a roll in progress is not cut off.
void MatchPlayerView::onPlay() {
    if (UserData::getInstance()->getGold() < UserData::kMatchStake) {
        click();
        GoldOffer::offer(this);
        return;
    }
    // The opponent on screen is the one the match takes: the roll stops while the match slides in.
    rollTime = 0;
    // When startMatch_ is set, it takes the place of the switch to the online game.
    if (startMatch_) {
        startMatch_();
        return;
    }
    GMCommon::getInstance()->goToGameOnline();
}

void MatchPlayerView::onHome() {
    click();
    // If the home scene cannot be created, the player stays on this screen.
    if (HomeScene* home = HomeScene::create()) Director::getInstance()->replaceScene(home);
}
