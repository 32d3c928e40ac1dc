#pragma once
// ItemViewTutorial: one how-to-play page, 540 × 600, with a picture, a title and a short text. Each
// setter adds one child; a picture file that is missing leaves the page without a picture.

#include <string>

#include "engine/ui/Layout.h"

class ItemViewTutorial : public engine::ui::Layout {
  public:
    static constexpr float kWidth = 540, kHeight = 600;
    /// The text's margin from each side of the page.
    static constexpr float kTextIndent = 20;

    ENGINE_CREATE_FUNC(ItemViewTutorial)
    ~ItemViewTutorial() override;
    /// The layout at 540 × 600.
    bool init() override;
    std::string getTypeName() const override { return "ItemViewTutorial"; }

    /// The picture from an image file, centred at (270, 400), aspect-corrected.
    void setContentImg(const std::string& file);
    /// The title (kFontAmerican 38, white), centred at (270, 650).
    void setTitle(const std::string& text);
    /// The text (kFontAmerican 26, white), left-aligned and vertically centred in a 160 points high box
    /// that keeps kTextIndent from both sides of the page, centred at y 150.
    void setContentText(const std::string& text);

  protected:
    ItemViewTutorial() = default;
};
