/*
 * Shows a picture, or part of one, as a single textured quad. Files, textures and frame names are
 * all reduced to a SpriteFrame that goes through setSpriteFrame(), which also sets the content
 * size and clears the remembered file name. Callers that want a file name kept must therefore
 * store it after that call. draw() picks the target rectangle and drawPicturePart() does the
 * trimming, flipping and vertex work.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite* Sprite::create() {
    return make([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& file) {
    return make([&](Sprite* s) { return s->initWithFile(file); });
}
Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return make([&](Sprite* s) { return s->initWithFile(file, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return make([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return make([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return make([&](Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}

Sprite::~Sprite() = default;

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    if (file.empty()) {
        log("Sprite: no image file given");
        return false;
    }
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        log("Sprite: cannot create a sprite from \"%s\"", file.c_str());
        return false;
    }
    if (!initWithTexture(t)) return false;
    // Stored last, because setting the frame inside initWithTexture() clears it.
    fileName_ = file;
    return true;
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        log("Sprite: cannot create a sprite from \"%s\"", file.c_str());
        return false;
    }
    if (!initWithTexture(t, rect)) return false;
    fileName_ = file;
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

// The other texture and file initialisers end here, and init() runs here once on their behalf. The
// frame gets a zero offset and an original size equal to the rectangle, so it counts as untrimmed.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture || !init()) return false;
    SpriteFrame* f = SpriteFrame::createWithTexture(texture, rect, rotated, Vec2::ZERO, rect.size);
    if (!f) return false;
    // Virtual call: a subclass that overrides setSpriteFrame() sees the first picture too.
    setSpriteFrame(f);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: no sprite frame given");
        return false;
    }
    if (!init()) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!f) {
        log("Sprite: sprite frame \"%s\" not found", frameName.c_str());
        return false;
    }
    // A frame found by name takes the same route as one passed in, including the init() call.
    return initWithSpriteFrame(f);
}

// A null frame removes the picture but leaves the content size as it was.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = RefPtr<SpriteFrame>(frame);
    fileName_.clear();
    // The qualified call goes straight to Node's version and skips any override of
    // setContentSize().
    if (frame) Node::setContentSize(frame->getOriginalSize());
}

// An unknown name is logged and the current picture stays.
void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!f) {
        log("Sprite: sprite frame \"%s\" not found", frameName.c_str());
        return;
    }
    setSpriteFrame(f);
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        frame_.reset();
        fileName_.clear();
        return;
    }
    // Setting the texture already in use changes nothing, so a frame showing only part of it keeps
    // its rectangle.
    if (getTexture() == texture) return;
    std::string path = texture->getPath();
    setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())));
    // Only the last path component is remembered: "ui/button.png" becomes "button.png", and a path
    // without a slash is kept whole.
    size_t slash = path.find_last_of('/');
    fileName_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

void Sprite::setTexture(const std::string& file) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        log("Sprite: cannot load \"%s\"", file.c_str());
        return;
    }
    setTexture(t);
    // Replaces the short name set by the call above with the name exactly as the caller gave it.
    fileName_ = file;
}

Texture2D* Sprite::getTexture() const {
    return frame_ ? frame_->getTexture() : nullptr;
}

void Sprite::setTextureRect(const Rect& rect, bool rotated) {
    Texture2D* t = getTexture();
    if (!t) return;
    // Saved across setSpriteFrame(), which clears it; the picture still comes from the same file.
    std::string file = fileName_;
    setSpriteFrame(SpriteFrame::createWithTexture(t, rect, rotated, Vec2::ZERO, rect.size));
    fileName_ = file;
}

Rect Sprite::getTextureRect() const {
    return frame_ ? frame_->getRect() : Rect::ZERO;
}

Color4B Sprite::quadColor() const {
    return Color4B(getDisplayedColor(), getDisplayedOpacity());
}

// Prefers "sheet::name" when both are known, then the file name, and last the frame's own name,
// which may be empty. Without a frame the result is empty.
std::string Sprite::getDumpImage() const {
    if (!frame_) return {};
    if (!frame_->getSheetKey().empty() && !frame_->getName().empty())
        return frame_->getSheetKey() + "::" + frame_->getName();
    if (!fileName_.empty()) return fileName_;
    return frame_->getName();
}

// Draws the part `sub` of the original, untrimmed picture into `dest` in the node's space. Only
// the overlap with the stored area has texels, so the target shrinks in proportion: with stored x
// 10…90, sub 0…100 and dest 0…200, the quad covers 20…180.
void Sprite::drawPicturePart(Renderer* renderer, const AffineTransform& nodeToWorld, const Rect& sub,
                             const Rect& dest, Color4B color) const {
    if (!frame_ || !frame_->getTexture() || sub.size.width <= 0 || sub.size.height <= 0) return;
    const Rect stored = frame_->trimmedRectInOriginal();
    const float x0 = std::max(sub.getMinX(), stored.getMinX()),
                x1 = std::min(sub.getMaxX(), stored.getMaxX());
    const float y0 = std::max(sub.getMinY(), stored.getMinY()),
                y1 = std::min(sub.getMaxY(), stored.getMaxY());
    // The part lies wholly in the trimmed margin, so there is nothing to draw.
    if (x1 <= x0 || y1 <= y0) return;
    // The early return above guarantees a positive sub size, so these divisions are defined.
    const float sx = dest.size.width / sub.size.width, sy = dest.size.height / sub.size.height;
    float dx0 = dest.getMinX() + (x0 - sub.getMinX()) * sx, dx1 = dest.getMinX() + (x1 - sub.getMinX()) * sx;
    float dy0 = dest.getMinY() + (y0 - sub.getMinY()) * sy, dy1 = dest.getMinY() + (y1 - sub.getMinY()) * sy;
    // Texel coordinates of the part's corners, measured in the stored area.
    Vec2 uvBL = frame_->texelAt({x0 - stored.getMinX(), y0 - stored.getMinY()});
    Vec2 uvBR = frame_->texelAt({x1 - stored.getMinX(), y0 - stored.getMinY()});
    Vec2 uvTL = frame_->texelAt({x0 - stored.getMinX(), y1 - stored.getMinY()});
    Vec2 uvTR = frame_->texelAt({x1 - stored.getMinX(), y1 - stored.getMinY()});
    const Size& cs = getContentSize();
    // Flipping takes two steps: swapping the texture coordinates mirrors the image inside the
    // quad, and mirroring the position about the content width moves the quad to the other side.
    // For a content width of 200, 20…150 becomes 50…180. Without the second step, trimmed pictures
    // and single slices would stay on the wrong side.
    if (flippedX_) {
        std::swap(uvBL, uvBR), std::swap(uvTL, uvTR);
        // Both new edges are computed before either is assigned, since each depends on the old
        // values. Taking them crosswise keeps dx0 below dx1.
        float m0 = cs.width - dx1, m1 = cs.width - dx0;
        dx0 = m0, dx1 = m1;
    }
    if (flippedY_) {
        std::swap(uvBL, uvTL), std::swap(uvBR, uvTR);
        float m0 = cs.height - dy1, m1 = cs.height - dy0;
        dy0 = m0, dy1 = m1;
    }
    // Vertex order is bottom left, bottom right, top left, top right.
    QuadVertex q[4] = {{nodeToWorld.apply(Vec2{dx0, dy0}), uvBL},
                       {nodeToWorld.apply(Vec2{dx1, dy0}), uvBR},
                       {nodeToWorld.apply(Vec2{dx0, dy1}), uvTL},
                       {nodeToWorld.apply(Vec2{dx1, dy1}), uvTR}};
    renderer->drawQuad(frame_->getTexture(), q, color, blend_, getGlobalZOrder());
}

void Sprite::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t) {
    if (!frame_ || !renderer) return;
    const Size os = frame_->getOriginalSize();
    const Size& cs = getContentSize();
    // Without stretching, the picture keeps its original size and is centred: 60 wide in a content
    // width of 100 starts at x = 20. A picture larger than the content overhangs equally on both
    // sides.
    Rect dest = stretch_ ? Rect(0, 0, cs.width, cs.height)
                         : Rect((cs.width - os.width) / 2, (cs.height - os.height) / 2, os.width, os.height);
    drawPicturePart(renderer, nodeToWorld, Rect(0, 0, os.width, os.height), dest, quadColor());
}

}  // namespace engine
