#pragma once
// Button: a widget with a normal, a pressed and a disabled picture and an optional title.
//
// Pictures come from image files or sprite frames (TextureResType, or SpriteFrame* overloads); an empty
// name loads nothing for that state and a missing image logs one line. The button takes the normal
// picture's size unless a caller set a content size or enabled nine-patch stretching
// (setScale9Enabled); then every picture is stretched to the button's size.
//
// Look: while pressed the pressed picture shows (zoomed by setZoomScale when setPressedActionEnabled);
// without a pressed picture the normal one shows zoomed by the zoom scale (default 0.1, i.e. 110 %).
// Disabled (setEnabled(false) or setBright(false)): the disabled picture, or the normal one greyed.
// The title is a label centred on the button: a TrueType font, or a bitmap font when the font name ends
// in ".fnt"; until a font is set the title has text but draws nothing.
//
// Touch is enabled by default; the events are Widget's. Tree dump: text = title, image = normal picture.

#include <string>

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
class Scale9Sprite;
class SpriteFrame;
}  // namespace engine

namespace engine::ui {

class Button : public Widget {
  public:
    ENGINE_CREATE_FUNC(Button)
    /// A button with the given pictures (empty names: none for that state).
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    ~Button() override;
    bool init() override;
    std::string getTypeName() const override { return "Button"; }
    std::string getDumpText() const override { return getTitleText(); }
    std::string getDumpImage() const override;

    // ---- pictures
    // ------------------------------------------------------------------------------------------
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled = "",
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    /// The same from frames (retained); null: logged, nothing changes.
    void loadTextureNormal(SpriteFrame* frame);
    void loadTexturePressed(SpriteFrame* frame);
    void loadTextureDisabled(SpriteFrame* frame);
    bool hasPressedTexture() const { return pressedLoaded_; }
    bool hasDisabledTexture() const { return disabledLoaded_; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    /// Nine-patch centre rectangle for all three pictures (points, y from the top; Rect::ZERO: centre third).
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }

    // ---- pressed look
    // --------------------------------------------------------------------------------------
    /// Also zoom the pressed picture (default false; without a pressed picture the zoom always shows).
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return pressedAction_; }
    /// Extra scale while pressed (0.1 = 110 %).
    void setZoomScale(float scale);
    float getZoomScale() const { return zoomScale_; }

    // ---- title
    // ---------------------------------------------------------------------------------------------
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    /// A TrueType font file, or a bitmap font (".fnt"). A font that cannot be loaded logs one line.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return fontName_; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return fontSize_; }
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const { return titleColor_; }
    void setTitleAlignment(TextHAlignment h);
    /// The title label (created on first use; owned by the button).
    Label* getTitleRenderer();

    Node* getRendererNormal() const;
    Node* getRendererClicked() const;
    Node* getRendererDisabled() const;

  protected:
    Button() = default;
    void onSizeChanged() override;
    Size getVirtualRendererSize() const override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

  private:
    void applyFrame(Scale9Sprite* renderer, SpriteFrame* frame);
    void showOnly(Scale9Sprite* renderer, float scale);
    void applyTitleFont();
    void applyTitleColor();

    Scale9Sprite* normal_ = nullptr;  // internal children
    Scale9Sprite* pressed_ = nullptr;
    Scale9Sprite* disabled_ = nullptr;
    Label* title_ = nullptr;
    bool normalLoaded_ = false, pressedLoaded_ = false, disabledLoaded_ = false;
    bool scale9_ = false, pressedAction_ = false;
    float zoomScale_ = 0.1f;
    Rect capInsets_;
    std::string fontName_;
    float fontSize_ = 14;
    bool fontLoaded_ = false;
    Color3B titleColor_ = Color3B::WHITE;
};

}  // namespace engine::ui
