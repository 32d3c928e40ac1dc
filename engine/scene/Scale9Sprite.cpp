/*
 * Slices a sprite's picture into a 3 × 3 grid and draws the cells with the base class's
 * drawPicturePart(). The factories run an init function and then apply any cap insets, since the
 * default insets are computed from the frame. Insets are stored as given and limited to the
 * picture only when drawing, so they survive a swap to a smaller frame and back. They measure y
 * from the top, while the grid in draw() runs upwards.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() {
    return make9([](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return make9([&](Scale9Sprite* s) { return s->initWithFile(file); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return make9([&](Scale9Sprite* s) {
        if (!s->initWithFile(file, rect)) return false;
        s->setCapInsets(capInsets);
        return true;
    });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make9([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return make9([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return make9([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets) {
    return make9([&](Scale9Sprite* s) {
        if (!s->initWithSpriteFrameName(frameName)) return false;
        s->setCapInsets(capInsets);
        return true;
    });
}

// Declaring the two-argument overload hides the base's one-argument version, so it is declared
// again and forwarded here.
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    return Sprite::initWithSpriteFrame(frame);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!Sprite::initWithSpriteFrame(frame)) return false;
    // Must follow the base call: passing Rect::ZERO computes the default from the frame's size.
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A nine-patch keeps its size when its picture changes (a background swapping frames), unless it had
    // none.
    const bool hadPicture = getSpriteFrame() != nullptr;
    // Copied first, because the base call sets the content size to the new picture's original
    // size.
    const Size size = getContentSize();
    Sprite::setSpriteFrame(frame);
    if (hadPicture && frame) Node::setContentSize(size);
    // Also runs during initialisation, since the base init functions set their frame through this
    // virtual method.
    if (!insetsGiven_) insets_ = defaultInsets();
}

Size Scale9Sprite::getOriginalSize() const {
    return getSpriteFrame() ? getSpriteFrame()->getOriginalSize() : Size::ZERO;
}

Rect Scale9Sprite::defaultInsets() const {
    Size os = getOriginalSize();
    return {os.width / 3, os.height / 3, os.width / 3, os.height / 3};
}

// A zero rectangle is the marker for "not given", which lets setSpriteFrame() recompute the thirds
// for later pictures.
void Scale9Sprite::setCapInsets(const Rect& insets) {
    insetsGiven_ = !(insets == Rect::ZERO);
    insets_ = insetsGiven_ ? insets : defaultInsets();
}

Rect Scale9Sprite::clampedInsets() const {
    Size os = getOriginalSize();
    Rect r = insets_;
    // The origin is limited first because the room left for the size depends on it: in a picture
    // 30 wide, x 20 with width 20 becomes x 20 with width 10.
    r.origin.x = std::clamp(r.origin.x, 0.f, os.width);
    r.origin.y = std::clamp(r.origin.y, 0.f, os.height);
    r.size.width = std::clamp(r.size.width, 0.f, os.width - r.origin.x);
    r.size.height = std::clamp(r.size.height, 0.f, os.height - r.origin.y);
    return r;
}

void Scale9Sprite::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) {
    if (!getSpriteFrame() || !renderer) return;
    if (type_ == RenderingType::SIMPLE) {
        Sprite::draw(renderer, nodeToWorld, flags);
        return;
    }
    const Size os = getOriginalSize();
    const Size cs = getContentSize();
    const Rect in = clampedInsets();
    // Source columns and rows in picture points (y up): left | centre | right, bottom | centre | top.
    float sl = in.getMinX(), sr = os.width - in.getMaxX();
    float st = in.getMinY(), sb = os.height - in.getMaxY();
    float dl = sl, dr = sr, dt = st, db = sb;
    // Margins of 10 + 10 in a width of 10 give k = 0.5, so each becomes 5 and the centre column
    // vanishes. Each axis shrinks by its own factor.
    if (dl + dr > cs.width && dl + dr > 0) {
        float k = cs.width / (dl + dr);
        dl *= k, dr *= k;
    }
    if (dt + db > cs.height && dt + db > 0) {
        float k = cs.height / (dt + db);
        dt *= k, db *= k;
    }
    // Cell borders: a picture 30 wide with default insets and a content width of 100 has source
    // borders 0, 10, 20, 30 and target borders 0, 10, 90, 100.
    const float srcX[4] = {0, sl, os.width - sr, os.width};
    const float srcY[4] = {0, sb, os.height - st, os.height};
    const float dstX[4] = {0, dl, cs.width - dr, cs.width};
    const float dstY[4] = {0, db, cs.height - dt, cs.height};
    const Color4B color = quadColor();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Rect sub(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            Rect dest(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            // Empty cells are normal, for example when an inset touches the picture's edge.
            if (sub.size.width <= 0 || sub.size.height <= 0 || dest.size.width <= 0 || dest.size.height <= 0)
                continue;
            // Edges and centre stretch by design; the corners show the picture's true scale.
            renderer->setStretchedParts(row == 1 || col == 1);
            drawPicturePart(renderer, nodeToWorld, sub, dest, color);
        }
    // The flag is renderer state, so it is cleared for whatever is drawn next.
    renderer->setStretchedParts(false);
}

}  // namespace engine
