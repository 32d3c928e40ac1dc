/*
 * Turns a percentage into a rectangle of the sprite's picture and has the sprite draw just that
 * piece. The setters clamp and store their input; shownPart() derives the normalised rectangle on
 * demand, and draw() scales it once to the picture and once to the timer's content size. The
 * sprite is reference-counted by hand, so changes of the pointer must go through setSprite().
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>

#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"

namespace engine {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new (std::nothrow) ProgressTimer();
    if (p && p->initWithSprite(sprite)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == sprite_) return;
    // The new sprite is retained before the old one is released, in case the old one was all that
    // kept it alive.
    if (sprite) sprite->retain();
    if (sprite_) sprite_->release();
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setMidpoint(const Vec2& m) {
    midpoint_ = {std::clamp(m.x, 0.f, 1.f), std::clamp(m.y, 0.f, 1.f)};
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
    rate_ = {std::clamp(r.x, 0.f, 1.f), std::clamp(r.y, 0.f, 1.f)};
}

void ProgressTimer::setPercentage(float percent) {
    percentage_ = std::clamp(percent, 0.f, 100.f);
}

// With midpoint (0, 0.5), rate (1, 0) and 25 %, x spans 0…0.25 and y stays 0…1. Reversed, 25 % is
// treated as 75 %.
Rect ProgressTimer::shownPart() const {
    const float alpha = (reverse_ ? 100.f - percentage_ : percentage_) / 100.f;
    const Vec2 rate = type_ == Type::BAR ? rate_ : Vec2{1, 1};
    auto axis = [alpha](float mid, float r, float& lo, float& hi) {
        const float extent = (1 - r) + alpha * r;  // fraction of the axis shown
        // With midpoint 0.5 and extent 0.4 this gives 0.3…0.7; with midpoint 1 it gives 0.6…1.
        lo = mid - extent * mid;                   // grows away from the midpoint, in proportion to each side
        hi = lo + extent;
        // For clamped inputs the span already fits 0…1, so these lines only absorb rounding.
        if (hi > 1) lo -= hi - 1, hi = 1;
        if (lo < 0) hi -= lo, lo = 0;
        hi = std::min(hi, 1.f);
    };
    float x0, x1, y0, y1;
    axis(midpoint_.x, rate.x, x0, x1);
    axis(midpoint_.y, rate.y, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string ProgressTimer::getDumpImage() const {
    return sprite_ ? sprite_->getDumpImage() : std::string();
}

void ProgressTimer::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t) {
    if (!renderer || !sprite_) return;
    const Rect part = shownPart();
    if (part.size.width <= 0 || part.size.height <= 0) return;
    // A sprite without a frame gives an empty source part, which drawPicturePart() skips.
    const Size os = sprite_->getSpriteFrame() ? sprite_->getSpriteFrame()->getOriginalSize() : Size::ZERO;
    const Size cs = getContentSize();
    Rect sub(part.origin.x * os.width, part.origin.y * os.height, part.size.width * os.width,
             part.size.height * os.height);
    Rect dest(part.origin.x * cs.width, part.origin.y * cs.height, part.size.width * cs.width,
              part.size.height * cs.height);
    sprite_->drawPicturePart(renderer, nodeToWorld, sub, dest,
                             Color4B(getDisplayedColor(), getDisplayedOpacity()));
}

}  // namespace engine
