/*
 * Builds the main menu in init() and from then on runs only in answer to a button or the Back key.
 * Buttons come from addMenuButton(), which ties a picture to one member function; those functions
 * either replace the running scene or open something over this one. Game starts go through
 * GMCommon, while the chapter list and the daily calendar are layers that showLayerScene() wraps
 * in a new scene. What outlasts a tap is kept as tagged children, so the class needs no fields.
 * Pieces are added from back to front, because children of equal z are drawn in the order they
 * were added.
 */
#include "game/screens/HomeScene.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/platform/Application.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/board/WordFindWiew.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/platform/GameAnalytics.h"
#include "game/screens/ChapterView.h"
#include "game/screens/DailyView.h"
#include "game/screens/DialogSetting.h"
#include "game/screens/GoldOffer.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

// The sound setting is read at each click, so a change made in the settings dialog counts from the
// next tap.
void playClick() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

/// Replaces the running scene with a new plain scene holding `layer` (nothing when there is none).
void showLayerScene(Layer* layer) {
    // A layer that could not be made ends the call before replaceScene(), so the player stays on
    // the present screen instead of reaching an empty one.
    if (!layer) return;
    Scene* scene = Scene::create();
    if (!scene) return;
    scene->addChild(layer);
    Director::getInstance()->replaceScene(scene);
}

}  // namespace

// init() is virtual and runs after the constructor, so its failure can be reported as nullptr. A
// caller gets an autoreleased scene and must hand it to the director or retain it before the
// autorelease pool is emptied.
HomeScene* HomeScene::create() {
    auto* scene = new HomeScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Not yet autoreleased at this point, so deleting it directly releases it once.
    delete scene;
    return nullptr;
}

HomeScene::~HomeScene() = default;

