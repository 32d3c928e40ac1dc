/*
 * Pairs a texture with a rectangle of it and maps points of the frame to texels. The create
 * functions and clone return autoreleased frames, while newWithTexture returns one the caller must
 * release. init refuses a null texture, and the factories then return null. A frame holds one
 * reference on its texture, taken in setTexture and dropped by the destructor.
 */
#include "engine/render/SpriteFrame.h"

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    auto* f = new (std::nothrow) SpriteFrame();
    if (f && f->init(texture, rect, rotated, offset, originalSize)) {
        f->autorelease();
        return f;
    }
    delete f;
    return nullptr;
}

SpriteFrame* SpriteFrame::newWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                         const Vec2& offset, const Size& originalSize) {
    auto* f = new (std::nothrow) SpriteFrame();
    if (f && f->init(texture, rect, rotated, offset, originalSize)) return f;
    delete f;
    return nullptr;
}

SpriteFrame* SpriteFrame::create(const std::string& fileName, const Rect& rect) {
    Texture2D* t = TextureCache::getInstance()->addImage(fileName);
    return t ? createWithTexture(t, rect) : nullptr;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

bool SpriteFrame::init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                       const Size& originalSize) {
    if (!texture) return false;
    setTexture(texture);
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    originalSize_ = originalSize;
    return true;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == texture_) return;
    // Retaining first matters if the old texture holds the last other reference to the new one.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

Vec2 SpriteFrame::texelAt(const Vec2& local) const {
    const float k = texture_ ? texture_->getContentScale() : 1.f;
    const float rx = rect_.origin.x, ry = rect_.origin.y;
    // Local x runs along the texture's y here. With the rectangle at (10, 20) and scale 2, local
    // (3, 4) maps to (28, 46).
    if (rotated_) return {(rx + local.y) * k, (ry + local.x) * k};  // stored turned clockwise
    // Local y counts up from the bottom edge and texture y down: in a rectangle 10 high, local y 2
    // lies 8 below its top.
    return {(rx + local.x) * k, (ry + rect_.size.height - local.y) * k};
}

Rect SpriteFrame::trimmedRectInOriginal() const {
    // The offset is measured between centres: 60 wide within 100, offset 5, starts at 20 + 5 = 25.
    return {(originalSize_.width - rect_.size.width) / 2 + offset_.x,
            (originalSize_.height - rect_.size.height) / 2 + offset_.y, rect_.size.width, rect_.size.height};
}

SpriteFrame* SpriteFrame::clone() const {
    // The copy shares the texture; if that has been set to null, the result is null.
    SpriteFrame* f = createWithTexture(texture_, rect_, rotated_, offset_, originalSize_);
    if (f) {
        f->name_ = name_;
        f->sheetKey_ = sheetKey_;
    }
    return f;
}

}  // namespace engine
