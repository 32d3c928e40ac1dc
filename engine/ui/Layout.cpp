/*
 * Implements a container whose background is up to two internal renderers, a colour rectangle and
 * an image, created on demand and dropped when no longer wanted. The setters store their value
 * first and then update the renderers from the stored state, so they work in any order. A size
 * change refits both renderers. Clipping wraps the normal visit in a mask drawn from the content
 * rectangle.
 */
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/ui/ImageSource.h"
#include "engine/ui/SolidRect.h"

namespace engine::ui {

void SolidRect::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t /*flags*/) {
    const Size& s = getContentSize();
    // An empty rectangle queues no draw command.
    if (!renderer || s.width <= 0 || s.height <= 0) return;
    renderer->drawRect(Rect(0, 0, s.width, s.height), nodeToWorld,
                       Color4B(getDisplayedColor(), getDisplayedOpacity()), BlendMode::NORMAL,
                       getGlobalZOrder());
}

Layout::~Layout() = default;

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    // A container has no picture to take its size from, so the size set by the caller must stand.
    ignoreContentAdaptWithSize(false);
    return true;
}

bool Layout::clipContainsPoint(const Vec2& worldPoint) const {
    const Size& s = getContentSize();
    // The point is tested in the layout's own space, so the layout's position, scale and rotation
    // are accounted for.
    return Rect(0, 0, s.width, s.height).containsPoint(convertToNodeSpace(worldPoint));
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    colorType_ = type;
    updateBackGroundColor();
}

void Layout::setBackGroundColor(const Color3B& color) {
    bgColor_ = color;
    if (colorType_ == BackGroundColorType::NONE) colorType_ = BackGroundColorType::SOLID;
    updateBackGroundColor();
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    bgOpacity_ = opacity;
    updateBackGroundColor();
}

void Layout::updateBackGroundColor() {
    if (colorType_ == BackGroundColorType::NONE) {
        if (colorRenderer_) {
            removeRenderer(colorRenderer_);
            // The pointer is cleared because onSizeChanged uses it whenever it is not null. The
            // colour and opacity stay stored, so a later switch to SOLID brings the same look
            // back.
            colorRenderer_ = nullptr;
        }
        return;
    }
    if (!colorRenderer_) {
        colorRenderer_ = SolidRect::create();
        addRenderer(colorRenderer_, 0);
    }
    colorRenderer_->setColor(bgColor_);
    colorRenderer_->setOpacity(bgOpacity_);
    colorRenderer_->setContentSize(getContentSize());
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    if (colorRenderer_) colorRenderer_->setContentSize(getContentSize());
    layoutBackGroundImage();
}

void Layout::setBackGroundImage(const std::string& name, TextureResType type) {
    if (name.empty()) {
        removeBackGroundImage();
        return;
    }
    SpriteFrame* frame = loadImageFrame(name, type, "Layout");
    // On a failed load nothing below runs, so an image shown earlier stays, along with its name.
    if (!frame) return;
    if (!imageRenderer_) {
        imageRenderer_ = Scale9Sprite::create();
        if (!imageRenderer_) return;
        addRenderer(imageRenderer_, 1);  // above the colour
    }
    imageRenderer_->setSpriteFrame(frame);
    if (!(bgCapInsets_ == Rect::ZERO)) imageRenderer_->setCapInsets(bgCapInsets_);
    bgImageName_ = name;
    layoutBackGroundImage();
}

void Layout::removeBackGroundImage() {
    if (imageRenderer_) removeRenderer(imageRenderer_);
    imageRenderer_ = nullptr;
    bgImageName_.clear();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    bgScale9_ = enabled;
    layoutBackGroundImage();
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    bgCapInsets_ = capInsets;
    if (imageRenderer_) imageRenderer_->setCapInsets(capInsets);
}

void Layout::layoutBackGroundImage() {
    if (!imageRenderer_) return;
    const Size& s = getContentSize();
    // a nine-patch covers the layout; a plain image keeps its size, centred
    imageRenderer_->setRenderingType(bgScale9_ ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    // With a 300 by 200 layout and a 100 by 50 image, scale 9 gives 300 by 200 and plain mode 100
    // by 50; both are centred at (150, 100).
    imageRenderer_->setContentSize(bgScale9_ ? s : imageRenderer_->getOriginalSize());
    imageRenderer_->setPosition(s.width / 2, s.height / 2);
}

void Layout::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    const Size& s = getContentSize();
    if (!clipping_ || !renderer || !isVisible()) {
        Node::visit(renderer, parentToWorld, parentFlags);
        return;
    }
    // Node::visit works from the parent's transform, but the mask is drawn before it runs, so the
    // layout's own transform is needed here.
    AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    renderer->beginClip(1.f, false, getGlobalZOrder());
    // What is drawn between beginClip and beginClipContent is the mask, and what follows up to
    // endClip is cut to it. The order of these calls must therefore stay as it is.
    renderer->drawRect(Rect(0, 0, s.width, s.height), toWorld, Color4B::WHITE, BlendMode::NORMAL,
                       getGlobalZOrder());
    renderer->beginClipContent();
    Node::visit(renderer, parentToWorld, parentFlags);
    renderer->endClip();
}

}  // namespace engine::ui
