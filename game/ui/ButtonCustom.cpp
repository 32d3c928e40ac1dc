/*
 * A button that tracks one finger from press to release and runs its callback when that finger
 * lifts inside the normal picture. Its parts are children found by tag, laid out around (0, 0) as
 * the middle of the button. loadTextures() has to come before the side pictures, because it sets
 * the content size they are placed by.
 */
#include "game/ui/ButtonCustom.h"

#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"

using namespace engine;

bool ButtonCustom::init() {
    if (!Layer::init()) return false;
    // The size stays zero until loadTextures() takes it from the normal picture.
    setContentSize(Size::ZERO);
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool ButtonCustom::hits(const Vec2& location) const {
    Node* normal = getChildByTag(kTagNormal);
    if (!normal || !isVisible()) return false;
    // The bounding box is in this layer's coordinates, so the touch is converted to them first.
    // The picture's own visibility is not tested, as showPressed() hides it during a press and the
    // release must still count as a hit.
    return normal->getBoundingBox().containsPoint(convertToNodeSpace(location));
}

void ButtonCustom::showPressed(bool pressed) {
    pressed_ = pressed;
    if (Node* normal = getChildByTag(kTagNormal)) {
        normal->setOpacity(pressed ? 200 : 255);
        normal->setVisible(!pressed);
    }
    if (Node* down = getChildByTag(kTagPressed)) down->setVisible(pressed);
}

void ButtonCustom::onTouchesBegan(const std::vector<Touch*>& touches, Event* /*event*/) {
    // While one finger holds the button, further fingers are ignored and cannot take over the
    // press.
    if (pressed_) return;
    for (Touch* touch : touches) {
        if (hits(touch->getLocation())) {
            // The id lets the release be matched to this finger when several touches arrive
            // together.
            pressTouchId_ = touch->getId();
            showPressed(true);
            return;
        }
    }
}

void ButtonCustom::onTouchesEnded(const std::vector<Touch*>& touches, Event* /*event*/) {
    if (!pressed_) return;
    for (Touch* touch : touches) {
        if (touch->getId() != pressTouchId_) continue;
        const bool inside = hits(touch->getLocation());
        // The press is cleared before the callback runs, so the button is ready again even if the
        // callback shows another screen or leaves this one in place.
        showPressed(false);
        pressTouchId_ = -1;
        if (inside && callBackTouchEvent_) {
            std::function<void()> callback = callBackTouchEvent_;  // it may replace itself or the screen
            callback();
        }
        // No member is used after the callback, which may have led to this button's removal.
        return;
    }
}

// A cancelled press restores the look and forgets the finger without running the callback.
void ButtonCustom::onTouchesCancelled(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (Touch* touch : touches) {
        if (pressed_ && touch->getId() == pressTouchId_) {
            showPressed(false);
            pressTouchId_ = -1;
        }
    }
}

void ButtonCustom::loadTextures(Node* normal, Node* pressed) {
    if (!normal || !pressed) log("ButtonCustom: background picture missing");
    if (normal) {
        addChild(normal, 0, kTagNormal);
        // Only the normal picture sets the size; without it hits() is false and the button cannot
        // be pressed.
        setContentSize(normal->getContentSize());
    }
    if (pressed) {
        addChild(pressed, 0, kTagPressed);
        pressed->setVisible(false);
    }
}

void ButtonCustom::loadTextureLeft(Sprite* sprite) {
    if (!sprite) return;
    // Places the centre 0.4 of the picture's width in from the left edge, so a tenth of it sticks
    // out. For a button 300 wide and a picture 50 wide, x is 20 - 150 = -130.
    sprite->setPosition(sprite->getContentSize().width * 0.4f - getContentSize().width * 0.5f, 0);
    addChild(sprite);
    GMCommon::getInstance()->autoScaleNode(sprite);
}

void ButtonCustom::loadTextureRight(Sprite* sprite) {
    if (!sprite) return;
    sprite->setPosition(getContentSize().width * 0.5f - sprite->getContentSize().width * 0.4f, 0);
    addChild(sprite, 0, kTagRight);
    GMCommon::getInstance()->autoScaleNode(sprite);
}

void ButtonCustom::setPositionTextureRight(const Vec2& offset) {
    Node* right = getChildByTag(kTagRight);
    if (!right) return;
    // Counted from the default place, not from the present one, so repeated calls do not add up:
    // at widths 300 and 50, an offset x of 10 gives 150 - 20 + 10 = 140 each time.
    right->setPositionX(getContentSize().width * 0.5f - right->getContentSize().width * 0.4f + offset.x);
}

void ButtonCustom::setTitleTextBitmapFont(const std::string& text, const std::string& fontFile) {
    // A title that exists just gets the new text; its font, scale and position stay, and fontFile
    // is not used.
    if (auto* title = dynamic_cast<Label*>(getChildByTag(kTagTitle))) {
        title->setString(text);
        return;
    }
    Label* title = Label::createWithBMFont(fontFile, text, TextHAlignment::LEFT, 0, Vec2::ZERO);
    if (!title) {
        log("ButtonCustom: bitmap font %s not available", fontFile.c_str());
        return;
    }
    title->setPosition(-5, 0);
    title->setScale(0.9f);
    addChild(title, 0, kTagTitle);
}

void ButtonCustom::setPositionTitleTextBitmapFont(const Vec2& position) {
    // Works on an existing title, so it has to follow setTitleTextBitmapFont(), which puts a new
    // title at (-5, 0).
    if (Node* title = getChildByTag(kTagTitle)) title->setPosition(position);
}

std::string ButtonCustom::getTitleText() const {
    auto* title = dynamic_cast<Label*>(getChildByTag(kTagTitle));
    return title ? title->getString() : std::string();
}
