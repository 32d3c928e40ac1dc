#pragma once
// DialogBackdrop: the dark colour layer a dialog lays under its panel. It also makes the dialog modal:
// a touch that begins on the backdrop while it is shown (it and every ancestor visible) is swallowed,
// so nothing drawn below the dialog — the board, the home screen's buttons — hears it. The dialog's own
// widgets are drawn above the backdrop and are asked first, so they keep working.
//
// With opacity 0 it is an invisible touch blocker (the tutorial uses one under its panel).

#include <cstdint>

#include "engine/scene/LayerColor.h"

namespace engine {
class Touch;
}

class DialogBackdrop : public engine::LayerColor {
  public:
    /// Black at `opacity` (0–255), `width` × `height` points, positioned by its lower-left corner.
    static DialogBackdrop* create(uint8_t opacity, float width, float height);
    /// A backdrop for a dialog drawn around its own origin: placed so that it dims (and blocks) the
    /// whole screen wherever on the screen the dialog's origin lies. Add it as the dialog's child.
    static DialogBackdrop* createCovering(uint8_t opacity);
    std::string getTypeName() const override { return "DialogBackdrop"; }

    /// Whether a touch at the world point `location` lies on the shown backdrop.
    bool blocks(const engine::Vec2& location) const;

  protected:
    DialogBackdrop() = default;
    bool initBackdrop(uint8_t opacity, float width, float height);
};
