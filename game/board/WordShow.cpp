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
    return GMImageManager::getInstance()->spriteFrame(kKey_Word, name);
}

}  // namespace

bool WordShow::init() {
    SpriteFrame* frame = wordFrame("bg_word_on_board.png");
    // initWithSpriteFrame would call init() again: initialise the node, then give it its picture.
    if (!frame || !Scale9Sprite::init()) {
        log("WordShow: tile background \"bg_word_on_board.png\" missing");
        return false;
    }
    setSpriteFrame(frame);
    selectedSprite_ = GMImageManager::getInstance()->sprite(kKey_Word, "bg_word_on_board_press.png");
    letterSprite_ = GMImageManager::getInstance()->sprite(kKey_Word, "a.png");
    if (!selectedSprite_ || !letterSprite_) return false;
    selectedSprite_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    selectedSprite_->setPosition(Vec2::ZERO);
    selectedSprite_->setVisible(false);
    addChild(selectedSprite_);
    // Between the overlay and the letter: the path line runs over the pictures, under the letters.
    pathPiece_ = WordPathPiece::create();
    if (!pathPiece_) return false;
    addChild(pathPiece_);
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
    std::string fileName(lower.size() + 4, '\0');
    std::snprintf(fileName.data(), fileName.size() + 1, "%s.png", lower.c_str());
    const char* name = fileName.c_str();
    // The letter belongs to the tile even when its picture is missing, so the word can still be spelled;
    // the placeholder picture is hidden rather than shown as a wrong letter.
    word_ = lower;
    SpriteFrame* frame = wordFrame(name);
    if (!frame) {
        log("Sprite with resource [%s::%s] not created.", kKey_Word, name);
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
    pathPiece_->setContentSize(size);
    letterSprite_->setContentSize(size);
}

void WordShow::setTextureSelected(bool on) {
    selectedSprite_->setVisible(on);
}

void WordShow::resetWord() {
    setIsSelect(false);
    setTextureSelected(false);
    pathPiece_->clearLinks();
}

void WordShow::setPositionG(const Vec2& target) {
    setPosition(Vec2(target.x, Director::getInstance()->getWinSize().height));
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
    setScale(1.0f);
    setDrawnAbove(false);
}

void WordShow::runActionReturn(const Vec2& from, const Vec2& cell, float seconds) {
    setPosition(from);
    setScale(0.2f);
    setDrawnAbove(true);
    Action* move = Sequence::create(MoveTo::create(seconds, cell));
    move->setTag(kTagMove);
    runAction(move);
    // Apart from the move: a fall that replaces the move must not leave the tile drawn above dialogs.
    runAction(
        Sequence::create(ScaleTo::create(seconds, 1.0f), CallFunc::create([this] { setDrawnAbove(false); })));
}

void WordShow::setDrawnAbove(bool above) {
    setGlobalZOrder(above ? 100 : 0);
    selectedSprite_->setGlobalZOrder(above ? 101 : 0);
    pathPiece_->setGlobalZOrder(above ? 101 : 0);
    letterSprite_->setGlobalZOrder(above ? 102 : 0);
}

void WordShow::runActionFounded(const Vec2& target, std::function<void()> done) {
    if (getNumberOfRunningActions() > 0) return;
    pathPiece_->clearLinks();
    // Children of the clipping node: a global z above everything lets the tile leave the board's area.
    setDrawnAbove(true);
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
