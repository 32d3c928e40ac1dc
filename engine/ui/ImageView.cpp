/*
 * Shows one picture through a single Scale9Sprite child, which init creates and the setters
 * forward to. Loading by name resolves a frame and then joins the path for loading a frame, which
 * ends by updating the widget's size from the picture. onSizeChanged fits the child to the widget,
 * at the picture's own size or stretched.
 */
#include "engine/ui/ImageView.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/ui/ImageSource.h"

namespace engine::ui {

ImageView::~ImageView() = default;

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    ImageView* view = create();
    if (view) view->loadTexture(name, type);
    return view;
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    renderer_ = Scale9Sprite::create();
    if (!renderer_) return false;
    renderer_->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addRenderer(renderer_);
    return true;
}

std::string ImageView::getDumpImage() const {
    return renderer_ ? renderer_->getDumpImage() : std::string();
}
Node* ImageView::getVirtualRenderer() const {
    return renderer_;
}

void ImageView::loadTexture(const std::string& name, TextureResType type) {
    // A null frame was already logged by loadImageFrame; not passing it on avoids a second log
    // line.
    if (SpriteFrame* frame = loadImageFrame(name, type, "ImageView")) loadTexture(frame);
}

void ImageView::loadTexture(SpriteFrame* frame) {
    if (!frame) {
        log("ImageView: no sprite frame to show");
        return;
    }
    renderer_->setSpriteFrame(frame);
    if (!(capInsets_ == Rect::ZERO)) renderer_->setCapInsets(capInsets_);
    updateContentSizeFromRenderer();
}

Size ImageView::getVirtualRendererSize() const {
    return renderer_ && renderer_->getSpriteFrame() ? renderer_->getOriginalSize() : Size::ZERO;
}

void ImageView::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    renderer_->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                        : Scale9Sprite::RenderingType::SIMPLE);
    // Going back to SIMPLE does not restore size adaption: the widget keeps its mode and the
    // renderer is only fitted again.
    if (enabled && isIgnoreContentAdaptWithSize()) {
        ignoreContentAdaptWithSize(false);  // a nine-patch is there to be stretched
    } else {
        onSizeChanged();
    }
}

void ImageView::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    renderer_->setCapInsets(capInsets);
}

void ImageView::setFlippedX(bool flipped) {
    flippedX_ = flipped;
    renderer_->setFlippedX(flipped);
}

void ImageView::setFlippedY(bool flipped) {
    flippedY_ = flipped;
    renderer_->setFlippedY(flipped);
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    // renderer_ is null until init creates it, so a size change raised earlier must stop here.
    if (!renderer_) return;
    const Size& s = getContentSize();
    renderer_->setContentSize(isIgnoreContentAdaptWithSize() ? getVirtualRendererSize() : s);
    // Centres the picture: in a 200 by 100 widget it sits at (100, 50).
    renderer_->setPosition(s.width / 2, s.height / 2);
}

}  // namespace engine::ui
