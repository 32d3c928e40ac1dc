/*
 * Draws a letter slot as a box with two child pictures, a background and a letter, made on the
 * first reveal and afterwards only shown or hidden. The letter must be stored before a reveal,
 * because the picture's file name is built from it. A reveal starts a pop whose end launches the
 * star burst; hiding the letter cancels both. Revealing leaves the found flag alone, so the caller
 * sets it.
 */
#include "game/board/WordFill.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

constexpr int kStarCount = 100;

// Letter "a" gives "a.png"; setWord accepts one byte only, so the name fits the buffer easily.
std::string letterFrameName(const std::string& letter) {
    char name[16];
    std::snprintf(name, sizeof name, "%s.png", letter.c_str());
    return name;
}

// Keeps `sprite` (a child of the slot) showing `frame`, creating it on first use.
Sprite* showFrame(Node* slot, Sprite* sprite, const std::string& frameName) {
    // When the frame is missing, a sprite that already exists keeps its old picture.
    SpriteFrame* frame = GMImageManager::getInstance()->spriteFrame(kKey_Word, frameName);
    if (!sprite) {
        sprite = GMImageManager::getInstance()->sprite(kKey_Word, frameName);
        if (!sprite) return nullptr;
        slot->addChild(sprite);
    } else if (frame) {
        sprite->setSpriteFrame(frame);
    }
    return sprite;
}

}  // namespace

bool WordFill::init() {
    // initWithSpriteFrame would call init() again: initialise the node, then give it its picture.
    if (!Scale9Sprite::init()) return false;
    // A slot without its picture is still a slot (the manager logs the missing frame once).
    if (SpriteFrame* frame = GMImageManager::getInstance()->frameOrReport(kKey_Word, "bg_w_show.png"))
        setSpriteFrame(frame);
    setIsFounded(false);
    // Set after the picture, so the slot has this size whatever the picture measures, or without
    // one.
    setContentSize(Size(kSlotSize, kSlotSize));
    return true;
}

// Does nothing before the first reveal and does not keep the value, so callers set the opacity
// after showWordTexture.
void WordFill::setOpacity(uint8_t opacity) {
    if (letterSprite_) letterSprite_->setOpacity(opacity);
    if (backSprite_) backSprite_->setOpacity(opacity);
}

void WordFill::setWord(const std::string& letter) {
    std::string lower = letter;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A rejected string leaves the previous letter in place.
    if (lower.size() != 1) {
        log("Error length Word");
        return;
    }
    word_ = lower;
}

void WordFill::showWordTexture() {
    backSprite_ = showFrame(this, backSprite_, "bg_word_on_board.png");
    letterSprite_ = showFrame(this, letterSprite_, letterFrameName(word_));
    for (Sprite* s : {backSprite_, letterSprite_}) {
        if (!s) continue;
        s->setVisible(true);
        s->setContentSize(getContentSize());
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(Vec2::ZERO);
    }
    if (!letterSprite_) return;
    // A pop still running from an earlier reveal would otherwise continue beside the new one and
    // launch a second burst.
    letterSprite_->stopAllActions();
    letterSprite_->setScale(0.2f);
    letterSprite_->runAction(
        Sequence::create(ScaleTo::create(0.1f, 1.0f), CallFunc::create([this] { runParticale(); })));
}

void WordFill::hideWordTexture() {
    for (Sprite* s : {backSprite_, letterSprite_}) {
        if (!s) continue;
        // Stopping the letter's pop also drops its closing callback, which would launch stars over
        // the empty box.
        s->stopAllActions();
        s->setVisible(false);
    }
    if (particle_) {
        particle_->removeFromParent();
        particle_ = nullptr;
    }
    setIsFounded(false);
}

void WordFill::runParticale() {
    if (particle_) {
        particle_->removeFromParent();
        particle_ = nullptr;
    }
    ParticleSystemQuad* p = ParticleSystemQuad::createWithTotalParticles(kStarCount);
    if (!p) return;
    p->setTexture(Director::getInstance()->getTextureCache()->addImage(kStarPicture));
    p->setDuration(0.2f);
    p->setEmitterMode(ParticleSystemQuad::Mode::GRAVITY);
    p->setGravity(Vec2::ZERO);
    p->setSpeed(160);
    p->setSpeedVar(20);
    p->setRadialAccel(-120);
    p->setRadialAccelVar(0);
    p->setTangentialAccel(30);
    p->setTangentialAccelVar(0);
    p->setAngle(90);
    p->setAngleVar(360);
    p->setPosVar(Vec2::ZERO);
    p->setLife(1);
    p->setLifeVar(1);
    p->setStartSize(30);
    p->setStartSizeVar(0);
    p->setEndSize(ParticleSystemQuad::kStartSizeEqualToEndSize);
    p->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    p->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    p->setEndColor(Color4F(0.1f, 0.1f, 0.1f, 0.2f));
    p->setEndColorVar(Color4F(0.1f, 0.1f, 0.1f, 0.2f));
    p->setStartSpin(0);
    p->setStartSpinVar(0);
    p->setEndSpin(0);
    p->setEndSpinVar(1000);
    // 100 particles / 1 s of life = 100 a second, so the 0.2 s of emission launches about 20
    // stars.
    p->setEmissionRate(p->getTotalParticles() / p->getLife());
    p->setBlendAdditive(false);
    Size size = getContentSize();
    p->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(p, 10);
    // Kept until the next burst or hide; an emitter that removed itself when finished would leave
    // this pointer dangling.
    particle_ = p;
}
