#pragma once
// LayerColor: a layer filled with one colour (its colour and opacity, as displayed).

#include "engine/scene/Layer.h"

namespace engine {

class LayerColor : public Layer {
  public:
    /// Transparent black over the visible area (Director::getVisibleRect, at init).
    static LayerColor* create();
    /// `color` over the visible area (at init: placed at its origin, its size).
    static LayerColor* create(const Color4B& color);
    /// `color` over `width` × `height` points.
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float w) { setContentSize({w, getContentSize().height}); }
    void changeHeight(float h) { setContentSize({getContentSize().width, h}); }
    void changeWidthAndHeight(float w, float h) { setContentSize({w, h}); }

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "LayerColor"; }

  protected:
    LayerColor() = default;
};

}  // namespace engine
