#pragma once
// Layout: a rectangular container widget. Children are placed absolutely (by their own positions, in the
// layout's space with the origin at its bottom-left corner). A layout may draw a solid background colour
// and/or a background image (stretched over its size, optionally as a nine-patch), and may clip its
// children to its rectangle; with clipping on, descendant widgets are also not hit outside it.
//
// Defaults: anchor (0, 0), size zero, no clipping, no background, touch disabled. The colour is drawn
// below the image; both below every child.

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Sprite;
class Scale9Sprite;
}  // namespace engine

namespace engine::ui {

class Layout : public Widget {
  public:
    enum class BackGroundColorType { NONE, SOLID };
    /// Only absolute placement is offered; the type exists for callers that name it.
    enum class Type { ABSOLUTE };

    ENGINE_CREATE_FUNC(Layout)
    ~Layout() override;
    bool init() override;
    std::string getTypeName() const override { return "Layout"; }

    void setLayoutType(Type /*type*/) {}
    Type getLayoutType() const { return Type::ABSOLUTE; }

    // ---- clipping -----------------------------------------------------------------------------------------
    /// Clips drawing and hit testing of the children to the layout's rectangle (default off).
    virtual void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }
    /// Whether `worldPoint` lies inside the rectangle the layout clips to (its content rectangle).
    bool clipContainsPoint(const Vec2& worldPoint) const;

    // ---- background
    // -----------------------------------------------------------------------------------------
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return colorType_; }
    /// Sets the colour; the type becomes SOLID when it was NONE.
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return bgColor_; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }

    /// Loads the background image; an empty name removes it. Failure logs one line and shows none.
    void setBackGroundImage(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    const std::string& getBackGroundImageName() const { return bgImageName_; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return bgScale9_; }
    /// Nine-patch centre rectangle in texels of the image.
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return bgCapInsets_; }

    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;

  protected:
    Layout() = default;
    void onSizeChanged() override;

  private:
    void updateBackGroundColor();
    void layoutBackGroundImage();

    bool clipping_ = false;
    BackGroundColorType colorType_ = BackGroundColorType::NONE;
    Color3B bgColor_ = Color3B::WHITE;
    uint8_t bgOpacity_ = 255;
    Node* colorRenderer_ = nullptr;          // internal child
    Scale9Sprite* imageRenderer_ = nullptr;  // internal child
    std::string bgImageName_;
    bool bgScale9_ = false;
    Rect bgCapInsets_;
};

}  // namespace engine::ui
