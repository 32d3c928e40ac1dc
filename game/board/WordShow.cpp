#include "game/board/WordShow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

std::string toLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

SpriteFrame* wordFrame(const std::string& name) {
    return GMImageManager::getInstance()->frameOrReport(kKey_Word, name);
}

// The picture of `frame` of the word sheet, or an empty sprite holding its place when the frame is
// missing (the manager has said so once): the tile works the same without it.
Sprite* wordSprite(const std::string& frame) {
    Sprite* sprite = GMImageManager::getInstance()->sprite(kKey_Word, frame);
    return sprite ? sprite : Sprite::create();
}

}  // namespace

bool WordShow::init() {
    // initWithSpriteFrame would call init() again: initialise the node, then give it its picture.
    if (!Scale9Sprite::init()) return false;
    // A tile without its pictures is still a tile: its letter is what the board plays with.
    if (SpriteFrame* frame = wordFrame("bg_word_on_board.png")) setSpriteFrame(frame);
    selectedSprite_ = wordSprite("bg_word_on_board_press.png");
    letterSprite_ = wordSprite("a.png");
    if (!selectedSprite_ || !letterSprite_) return false;
    selectedSprite_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    selectedSprite_->setPosition(Vec2::ZERO);
    selectedSprite_->setVisible(false);
    addChild(selectedSprite_);
    letterSprite_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    letterSprite_->setPosition(Vec2::ZERO);
    addChild(letterSprite_);
    return true;
}

void WordShow::setWordTexture(const std::string& letter) {
    std::string lower = toLower(letter);
    if (lower.size() != 1) {
        log("Error length Word");
        return;
    }
    // The letter belongs to the tile even when its picture is missing, so the word can still be spelled;
    // the placeholder picture is hidden rather than shown as a wrong letter.
    word_ = lower;
    char name[8];
    std::snprintf(name, sizeof name, "%s.png", lower.c_str());
    SpriteFrame* frame = wordFrame(name);
    if (!frame) {
        letterSprite_->setVisible(false);
        return;
    }
    letterSprite_->setVisible(true);
    Size size = letterSprite_->getContentSize();
    letterSprite_->setSpriteFrame(frame);
    letterSprite_->setContentSize(size);
}

void WordShow::setSize(const Size& size) {
    setContentSize(size);
    selectedSprite_->setContentSize(size);
    letterSprite_->setContentSize(size);
}

void WordShow::setTextureSelected(bool on) {
    selectedSprite_->setVisible(on);
}

void WordShow::resetWord() {
    setIsSelect(false);
    setTextureSelected(false);
}

void WordShow::setPositionG(const Vec2& target) {
    setPosition(Vec2(target.x, Director::getInstance()->getVisibleSize().height));
    runActionGravity(kDropInSeconds, target);
}

void WordShow::runActionGravity(float seconds, const Vec2& target) {
    Action* move = Sequence::create(MoveTo::create(seconds, target));
    move->setTag(kTagMove);
    runAction(move);
}

void WordShow::snapTo(const Vec2& cell) {
    stopAllActions();
    setPosition(cell);
}

void WordShow::runActionFounded(const Vec2& target, std::function<void()> done) {
    if (getNumberOfRunningActions() > 0) return;
    // Children of the clipping node: a global z above everything lets the tile leave the board's area.
    setGlobalZOrder(100);
    selectedSprite_->setGlobalZOrder(101);
    letterSprite_->setGlobalZOrder(102);
    runAction(Sequence::create(ScaleBy::create(0.08f, 1.2f),
                               Spawn::create(RotateBy::create(0.6f, 360.0f), ScaleBy::create(0.8f, 0.0f),
                                             MoveTo::create(0.6f, target)),
                               CallFunc::create(std::move(done))));
}

Rect WordShow::getBox() const {
    Rect box = getBoundingBox();
    float inset = 0.2f * box.size.height;
    // Built in the tile's own space so that its position (and any scale) carries over to the hit area.
    Rect local(inset, inset, box.size.width - 2 * inset, box.size.height - 2 * inset);
    return getNodeToParentTransform().apply(local);
}
