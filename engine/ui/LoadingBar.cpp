/*
 * Shows progress through two internal renderers, at most one visible at a time: a sprite that
 * draws part of its picture, and a nine-patch that is made narrower instead. Both get the same
 * frame, so switching modes needs no reload. Changes of direction, percentage, frame or size end
 * in layoutBar(), which works out both renderers afresh from the stored fields, so these setters
 * may come in any order once init() has made the renderers.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/ui/ImageSource.h"

namespace engine::ui {

namespace {

// A sprite that draws only a left or right fraction of its picture, stretched over its content size.
class BarSprite : public Sprite {
  public:
    ENGINE_CREATE_FUNC(BarSprite)
    std::string getTypeName() const override { return "Sprite"; }
    void setFraction(float fraction, bool fromRight) {
        fraction_ = fraction;
        fromRight_ = fromRight;
    }
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t /*flags*/) override {
        if (!renderer || !getSpriteFrame() || fraction_ <= 0) return;
        const Size pic = getSpriteFrame()->getOriginalSize();
        const Size& s = getContentSize();
        // The same fraction cuts source and target, so the picture isn't squeezed as the bar
        // shrinks. A 200 wide picture on a 100 wide bar at 0.25 from the right draws picture x 150
        // to 200 into bar x 75 to 100.
        float pw = pic.width * fraction_, dw = s.width * fraction_;
        Rect sub = fromRight_ ? Rect(pic.width - pw, 0, pw, pic.height) : Rect(0, 0, pw, pic.height);
        Rect dest = fromRight_ ? Rect(s.width - dw, 0, dw, s.height) : Rect(0, 0, dw, s.height);
        drawPicturePart(renderer, nodeToWorld, sub, dest, quadColor());
    }

  private:
    float fraction_ = 0;
    bool fromRight_ = false;
};

}  // namespace

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create(const std::string& name, float percent) {
    return create(name, TextureResType::LOCAL, percent);
}

LoadingBar* LoadingBar::create(const std::string& name, TextureResType type, float percent) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    // A picture that fails to load still yields a bar, one that shows nothing until a later
    // loadTexture() succeeds.
    bar->loadTexture(name, type);
    bar->setPercent(percent);
    return bar;
}

bool LoadingBar::init() {
    if (!Widget::init()) return false;
    auto* bar = BarSprite::create();
    sliced_ = Scale9Sprite::create();
    if (!bar || !sliced_) return false;
    bar_ = bar;
    addRenderer(bar_);
    addRenderer(sliced_);
    sliced_->setVisible(false);
    return true;
}

std::string LoadingBar::getDumpImage() const {
    return bar_ ? bar_->getDumpImage() : std::string();
}

void LoadingBar::loadTexture(const std::string& name, TextureResType type) {
    if (SpriteFrame* frame = loadImageFrame(name, type, "LoadingBar")) loadTexture(frame);
}

void LoadingBar::loadTexture(SpriteFrame* frame) {
    if (!frame) {
        log("LoadingBar: no sprite frame to show");
        return;
    }
    bar_->setSpriteFrame(frame);
    sliced_->setSpriteFrame(frame);
    if (!(capInsets_ == Rect::ZERO)) sliced_->setCapInsets(capInsets_);
    updateContentSizeFromRenderer();
    layoutBar();
}

Size LoadingBar::getVirtualRendererSize() const {
    return bar_ && bar_->getSpriteFrame() ? bar_->getSpriteFrame()->getOriginalSize() : Size::ZERO;
}

void LoadingBar::setDirection(Direction direction) {
    direction_ = direction;
    layoutBar();
}

void LoadingBar::setPercent(float percent) {
    percent_ = std::clamp(percent, 0.f, 100.f);
    layoutBar();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    // A widget that follows its picture's size leaves nothing to stretch, so nine-patch mode ends
    // that. Disabling the mode does not restore it.
    if (enabled && isIgnoreContentAdaptWithSize()) {
        ignoreContentAdaptWithSize(false);
    } else {
        layoutBar();
    }
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    sliced_->setCapInsets(capInsets);
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    layoutBar();
}

void LoadingBar::layoutBar() {
    // init() assigns bar_ after sliced_, so this one test covers both when a size change comes
    // before they exist.
    if (!bar_) return;
    const Size& s = getContentSize();
    float f = percent_ / 100.f;
    bool right = direction_ == Direction::RIGHT;
    bool hasPicture = bar_->getSpriteFrame() != nullptr;
    bar_->setVisible(hasPicture && !scale9_);
    // At 0 percent the nine-patch is hidden because its caps don't shrink with the width; the cut
    // sprite needs no such test, as its draw() returns early.
    sliced_->setVisible(hasPicture && scale9_ && f > 0);
    bar_->setAnchorPoint(Vec2::ZERO);
    bar_->setPosition(0, 0);
    bar_->setContentSize(s);
    static_cast<BarSprite*>(bar_)->setFraction(f, right);
    // Anchoring at the growing edge's origin keeps that side fixed: 40 percent of a 300 wide bar
    // from the right is 120 wide and covers x 180 to 300.
    sliced_->setAnchorPoint(right ? Vec2::ANCHOR_BOTTOM_RIGHT : Vec2::ANCHOR_BOTTOM_LEFT);
    sliced_->setPosition(right ? s.width : 0, 0);
    sliced_->setContentSize(Size(s.width * f, s.height));
}

}  // namespace engine::ui
