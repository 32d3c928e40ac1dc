/*
 * Builds a level row that starts out locked and is upgraded by at most one state call. init()
 * fixes the row's size from the locked picture, setLevel() stores the number, and setFinished() or
 * setPlaying() then lights the row and adds a button. setLevel() has to come first, because the
 * button copies the number when it is made.
 */
#include "game/screens/ItemLevel.h"

#include <cstdio>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/GMImageViewFrame.h"

using namespace engine;

bool ItemLevel::init() {
    if (!Layout::init()) return false;
    picture = GMImageViewFrame::create();
    if (!picture) return false;
    addChild(picture);
    setPicture("anse.png");
    setContentSize(picture->getContentSize());
    return true;
}

// The position is worked out again because the new frame may differ in size. The picture sits 20
// points right of centre on its own size; the row's content size is left alone.
void ItemLevel::setPicture(const char* frame) {
    pictureFrame_ = frame;
    picture->loadFrameTexture(kKey_Stage, pictureFrame_);
    const Size size = picture->getContentSize();
    picture->setPosition(Vec2(size.width * 0.5f + 20, size.height * 0.5f));
}

void ItemLevel::setLevel(int value) {
    level = value;
    char text[32];
    std::snprintf(text, sizeof text, "Level %d", level);
    if (Label* label = Label::createWithTTF(text, kFontAmerican, 30, Size::ZERO, TextHAlignment::CENTER)) {
        label->setTextColor(Color4B(74, 52, 13, 255));
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setPosition(Vec2(70, getContentSize().height * 0.5f));
        addChild(label);
    }
}

void ItemLevel::setFinished() {
    const Size size = getContentSize();
    // The lit look is loaded into the existing background child, so the mark stays above it
    // although it is added first.
    if (Sprite* mark = GMImageManager::getInstance()->sprite(kKey_Stage, "finish.png")) {
        mark->setPosition(Vec2(size.width * 0.55f, size.height * 0.5f));
        addChild(mark);
    }
    addStartButton("restart.png", "restart_1.png");
}

void ItemLevel::setPlaying() {
    addStartButton("start.png", "start_1.png");
}

void ItemLevel::addStartButton(const char* normal, const char* pressed) {
    setPicture("ch_light.png");
    // A second call may change the background but keeps the first button, with its pictures and
    // its target level.
    if (button_) return;
    GMButtonFrame* button = GMButtonFrame::create();
    if (!button) return;
    button->loadFrameTextureNormal(kKey_Stage, normal);
    button->loadFrameTexturePressed(kKey_Stage, pressed);
    const Size size = getContentSize();
    button->setPosition(Vec2(size.width * 0.85f, size.height * 0.5f));
    // Copying the number keeps the handler independent of the row, which may go away when the game
    // screen opens.
    const int target = level;
    button->addTouchEventListener([target](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        SoundGame* sound = SoundGame::getInstance();
        if (sound->getSoundOn()) sound->playEffect(kSoundButton);
        GMCommon::getInstance()->goToGameOffLine(target);
    });
    addChild(button);
    button_ = button;
}