bool HomeScene::init() {
    if (!Scene::init()) return false;

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    // The listener is bound to this scene's place in the scene graph and is removed with it, which
    // is why its lambda may hold a plain `this`.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    GameAdmob* ads = GameAdmob::getInstance();
    // The ads object is a singleton and not part of this scene, so each new home screen sets both
    // banners itself.
    ads->hideBanner(kAdsHome);
    ads->showBanner(kAdsTopBanner);

    const Size design = Director::getInstance()->getWinSize();
    GMCommon* common = GMCommon::getInstance();

    // Each picture on this screen is optional: one that fails to load is left out and init() still
    // succeeds. The background goes in first so that everything added later is drawn over it.
    if (Sprite* background = Sprite::create("login_bg1.png")) {
        background->setPosition(Vec2(design.width * 0.5f, design.height * 0.5f));
        addChild(background);
        ScreenEdges::cover(background);
    }
    if (Sprite* top = Sprite::create("cao.png")) {
        // With the anchor at the top centre, (360, 1280) is the middle of the strip's upper edge
        // and the picture hangs down from there.
        top->setAnchorPoint(Vec2(0.5f, 1.f));
        top->setPosition(Vec2(360, 1280));
        addChild(top);
        ScreenEdges::pinTop(top);
        ScreenEdges::spanWidth(top);
    }
    if (Sprite* logo = GMImageManager::getInstance()->sprite(kKey_Button, "logo.png")) {
        logo->setPosition(Vec2(Director::getInstance()->getWinSize().width * 0.5f, 1120));
        addChild(logo);
        common->autoScaleNode(logo);
    }

    // The upper pair stands 160 points to either side of x 360 (200 and 520), and the two below
    // are centred on 360. These four pass false for autoScale; the bottom row passes true.
    addMenuButton("playnow.png", 200, 800, false, &HomeScene::onPlayNow);
    addMenuButton("level.png", 520, 800, false, &HomeScene::onLevels);
    addMenuButton("multplayer.png", 360, 600, false, &HomeScene::onMatchPlayer);
    addMenuButton("challenge.png", 360, 460, false, &HomeScene::onDailyChallenge);

    if (Sprite* bottom = Sprite::create("bg_bottom.png")) {
        bottom->setAnchorPoint(Vec2(0.5f, 0));
        // Anchored at its lower edge and set to y -50, the bar starts with its lowest 50 points
        // below the design area.
        bottom->setPosition(Vec2(design.width * 0.5f, -50));
        addChild(bottom);
        ScreenEdges::pinBottom(bottom);
        ScreenEdges::spanWidth(bottom);
    }

    // The service buttons stand on the bottom bar.
    constexpr float kRowY = 80, kFirstX = 90, kStep = 180;
    // The row's x values come out as 90, 270, 450 and 630, even about 360. The buttons are added
    // after the bar, so they are drawn on top of it.
    ScreenEdges::pinBottom(addMenuButton("settings.png", kFirstX, kRowY, true, &HomeScene::onSettings));
    ScreenEdges::pinBottom(addMenuButton("face.png", kFirstX + kStep, kRowY, true, &HomeScene::onFacebook));
    ScreenEdges::pinBottom(addMenuButton("video.png", kFirstX + 2 * kStep, kRowY, true, &HomeScene::onVideo));
    ScreenEdges::pinBottom(
        addMenuButton("moregame.png", kFirstX + 3 * kStep, kRowY, true, &HomeScene::onMoreGames));
    // Most players go from here to a board: its letter box's letters are drawn while the menu waits.
    WordFindWiew::drawLettersAhead(this, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return true;
}

// Both button states get the same frame, so pressing does not change the picture. The action is a
// pointer to a member function, which lets one touch handler serve every button of the menu.
GMButtonFrame* HomeScene::addMenuButton(const char* frame, float x, float y, bool autoScale,
                                        void (HomeScene::*action)()) {
    GMButtonFrame* button = GMButtonFrame::create();
    if (!button) return nullptr;
    button->loadFrameTextureNormal(kKey_Button, frame);
    button->loadFrameTexturePressed(kKey_Button, frame);
    button->setPosition(Vec2(x, y));
    // The click starts before the action because the action may replace this scene. The button is
    // a child of the scene whose `this` the handler holds.
    button->addTouchEventListener([this, action](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        playClick();
        (this->*action)();
    });
    addChild(button);
    if (autoScale) GMCommon::getInstance()->autoScaleNode(button);
    return button;
}

void HomeScene::goToGamePlay(bool online) {
    if (!online) {
        // The stored level is read at the moment of the tap, not when the menu was built.
        GMCommon::getInstance()->goToGameOffLine(UserData::getInstance()->getLevel());
        return;
    }
    // The match screen is built where the outcome screen's way to it is, so both open the same one.
    GMCommon::getInstance()->goToScreen(GMCommon::Screen::MATCH);
}

void HomeScene::onKeyReleased(KeyCode keyCode, Event*) {
    // There is no check for an open dialog here. One drawn above must stop the key itself, as
    // BackKeyHandler::attachClose() does, or the same key press also ends the application.
    if (keyCode == KeyCode::BACK) Director::getInstance()->end();
}

void HomeScene::onPlayNow() {
    goToGamePlay(false);
}

void HomeScene::onLevels() {
    showLayerScene(ChapterView::create());
}

void HomeScene::onMatchPlayer() {
    goToGamePlay(true);
}

void HomeScene::onDailyChallenge() {
    showLayerScene(DailyView::create());
}

void HomeScene::onSettings() {
    // A closed dialog is still a child, just hidden, so finding it by tag and showing it is enough
    // to open it again.
    Node* dialog = getChildByTag(kTagDialogSetting);
    if (dialog) {
        dialog->setVisible(true);
    } else {
        dialog = createSettingDialog();
        if (!dialog) return;
        // The tag is what the lookup above finds next time; without it each tap would add another
        // dialog.
        dialog->setTag(kTagDialogSetting);
        // The other children are added with the default z, so 10 puts the dialog above them
        // whatever was added later.
        addChild(dialog, 10);
    }
    const Size design = Director::getInstance()->getWinSize();
    // A slide still running from an earlier tap would go on setting the position against the new
    // one. The new start lies a full dialog width past the visible right edge, so the dialog is
    // wholly off the screen even if it is anchored at its right side.
    dialog->stopAllActions();
    // In from beyond the screen's right edge.
    dialog->setPosition(
        Vec2(ScreenEdges::visibleRect().getMaxX() + dialog->getContentSize().width, design.height * 0.5f));
    dialog->runAction(MoveTo::create(0.1f, Vec2(design.width * 0.5f, design.height * 0.5f)));
}

void HomeScene::onFacebook() {
    // When no layer can be had, the tap does nothing beyond its click.
    if (FacebookLayer* layer = FacebookLayer::getOrCreate(this)) layer->onShareLink(nullptr);
}

void HomeScene::onVideo() {
    // The screen shows no gold: the payment shows itself as a rising "+N" coin.
    GoldOffer::watchVideo();
    GameAnalytics::getInstance()->logEvent("Video success");
}

void HomeScene::onMoreGames() {
    Application* app = Application::getInstance();
    if (!app) {
        log("HomeScene: no application to open the store page with");
        return;
    }
    app->openURL(GameConfig::developerPageUrl());
}

// onSettings() gives the result its tag, z, position and slide, so an override has only to build
// the dialog.
Node* HomeScene::createSettingDialog() {
    return DialogSetting::create();
}
