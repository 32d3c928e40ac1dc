/*
 * Builds a chapter row in two steps: init() loads the locked picture and takes the row's size from
 * it, then setChapter() compares the chapter with the stored level, changes the picture and places
 * the label by that size.
 */
#include "game/screens/ItemChaper.h"

#include <cstdio>

#include "engine/scene/Label.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/ui/GMImageViewFrame.h"

using namespace engine;

bool ItemChaper::init() {
    if (!Layout::init()) return false;
    picture = GMImageViewFrame::create();
    if (!picture) return false;
    pictureFrame_ = "guanqia_lock.png";
    picture->loadFrameTexture(kKey_Stage, pictureFrame_);
    const Size size = picture->getContentSize();
    picture->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(picture);
    setContentSize(size);
    return true;
}

void ItemChaper::setChapter(int value) {
    chapter = value;
    // Chapters hold five levels, and integer division finds the one in play: level 5 gives 4 / 5 +
    // 1 = 1, level 6 gives 5 / 5 + 1 = 2.
    const int openChapter = (UserData::getInstance()->getLevel() - 1) / 5 + 1;
    // A later chapter matches neither case and keeps the locked frame set by init().
    if (chapter < openChapter) {
        pictureFrame_ = "guanqia_clear.png";
    } else if (chapter == openChapter) {
        pictureFrame_ = "guanqia.png";
    }
    picture->loadFrameTexture(kKey_Stage, pictureFrame_);

    char text[32];
    std::snprintf(text, sizeof text, "Chapter %d", chapter);
    if (Label* label = Label::createWithTTF(text, kFontAmerican, 32, Size::ZERO, TextHAlignment::CENTER)) {
        label->setTextColor(Color4B(74, 52, 13, 255));
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setPosition(Vec2(50, 10 + getContentSize().height * 0.5f));
        addChild(label);
    }
}
