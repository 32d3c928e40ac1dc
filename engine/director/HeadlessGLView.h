#pragma once
// HeadlessGLView: a GLView without a window, of any frame size. Input comes only from handle*() calls.

#include "engine/director/GLView.h"

namespace engine {

class HeadlessGLView : public GLView {
  public:
    /// A view of `width` × `height` frame pixels (autoreleased; nullptr for a non-positive size).
    static HeadlessGLView* create(float width, float height);

  protected:
    HeadlessGLView() = default;
};

}  // namespace engine
