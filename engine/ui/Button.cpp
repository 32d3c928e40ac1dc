/*
 * A push button made of three Scale9Sprite pictures and an optional Label title. init() creates
 * the pictures, of which one is shown at a time; loading a frame fills one of them, records that
 * in a flag, then lays the button out and refreshes its look. The press-state handlers read those
 * flags to choose the picture and its zoom, falling back on the normal one. The title is created
 * by the first setter that needs it, and its kind of font decides how it is coloured.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/ui/ImageSource.h"

namespace engine::ui {

namespace {

constexpr Color3B kGreyed{166, 166, 166};  // the normal picture when there is no disabled one

// The length test comes first because s.size() - tail.size() would wrap for a shorter s. Case
// counts, so ".FNT" does not match ".fnt".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Button::~Button() = default;

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    Button* b = create();
    if (b) b->loadTextures(normal, pressed, disabled, type);
    return b;
}

bool Button::init() {
    if (!Widget::init()) return false;
    normal_ = Scale9Sprite::create();
    pressed_ = Scale9Sprite::create();
    disabled_ = Scale9Sprite::create();
    if (!normal_ || !pressed_ || !disabled_) return false;
    for (Scale9Sprite* r : {normal_, pressed_, disabled_}) {
        r->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addRenderer(r, 0);
    }
    setTouchEnabled(true);
    refreshLook();
    return true;
}

std::string Button::getDumpImage() const {
    return normalLoaded_ ? normal_->getDumpImage() : std::string();
}
Node* Button::getRendererNormal() const {
    return normal_;
}
Node* Button::getRendererClicked() const {
    return pressed_;
}
Node* Button::getRendererDisabled() const {
    return disabled_;
}

// ---- pictures
// --------------------------------------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    if (!normal.empty()) loadTextureNormal(normal, type);
    if (!pressed.empty()) loadTexturePressed(pressed, type);
    if (!disabled.empty()) loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    if (SpriteFrame* f = loadImageFrame(name, type, "Button")) loadTextureNormal(f);
}
void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    if (SpriteFrame* f = loadImageFrame(name, type, "Button")) loadTexturePressed(f);
}
void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    if (SpriteFrame* f = loadImageFrame(name, type, "Button")) loadTextureDisabled(f);
}

void Button::applyFrame(Scale9Sprite* renderer, SpriteFrame* frame) {
    renderer->setSpriteFrame(frame);
    // Insets set earlier are put on each new frame; Rect::ZERO counts as none set, and the
    // renderer's own are then left alone.
    if (!(capInsets_ == Rect::ZERO)) renderer->setCapInsets(capInsets_);
}

void Button::loadTextureNormal(SpriteFrame* frame) {
    if (!frame) {
        log("Button: no sprite frame for the normal picture");
        return;
    }
    applyFrame(normal_, frame);
    // Set before the size update because getVirtualRendererSize() switches from the title to the
    // picture on this flag.
    normalLoaded_ = true;
    updateContentSizeFromRenderer();
    refreshLook();
}

void Button::loadTexturePressed(SpriteFrame* frame) {
    if (!frame) {
        log("Button: no sprite frame for the pressed picture");
        return;
    }
    applyFrame(pressed_, frame);
    pressedLoaded_ = true;
    // Unlike the normal picture, this one does not decide the button's size; it is only laid out
    // within it.
    onSizeChanged();
    refreshLook();
}

void Button::loadTextureDisabled(SpriteFrame* frame) {
    if (!frame) {
        log("Button: no sprite frame for the disabled picture");
        return;
    }
    applyFrame(disabled_, frame);
    disabledLoaded_ = true;
    onSizeChanged();
    refreshLook();
}

Size Button::getVirtualRendererSize() const {
    if (normalLoaded_) return normal_->getOriginalSize();
    if (title_) return title_->getContentSize();
    return Size::ZERO;
}

void Button::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    for (Scale9Sprite* r : {normal_, pressed_, disabled_}) {
        r->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    // Stretching needs a size independent of the picture, so enabling turns off the mode that
    // follows the content. Disabling does not turn that mode back on; it only lays the pictures
    // out again.
    if (enabled && isIgnoreContentAdaptWithSize()) {
        ignoreContentAdaptWithSize(false);  // keeps the current size, now stretchable
    } else {
        onSizeChanged();
    }
}

void Button::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    for (Scale9Sprite* r : {normal_, pressed_, disabled_}) r->setCapInsets(capInsets);
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (!normal_) return;
    const Size& s = getContentSize();
    Vec2 centre(s.width / 2, s.height / 2);
    for (Scale9Sprite* r : {normal_, pressed_, disabled_}) {
        // While the button follows its content, each picture keeps its own size; otherwise it
        // takes the button's, so a 200 × 60 button gets 200 × 60 pictures centred at (100, 30). A
        // renderer with no frame is only positioned.
        if (r->getSpriteFrame()) r->setContentSize(isIgnoreContentAdaptWithSize() ? r->getOriginalSize() : s);
        r->setPosition(centre);
    }
    if (title_) title_->setPosition(centre);
}

// ---- look
// ------------------------------------------------------------------------------------------------------

void Button::showOnly(Scale9Sprite* renderer, float scale) {
    // Resets what a former state may have left, scale and tint included, so a caller that wants a
    // tint must set it afterwards. The title takes the same scale to grow with its picture.
    for (Scale9Sprite* r : {normal_, pressed_, disabled_}) {
        r->setVisible(r == renderer);
        r->setScale(r == renderer ? scale : 1.f);
        r->setColor(Color3B::WHITE);
    }
    if (title_) title_->setScale(scale);
}

void Button::onPressStateChangedToNormal() {
    if (!normal_) return;
    showOnly(normal_, 1.f);
}

void Button::onPressStateChangedToPressed() {
    if (!normal_) return;
    // With a pressed picture, the zoom depends on pressedAction_; without one, the normal picture
    // is zoomed regardless, as nothing else would show the press. A zoomScale_ of 0.1 gives a
    // scale of 1.1.
    if (pressedLoaded_) {
        showOnly(pressed_, pressedAction_ ? 1.f + zoomScale_ : 1.f);
    } else {
        showOnly(normal_, 1.f + zoomScale_);
    }
}

void Button::onPressStateChangedToDisabled() {
    if (!normal_) return;
    if (disabledLoaded_) {
        showOnly(disabled_, 1.f);
    } else {
        showOnly(normal_, 1.f);
        // Must follow showOnly(), which sets all three pictures to white; the next state change
        // clears the grey the same way.
        normal_->setColor(kGreyed);
    }
}

void Button::setPressedActionEnabled(bool enabled) {
    pressedAction_ = enabled;
    refreshLook();
}

void Button::setZoomScale(float scale) {
    zoomScale_ = scale;
    refreshLook();
}

// ---- title
// -----------------------------------------------------------------------------------------------------

Label* Button::getTitleRenderer() {
    // Built on first use. Once added, the label must be centred by onSizeChanged() and matched to
    // the current state by refreshLook(), since earlier calls had no title to act on.
    if (!title_) {
        title_ = Label::create();
        if (!title_) return nullptr;
        title_->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
        addRenderer(title_, 1);
        onSizeChanged();
        refreshLook();
    }
    return title_;
}

void Button::applyTitleFont() {
    if (!title_ || fontName_.empty()) return;
    fontLoaded_ = endsWith(fontName_, ".fnt") ? title_->setBMFontFilePath(fontName_)
                                              : title_->setTTFFont(fontName_, fontSize_);
    if (!fontLoaded_) log("Button: cannot load title font \"%s\"", fontName_.c_str());
    // The colour goes to a different property for .fnt and TrueType fonts, so a font change must
    // apply it again.
    applyTitleColor();
}

void Button::setTitleText(const std::string& text) {
    if (text.empty() && !title_) return;
    if (Label* t = getTitleRenderer()) t->setString(text);
    // Without a normal picture the button's size comes from the title, so new text can change it.
    if (!normalLoaded_) updateContentSizeFromRenderer();
}

std::string Button::getTitleText() const {
    return title_ ? title_->getString() : std::string();
}

void Button::setTitleFontName(const std::string& fontName) {
    fontName_ = fontName;
    getTitleRenderer();
    applyTitleFont();
}

void Button::setTitleFontSize(float size) {
    fontSize_ = size;
    // Until a font has loaded, the size is only kept for applyTitleFont() to use; for a .fnt font
    // it has no effect.
    if (title_ && fontLoaded_ && !endsWith(fontName_, ".fnt")) title_->setTTFFont(fontName_, fontSize_);
}

void Button::setTitleColor(const Color3B& color) {
    titleColor_ = color;
    getTitleRenderer();
    applyTitleColor();
}

void Button::applyTitleColor() {
    if (!title_) return;
    // TrueType glyphs take the text colour, bitmap glyphs the node colour; never both (they multiply)
    bool bitmap = endsWith(fontName_, ".fnt");
    title_->setTextColor(bitmap ? Color4B::WHITE : Color4B(titleColor_, 255));
    title_->setColor(bitmap ? titleColor_ : Color3B::WHITE);
}

void Button::setTitleAlignment(TextHAlignment h) {
    if (Label* t = getTitleRenderer()) t->setAlignment(h, TextVAlignment::CENTER);
}

}  // namespace engine::ui
