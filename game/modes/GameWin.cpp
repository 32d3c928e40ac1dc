/*
 * Shows the end of a game, books what the outcome is worth and leads on to the next screen. The
 * caller creates the layer and then calls winOffline, winChallenge or finishOnline; each goes
 * through begin() first, and when that refuses, nothing is booked or built. After that, shared
 * helpers place pictures, banner, panel and button at fixed design heights, while UserData stores
 * the challenge bonus or the match result. The layer takes touches only once begin() has set
 * shown_, and the continue button hands control to GMCommon.
 */
#include "game/modes/GameWin.h"

#include <cstdio>
#include <functional>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOffline.h"
#include "game/modes/GameScene.h"
#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

const char* const GameWin::kMonthNames[12] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

namespace {

const Color3B kLabelBrown(74, 52, 13);
const Color4B kDateColor(200, 84, 53, 255);
constexpr int kFullScreenFromLevel = 30;

void clickSound() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

Size designSize() {
    return Director::getInstance()->getWinSize();
}

Label* ttf(const std::string& text, float size, Color4B color) {
    Label* label = Label::createWithTTF(text, kFontAmerican, size);
    if (label) label->setTextColor(color);
    return label;
}

}  // namespace

bool GameWin::init() {
    // The layer itself stays at its parent's origin with no area, so what it shows keeps its design
    // place on any screen; the veil under it covers the whole screen.
    if (!initWithColor(Color4B(0, 0, 0, 0), 0, 0)) return false;
    if (LayerColor* veil = LayerColor::create(Color4B(0, 0, 0, 200))) {
        // At z-order -1 the veil stays behind the pictures and buttons, which are added later at
        // the default order.
        addChild(veil, -1);
        ScreenEdges::fill(veil);
    }
    // The veil's colour must not darken the pictures on it.
    setCascadeColorEnabled(false);
    // The layer's own colour has alpha 0; if that were passed down, everything placed on the layer
    // would be invisible.
    setCascadeOpacityEnabled(false);
    // The board under the veil must not take swipes; the play bar above keeps its touches.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Before begin() has succeeded, or after a refusal has hidden the layer, this returns false
    // and the touch passes on to the board. Otherwise the touch is claimed and swallowed. The
    // buttons are children drawn above this layer, so they are asked before it.
    listener->onTouchBegan = [this](Touch*, Event*) { return shown_ && isVisible(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void GameWin::draw(Renderer*, const AffineTransform&, uint32_t) {}

// The gate of the three outcome methods; it returns true at most once per layer. started_ is set
// before the claim, so a layer whose claim was refused cannot try again. When the running scene is
// not a GameScene there is nothing to claim, and the screen is built and booked all the same.
bool GameWin::begin() {
    if (started_) {
        log("GameWin: this outcome screen is already built");
        return false;
    }
    started_ = true;
    Scene* running = Director::getInstance()->getRunningScene();
    if (auto* game = dynamic_cast<GameScene*>(running)) {
        if (!game->claimOutcome()) {
            log("GameWin: the outcome of this game is already booked; nothing more is shown");
            setVisible(false);
            return false;
        }
    }
    shown_ = true;
    return true;
}

void GameWin::addHalo(float y) {
    Sprite* halo = GMImageManager::getInstance()->sprite("a_win.png");
    if (!halo) return;
    // A soft glow: on dense screens the renderer may sample it turning at half the frame's resolution.
    if (Texture2D* texture = halo->getTexture()) texture->setSoftDetail(true);
    halo->setPosition(designSize().width / 2, y);
    // A quarter turn per second, repeated without end, so a full turn takes four seconds.
    halo->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    addChild(halo);
}

void GameWin::addPicture(const char* frame, float y, float scale) {
    Sprite* picture = GMImageManager::getInstance()->sprite(kKey_UI_Word, frame);
    if (!picture) return;
    picture->setPosition(designSize().width / 2, y);
    picture->setScale(scale);
    addChild(picture);
    GMCommon::getInstance()->autoScaleNode(picture);
}

void GameWin::addBanner(const char* title, float y, const char* ribbonFrame) {
    // Stored before a picture is looked up, so getBannerTitle() answers even when the ribbon or
    // the title frame is missing.
    bannerTitle_ = title;
    Sprite* ribbon = GMImageManager::getInstance()->sprite(kKey_UI_Word, ribbonFrame);
    if (!ribbon) return;
    ribbon->setName(kNameBanner);
    ribbon->setPosition(designSize().width / 2, y);
    if (Sprite* words = GMImageManager::getInstance()->sprite(kKey_UI_Word, title)) {
        const Size r = ribbon->getContentSize();
        // In the ribbon's own coordinates: centred across it and 50 above its middle. As a child
        // of the ribbon, the title moves and scales with it.
        words->setPosition(r.width / 2, r.height / 2 + 50);
        ribbon->addChild(words);
    }
    addChild(ribbon);
    GMCommon::getInstance()->autoScaleNode(ribbon);
}

void GameWin::addContinue(float y, std::function<void()> action) {
    ui::Button* button = ui::Button::create("tips_bg.png", "tips_bg.png");
    button->setName(kNameContinue);
    button->setTitleFontName(kFontAmerican);
    button->setTitleFontSize(40);
    button->setTitleColor(Color3B::YELLOW);
    button->setTitleText("Tap to continue");
    button->setPosition({designSize().width / 2, y});
    // The listener takes over the action and lives with the button. The actions passed in by this
    // class capture plain values or nothing, so they do not depend on the layer still being there.
    button->addClickEventListener([action = std::move(action)](Ref*) {
        clickSound();
        action();
    });
    addChild(button);
    continueButton_ = button;
}

Node* GameWin::addPanel(float height, float y) {
    SpriteFrame* frame = GMImageManager::getInstance()->spriteFrame(kKey_Daily, "Ddaily_xiao.png");
    // Without the panel picture a plain node of the same size takes its place, so callers can
    // still place labels by its content size.
    Node* panel = frame ? static_cast<Node*>(Scale9Sprite::createWithSpriteFrame(frame)) : Node::create();
    panel->setName(kNamePanel);
    panel->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    panel->setContentSize({720, height});
    panel->setPosition(designSize().width / 2, y);
    addChild(panel);
    GMCommon::getInstance()->autoScaleNode(panel);
    return panel;
}

void GameWin::addLabelWithCoin(Node* parent, const std::string& text, const Vec2& centre) {
    Label* label = ttf(text, 40, Color4B(kLabelBrown));
    if (!label) return;
    label->setName(kNameResult);
    label->setPosition(centre);
    parent->addChild(label);
    if (Sprite* coin = GMImageManager::getInstance()->sprite(kKey_Button, "JINQIAN.png")) {
        const float lw = label->getContentSize().width, cw = coin->getContentSize().width;
        // Half of both widths plus 10 leaves a gap of 10 between label and coin. With a label 200
        // wide and a coin 60 wide, the coin's centre lies 140 right of the label's: the label ends
        // at 100 and the coin begins at 110.
        coin->setPosition(centre.x + 10 + (lw + cw) / 2, centre.y);
        parent->addChild(coin);
    }
}

void GameWin::winOffline() {
    if (!begin()) return;
    GMCommon* common = GMCommon::getInstance();
    // Read once and captured by value below, so the tap leads to the level after the one just
    // cleared, even if GMCommon's current level changes in the meantime.
    const int level = common->getLevelIsPlay();
    // The full-screen ad begins at level 30; level 29 shows none. It comes after begin(), so a
    // refused outcome screen does not bring it up.
    if (level >= kFullScreenFromLevel) GameAdmob::getInstance()->showFull();

    addHalo(820);
    addPicture("wing2.png", 900);
    addPicture("cloud_bule.png", 880, 0.8f);
    addPicture("cloud_white.png", 870);
    addBanner("words_levelclear.png", 800);

    const float continueY = 400;
    addContinue(continueY, [level] { GMCommon::getInstance()->goToGameOffLine(level + 1); });

    GMButtonFrame* share = GMButtonFrame::create();
    share->setName(kNameShare);
    share->loadFrameTextureNormal(kKey_Button, "B_blue.png");
    share->loadFrameTexturePressed(kKey_Button, "B_blue_1.png");
    share->setScale9Enabled(true);
    share->setContentSize({250, 90});
    share->setTitleFontName(kFontAmerican);
    share->setTitleFontSize(32);
    share->setTitleColor(Color3B::WHITE);
    share->setTitleText("Share");
    share->setPosition({designSize().width / 2, continueY + 120});
    share->addClickEventListener([this](Ref*) {
        clickSound();
        if (FacebookLayer* layer = FacebookLayer::getOrCreate(this)) layer->onShareLink(nullptr);
        // The button goes away after the tap even when no Facebook layer could be had.
        if (shareButton_) shareButton_->setVisible(false);
    });
    addChild(share);
    shareButton_ = share;
}

void GameWin::winChallenge() {
    if (!begin()) return;
    GMCommon* common = GMCommon::getInstance();
    UserData* user = UserData::getInstance();
    const int year = common->getDateYear(), month = common->getDateMonth(), day = common->getDateDay();
    const int n = user->getLevelChallenge(year, month, day);
    // n has already moved past the puzzle just solved, so one more than the day's number of
    // puzzles means that the last of them is done.
    const bool dayFinished = n == UserData::kChallengesPerDay + 1;

    addPicture("wing2.png", 1000);
    addHalo(850);
    addPicture("cloud_red.png", 1000, 0.8f);
    addPicture("cloud_white.png", 990);

    // Stars and bonus are one booking: both land or neither.
    user->bookChallengeBonus(year, month, day, n);
    addBanner(dayFinished ? "words_chaclear.png" : "words_win.png", 900);

    addContinue(300, [dayFinished] {
        GMCommon* c = GMCommon::getInstance();
        if (dayFinished) {
            c->goToScreen(GMCommon::Screen::CALENDAR);
        } else {
            // The index is read at the tap and not captured, so the puzzle that opens is the one
            // UserData names at that moment.
            c->goToGameChallenge(UserData::getInstance()->getIndexChallenge());
        }
    });

    const Size W = designSize();
    Node* panel = addPanel(300, 600);
    const Size p = panel->getContentSize();
    char text[64];
    // Turns months 1 to 12 into indexes 0 to 11: 1 gives 12 % 12 = 0, January, and 12 gives 23 %
    // 12 = 11, December. A month of 0 would also give 11 and stay inside the table.
    std::snprintf(text, sizeof text, "%s %d", kMonthNames[(month + 11) % 12], day);
    if (Label* date = ttf(text, 34, kDateColor)) {
        date->setAnchorPoint({0, 0.5f});
        date->setPosition(50, 230);
        panel->addChild(date);
    }
    addLabelWithCoin(panel, "Bonus: +20", {p.width / 2, 60});

    // The bonus was stored above; the counter catches up when the coin lands.
    Scene* running = Director::getInstance()->getRunningScene();
    // When the running scene has no offline bar, only the coin's flight is left out; the booking
    // does not depend on it.
    if (auto* bar = running ? dynamic_cast<ControlLayerOffline*>(running->getChildByTag(kTagControlOffline))
                            : nullptr)
        bar->effectPlusGold({W.width / 2, 500}, UserData::kChallengeBonus, 0.8f);

    GMImageManager* images = GMImageManager::getInstance();
    // Read after the booking, so the stars of this win are already counted. With 2 stars, the
    // first and second get the bright frame and the third stays black.
    const int stars = user->getStar(year, month, day);
    for (int i = 1; i <= 3; ++i) {
        Sprite* star = images->sprite(kKey_Daily, "star_BIGBLACK.png");
        if (!star) break;
        star->setPosition(400 + i * star->getContentSize().width, 230);
        if (stars >= i) star->setSpriteFrame(images->spriteFrame(kKey_Daily, "star_BIG.png"));
        panel->addChild(star, 0, kTagFirstStar + i - 1);
    }
    for (int i = 1; i <= 5; ++i) {
        // Segments up to n are lit: with n = 3, numbers 1 to 3 are lit and 4 and 5 stay dark.
        Sprite* segment = images->sprite(kKey_Daily, n >= i ? "jindutiao.png" : "jindutiao_0.png");
        if (!segment) break;
        const Size s = segment->getContentSize();
        segment->setPosition(100 + i * s.width, 130);
        if (Label* number = ttf(std::to_string(i), 22, Color4B::WHITE)) {
            number->setPosition(s.width / 2, s.height / 2);
            segment->addChild(number);
        }
        panel->addChild(segment, 0, kTagFirstSegment + i - 1);
    }
}

void GameWin::finishOnline(bool won) {
    if (!begin()) return;
    if (won) {
        addHalo(850);
        addPicture("wing2.png", 900);
        addPicture("cloud_bule.png", 880, 0.8f);
        addPicture("cloud_white.png", 870);
        addBanner("word_complete.png", 800);
    } else {
        // A loss is not celebrated: no halo, wings, clouds or stars.
        addBanner(kLostTitle, 800, kLostRibbon);
    }
    addContinue(250, [] { GMCommon::getInstance()->goToScreen(GMCommon::Screen::MATCH); });

    Node* panel = addPanel(100, 500);
    // One call both stores the result and returns the signed gold change, so the label shows what
    // was booked. A second call would book the match again; begin() at the top keeps a repeated
    // finishOnline from getting here.
    const int change = UserData::getInstance()->bookMatchResult(won);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", won ? "You Win:" : "You Lost:", change);
    // The text sits 20 left of the middle to leave room for the coin on its right: 720 / 2 - 20 =
    // 340.
    addLabelWithCoin(panel, text, {panel->getContentSize().width / 2 - 20, 50});
}
