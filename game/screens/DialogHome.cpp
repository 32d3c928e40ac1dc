/*
 * Lays out the pause menu and routes each widget's release to one handler method. init builds the
 * backdrop first, then the panel with its close button, a row of captioned buttons and the
 * promotion card, whose height is derived from the captions. The handlers either put the dialog
 * away while keeping it for reuse, replace the running scene, or open the settings dialog on top
 * as a child.
 */
#include "game/screens/DialogHome.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/ChapterView.h"
#include "game/screens/DialogBackdrop.h"
#include "game/screens/DialogFrame.h"
#include "game/screens/DialogSetting.h"
#include "game/screens/HomeScene.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

constexpr float kPanelWidth = 600, kPanelHeight = 450;
constexpr float kCaptionGap = 18;

// Only ENDED calls the handler; other touch events are ignored. The listener holds a plain pointer
// to the dialog, which fits because the widgets wired here are the dialog's own children.
template <class W>
void onRelease(W* widget, DialogHome* dialog, void (DialogHome::*handler)()) {
    widget->addTouchEventListener([dialog, handler](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED) (dialog->*handler)();
    });
}

}  // namespace

DialogHome::~DialogHome() = default;

bool DialogHome::init() {
    if (!Sprite::init()) return false;
    GMCommon* common = GMCommon::getInstance();
    // Added before everything else so that the panel and the buttons are drawn above it and are
    // asked about touches first.
    if (DialogBackdrop* backdrop = DialogBackdrop::createCovering(200)) {
        addChild(backdrop);
        ScreenEdges::fill(backdrop);  // the whole screen, wherever the dialog stands, on any screen
    }
    if (GMButtonFrame* close =
            DialogFrame::addPanelWithClose(this, Size(kPanelWidth, kPanelHeight), 0.2f, kTagClose)) {
        onRelease(close, this, &DialogHome::onClose);
    }

    // 450 / 5 - 20 puts the row at y 70, a little above the panel's centre.
    const float rowY = kPanelHeight / 5 - 20;
    addButton(kTagHome, "hm_1.png", "hm_0.png", "Home", -65, rowY, &DialogHome::onHome);
    addButton(kTagChapter, "zhangjie_1.png", "zhangjie_0.png", "Chapter", 65, rowY, &DialogHome::onChapter);
    addButton(kTagResume, "resume_1.png", "resume_0.png", "Resume", -200, rowY, &DialogHome::onResume);
    // Only this call's result is kept: the card hangs from the Settings caption. With a button 100
    // high the caption is at 70 - 50 - 18 = 2 and the card's centre at -108.
    const float captionY =
        addButton(kTagSettings, "st_1.png", "st_0.png", "Settings", 200, rowY, &DialogHome::onSettings);

    if (ui::ImageView* promotion = ui::ImageView::create("0.png")) {
        promotion->setScale(0.85f);
        promotion->setTouchEnabled(true);
        promotion->setPosition(Vec2(0, captionY - 110));
        promotion->setTag(kTagPromotion);
        onRelease(promotion, this, &DialogHome::onPromotion);
        addChild(promotion);
        common->autoScaleNode(promotion);
    }
    BackKeyHandler::attachClose(this, [this] { onResume(); });
    return true;
}

// The caption is placed from the button's content height, so it follows the artwork. If the button
// cannot be created the height stays 0 and the caption is still added, 18 points below y.
float DialogHome::addButton(int tag, const char* normal, const char* pressed, const char* caption, float x,
                            float y, void (DialogHome::*handler)()) {
    GMCommon* common = GMCommon::getInstance();
    float buttonHeight = 0;
    if (GMButtonFrame* b = GMButtonFrame::create()) {
        b->loadFrameTextureNormal(kKey_Button, normal);
        b->loadFrameTexturePressed(kKey_Button, pressed);
        b->setPosition(Vec2(x, y));
        b->setTag(tag);
        onRelease(b, this, handler);
        addChild(b);
        common->autoScaleNode(b);
        buttonHeight = b->getContentSize().height;
    }
    // Just below the button's ring, not on it.
    const float captionY = y - buttonHeight * 0.5f - kCaptionGap;
    if (Label* label = Label::createWithTTF(caption, kFontAmerican, 26, Size::ZERO, TextHAlignment::CENTER)) {
        label->setTextColor(Color4B::WHITE);
        label->setPosition(Vec2(x, captionY));
        addChild(label);
        common->autoScaleNode(label);
    }
    return captionY;
}

void DialogHome::onClose() {
    GameAdmob::getInstance()->hideBanner(kAdsTopBanner);
    const Size design = Director::getInstance()->getWinSize();
    // Ends a slide that is still running, so that two moves do not both set the position.
    stopAllActions();
    // The target is one and a half design widths, 1080 for a width of 720, with the height left as
    // it is.
    runAction(MoveTo::create(0.1f, Vec2(design.width * 1.5f, getPositionY())));
}

void DialogHome::onResume() {
    setVisible(false);
}

void DialogHome::onHome() {
    if (HomeScene* home = HomeScene::create()) Director::getInstance()->replaceScene(home);
}

void DialogHome::onChapter() {
    // Scene and list are both built before the switch; if either fails, the game's scene stays on
    // screen.
    Scene* scene = Scene::create();
    ChapterView* chapters = ChapterView::create();
    if (!scene || !chapters) return;
    scene->addChild(chapters);
    Director::getInstance()->replaceScene(scene);
}

void DialogHome::onSettings() {
    // The settings dialog hides itself when closed and stays a child here, so later openings only
    // show it again, with its switches as they were left.
    if (Node* settings = getChildByTag(kTagDialogSetting)) {
        settings->setVisible(true);
        return;
    }
    DialogSetting* settings = DialogSetting::create();
    if (!settings) {
        log("DialogHome: the settings dialog could not be built");
        return;
    }
    settings->setPosition(Vec2::ZERO);
    addChild(settings, 0, kTagDialogSetting);
}

void DialogHome::onPromotion() {
    GMCommon::getInstance()->goToScreen(GMCommon::Screen::CALENDAR);
}
