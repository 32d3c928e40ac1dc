#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"
#include "engine/ui/SolidRect.h"

namespace engine::ui {

void SolidRect::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t /*flags*/) {
    const Size& s = getContentSize();
    if (!renderer || s.width <= 0 || s.height <= 0) return;
    renderer->drawRect(Rect(0, 0, s.width, s.height), nodeToWorld,
                       Color4B(getDisplayedColor(), getDisplayedOpacity()), BlendMode::NORMAL,
                       getGlobalZOrder());
}

Layout::~Layout() = default;

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    ignoreContentAdaptWithSize(false);
    return true;
}

bool Layout::clipContainsPoint(const Vec2& worldPoint) const {
    const Size& s = getContentSize();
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

void Layout::setBackGroundImage(const std::string& name, TextureResType /*type*/) {
    bgImageName_ = name;
}
void Layout::removeBackGroundImage() {
    bgImageName_.clear();
}
void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    bgScale9_ = enabled;
}
void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    bgCapInsets_ = capInsets;
}
void Layout::layoutBackGroundImage() {}

void Layout::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    const Size& s = getContentSize();
    if (!clipping_ || !renderer || !isVisible()) {
        Node::visit(renderer, parentToWorld, parentFlags);
        return;
    }
    AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    renderer->beginClip(1.f, false, getGlobalZOrder());
    renderer->drawRect(Rect(0, 0, s.width, s.height), toWorld, Color4B::WHITE, BlendMode::NORMAL,
                       getGlobalZOrder());
    renderer->beginClipContent();
    Node::visit(renderer, parentToWorld, parentFlags);
    renderer->endClip();
}

}  // namespace engine::ui
