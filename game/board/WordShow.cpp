#include "game/board/WordShow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

// The stand-ins of a tile whose pictures are missing: a light square, a darker tint while selected, and
// the letter in the game's serif font, sized to a share of the tile.
const Color4B kPlainTile(236, 214, 170, 255);
const Color4B kPlainSelect(120, 80, 30, 110);
const Color4B kPlainInk(70, 42, 16, 255);
constexpr float kPlainLetterPoints = 64.f;
constexpr float kPlainLetterShare = 0.6f;
constexpr float kPlainInset = 0.04f;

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
    // A tile without its pictures is still a tile: its letter is what the board plays with, and plain
    // stand-ins (a square, a tint, the letter in a font) show it to the player.
    if (SpriteFrame* frame = wordFrame("bg_word_on_board.png")) {
        setSpriteFrame(frame);
    } else if ((plainBack_ = LayerColor::create(kPlainTile))) {
        addChild(plainBack_, -1);
    }
    if (!wordFrame("bg_word_on_board_press.png") && (plainSelect_ = LayerColor::create(kPlainSelect))) {
        plainSelect_->setVisible(false);
        addChild(plainSelect_, 1);
    }
    selectedSprite_ = wordSprite("bg_word_on_board_press.png");
    letterSprite_ = wordSprite("a.png");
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
    // The letter belongs to the tile even when its picture is missing, so the word can still be spelled;
    // the placeholder picture is hidden rather than shown as a wrong letter.
    word_ = lower;
    char name[8];
    std::snprintf(name, sizeof name, "%s.png", lower.c_str());
    SpriteFrame* frame = wordFrame(name);
    if (!frame) {
        letterSprite_->setVisible(false);
        showPlainLetter();
        return;
    }
    if (plainLetter_) plainLetter_->setVisible(false);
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
    // The plain squares stay a little inside the cell, so neighbouring tiles read as separate tiles.
    const float inset = size.width * kPlainInset;
    for (Node* plain : {plainBack_, plainSelect_}) {
        if (!plain) continue;
        plain->setPosition(Vec2(inset, inset));
        plain->setContentSize(
            Size(std::max(size.width - 2 * inset, 0.f), std::max(size.height - 2 * inset, 0.f)));
    }
    if (plainLetter_) {
        plainLetter_->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        plainLetter_->setScale(size.height * kPlainLetterShare / kPlainLetterPoints);
    }
}

void WordShow::showPlainLetter() {
    std::string shown = word_;
    std::transform(shown.begin(), shown.end(), shown.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!plainLetter_) {
        plainLetter_ = Label::createWithTTF(shown, kFontAmerican, kPlainLetterPoints);
        if (!plainLetter_) return;  // no font either: the tile plays without showing its letter
        plainLetter_->setTextColor(kPlainInk);
        addChild(plainLetter_, 2);
        setSize(getContentSize());
    } else {
        plainLetter_->setString(shown);
    }
    plainLetter_->setVisible(true);
}

void WordShow::setTextureSelected(bool on) {
    selectedSprite_->setVisible(on);
    if (plainSelect_) plainSelect_->setVisible(on);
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
    if (plainBack_) plainBack_->setGlobalZOrder(above ? 100 : 0);
    selectedSprite_->setGlobalZOrder(above ? 101 : 0);
    if (plainSelect_) plainSelect_->setGlobalZOrder(above ? 101 : 0);
    pathPiece_->setGlobalZOrder(above ? 101 : 0);
    letterSprite_->setGlobalZOrder(above ? 102 : 0);
    if (plainLetter_) plainLetter_->setGlobalZOrder(above ? 102 : 0);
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
