#pragma once
// Scene: the root of a screen's node tree. The director runs one scene at a time.
//
// A scene's content size is the design resolution at init(); its anchor is the middle and it is
// positioned by its bottom-left corner (so position (0, 0) covers the design area, which on a screen of
// another shape is only part of the visible area: Director::getVisibleRect).

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
  public:
    ENGINE_CREATE_FUNC(Scene)
    bool init() override;
    std::string getTypeName() const override { return "Scene"; }

  protected:
    Scene() = default;
};

}  // namespace engine
