#include "game/screens/ItemViewTutorial.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"

using namespace engine;

ItemViewTutorial::~ItemViewTutorial() = default;

bool ItemViewTutorial::init() {
    if (!Layout::init()) return false;
    setContentSize(Size(kWidth, kHeight));
    return true;
}

void ItemViewTutorial::setContentImg(const std::string& file) {
    Sprite* picture = Sprite::create(file);
    if (!picture) {
        log("ItemViewTutorial: no picture %s", file.c_str());
        return;
    }
    picture->setPosition(Vec2(kWidth * 0.5f, 400));
    addChild(picture);
    GMCommon::getInstance()->autoScaleNode(picture);
}

void ItemViewTutorial::setTitle(const std::string& text) {
    Label* title = Label::createWithTTF(text, kFontAmerican, 38, Size::ZERO, TextHAlignment::CENTER);
    if (!title) return;
    title->setTextColor(Color4B::WHITE);
    title->setPosition(Vec2(kWidth * 0.5f, 650));
    addChild(title);
}

void ItemViewTutorial::setContentText(const std::string& text) {
    // A box as wide as the page, moved 20 points right, would run past the page into the next one:
    // the box keeps the 20-point indent on both sides instead.
    Label* body = Label::createWithTTF(text, kFontAmerican, 26, Size(kWidth - 2 * kTextIndent, 160),
                                       TextHAlignment::LEFT, TextVAlignment::CENTER);
    if (!body) return;
    body->setTextColor(Color4B::WHITE);
    body->setPosition(Vec2(kWidth * 0.5f, 150));
    addChild(body);
}
