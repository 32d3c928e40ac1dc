#pragma once
// SolidRect: a node that fills its content rectangle with its displayed colour and opacity. The widgets use
// it for background colours and scroll bars.

#include "engine/scene/Node.h"

namespace engine::ui {

class SolidRect : public Node {
  public:
    ENGINE_CREATE_FUNC(SolidRect)
    std::string getTypeName() const override { return "SolidRect"; }
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

  protected:
    SolidRect() = default;
};

}  // namespace engine::ui
